// Corvane's main window (TFrmMain): the tool bar, the folder tree with the
// filter and the cover box, the file list, the field editors and the status
// bar. It only wires widgets to TMainController, which holds the logic.
#pragma once

#include <memory>

#include <QMainWindow>

#include "app/services/MainController.h"
#include "app/services/PresetStore.h"
#include "app/ui/WindowServices.h"

class QAction;
class QLabel;
class QProgressBar;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QToolBar;
class QToolButton;

namespace corvane {

class TCoverBox;
class TFileListView;
class TFolderTree;
class TTagEditors;

inline const QString kAppTitle = QStringLiteral("Corvane");
inline const QString kAppVersion = QStringLiteral("1.0");

struct TMainWindowOptions {
    QString SettingsFile;  // set.ini; SettingsFileName() when empty
    QString StartFolder;   // shown instead of the stored folder when not empty
    std::unique_ptr<IWindowServices> Services;  // the desktop's when null
    std::unique_ptr<ITagService> TagService;    // TTagService when null
};

class TFrmMain : public QMainWindow {
    Q_OBJECT

public:
    explicit TFrmMain(TMainWindowOptions options = {}, QWidget* parent = nullptr);
    ~TFrmMain() override;  // writes set.ini and stops a running scan

    TMainController& Controller() { return *FController; }
    QString StatusText() const;
    QStringList GetSelectedFiles() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateToolBar();
    QWidget* CreateLeftPane();
    QWidget* CreateRightPane();
    void CreateListMenu();
    void CreateStatusBar();
    QToolButton* AddToolButton(const QString& name, const QString& caption, const QIcon& icon,
                               const QKeySequence& shortcut = {});
    // Captions stay whole and readable however narrow the window: they wrap
    // onto two lines, then the icons shrink.
    void FitToolBar();

    void LoadWindowSettings();
    void SaveWindowSettings();
    void InitDefaultColumnWidths();

    // Event handlers, named after what they answer.
    void FolderSelected(const QString& path);
    void btnRescanClick();
    void ActionOpenFolderExecute();
    void edtFolderReturnPressed();
    void ListChanged();
    void lvFilesSelectItem();
    bool lvFilesMouseActivate();  // false: the click must not change the selection
    void btnSaveClick();
    void ActionUndoExecute();
    void btnLoadCoverClick();
    void btnClearCoverClick();
    void btnRemoveTagClick();
    void ToolButton3Click();  // "Play Audio"
    void ToolButton2Click();  // "About..."

    // Quick actions (MainWindowActions.cpp).
    void BuildQuickActionsMenu();
    // A preset by name: the tool button and the context menu run the default.
    void btnQuickActionsClick(const QString& presetName);
    void PresetEditorClick();
    bool ApplyActionsToSelection(const QList<TTagAction>& actions);
    // Files and folders (MainWindowFiles.cpp).
    void btnRenameFileClick(bool fromPattern);  // "Rename File..." or "Tag to Name..."
    void RenameSingleFile(const QString& path);
    void RenameByPattern(const QStringList& selection);
    void btnRenameFolderClick();
    void btnNewFolderClick();
    void btnCopyFileToClick();
    void btnMoveFileToClick();
    void btnDeleteFileClick();
    // Auto-tag from MusicBrainz (MainWindowActions.cpp).
    void ToolButton1Click();
    TAutoTagOptions AutoTagOptions() const;
    // Nothing but the dialogs answers while requests run in a nested event loop.
    void SetBusy(bool busy);

    void ShowView(const TEditorView& view);
    void RefreshSelection();
    void ShowErrorReport(const QList<TErrorItem>& errors);
    void ShowProblem(const TFieldProblem& problem);
    // Unsaved edits before they would be dropped (leaving the folder or the
    // program): saved, discarded, or the step cancelled. True to go on.
    bool SettleUnsavedEdits(const QString& question);
    void ScanFolder(const QString& path);
    void SaveStarted(int total);
    void SaveProgress(int done, int total);
    void SaveFinished(const TSaveReport& report);
    void UpdatePendingCount(int count);

    std::unique_ptr<IWindowServices> FServices;
    TMainController* FController;
    QString FSettingsFile;
    QString FStartFolder;
    bool FNeedInitDefaultColumnWidths = false;
    bool FColumnsFollowListWidth = false;  // first run, until the user sizes a column
    bool FSizingColumns = false;

    QToolBar* FToolBar = nullptr;
    TFolderTree* FTree = nullptr;
    QLineEdit* edtFilter = nullptr;
    TCoverBox* imgCover = nullptr;
    TFileListView* lvFiles = nullptr;
    TTagEditors* FEditors = nullptr;
    QSplitter* FSplitter = nullptr;
    QLabel* FStatusText = nullptr;
    QLabel* FPendingText = nullptr;
    QProgressBar* FSaveProgress = nullptr;
    QPushButton* btnCancelSave = nullptr;
    QLineEdit* edtFolder = nullptr;
    QWidget* FLeftPane = nullptr;
    QWidget* FRightPane = nullptr;
    QString FFolder;  // the folder listed
    QList<QToolButton*> FToolButtons;
    QAction* ActionUndo = nullptr;
    QAction* ActionSave = nullptr;
    QToolButton* btnUndo = nullptr;
    QMenu* FListMenu = nullptr;
    QToolButton* btnQuickActions = nullptr;
    TActionPresetStore FPresets;
    QString FLastExecutedPreset;
    bool FBusy = false;  // auto-tag requests under way
};

}  // namespace corvane
