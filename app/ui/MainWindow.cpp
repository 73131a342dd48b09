/*
 * Shows the main window: a toolbar, a three-pane splitter, a context menu for the list and a
 * status bar. The left pane holds the folder path, the filter, the folder tree and the cover box;
 * the middle pane is the file list; the right pane holds the scrolling tag editors. All of them
 * are wired to a TMainController that owns the file list model and runs scans, edits, saves and
 * undo, while dialogs and messages go through the window services. Settings load in the
 * constructor and are saved in the destructor. Unsaved edits are saved, discarded or allowed to
 * cancel the step before leaving a folder, rescanning, closing or clicking into the list.
 */
#include "app/ui/MainWindow.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QCloseEvent>
#include <QProgressBar>
#include <QKeySequence>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/services/NativePath.h"
#include "app/services/Settings.h"
#include "app/ui/CoverBox.h"
#include "app/ui/ErrorReportDialog.h"
#include "app/ui/FileListView.h"
#include "app/ui/FolderTree.h"
#include "app/ui/TagEditors.h"

namespace corvane {

namespace {

// Design window size, clamped to the screen in the constructor; each side pane starts 275 pixels
// wide.
constexpr int kDesignWidth = 1342;
constexpr int kDesignHeight = 691;
constexpr int kPaneWidth = 275;
constexpr int kCoverHeight = 200;
constexpr int kSplitterWidth = 6;
constexpr int kToolButtonMinWidth = 64;
// Files found by a scan are listed for this long per turn of the event loop:
// the window repaints once per batch instead of once per file, and still
// answers the user within a frame or two.
constexpr int kScanBatchMs = 10;
const QString kWebsite = QStringLiteral("https://example.org/corvane");

// Uses the desktop theme's named icon, falling back to the style's standard pixmap when the theme
// has none.
QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback) {
    return QIcon::fromTheme(QString::fromLatin1(name), QApplication::style()->standardIcon(fallback));
}

}  // namespace

// Missing services fall back to TDesktopWindowServices, and an empty settings file name falls back
// to SettingsFileName(). The presets file name is derived from the settings file.
TFrmMain::TFrmMain(TMainWindowOptions options, QWidget* parent)
    : QMainWindow(parent),
      FServices(options.Services ? std::move(options.Services) : std::make_unique<TDesktopWindowServices>()),
      FController(new TMainController(std::move(options.TagService), this)),
      FSettingsFile(options.SettingsFile.isEmpty() ? SettingsFileName() : options.SettingsFile),
      FStartFolder(options.StartFolder),
      FPresets(PresetsFileName(FSettingsFile)) {
    setObjectName(QStringLiteral("FrmMain"));
    // The batch time is set before any scan can start.
    FController->SetScanBatchTime(kScanBatchMs);
    setWindowTitle(kAppTitle + u' ' + kAppVersion);
    QDir().mkpath(QFileInfo(FSettingsFile).absolutePath());  // the settings folder, one level

    CreateToolBar();
    lvFiles = new TFileListView(this);
    lvFiles->setObjectName(QStringLiteral("lvFiles"));
    lvFiles->SetFileModel(FController->Model());
    // The viewport filter lets eventFilter swallow clicks that must not change the selection, and
    // follow viewport resizes while the columns track the list width.
    lvFiles->viewport()->installEventFilter(this);

    FSplitter = new QSplitter(Qt::Horizontal, this);
    FSplitter->setObjectName(QStringLiteral("splMain"));
    FSplitter->setHandleWidth(kSplitterWidth);
    FSplitter->setChildrenCollapsible(false);
    // The order of these additions fixes the splitter indices 0, 1 and 2, which the stretch
    // factors and SaveWindowSettings rely on.
    FSplitter->addWidget(CreateLeftPane());
    FSplitter->addWidget(lvFiles);
    FSplitter->addWidget(CreateRightPane());
    // The side panes keep their widths; the list takes what the window gains or loses.
    FSplitter->setStretchFactor(0, 0);
    FSplitter->setStretchFactor(1, 1);
    FSplitter->setStretchFactor(2, 0);
    setCentralWidget(FSplitter);
    // The list menu needs lvFiles, and the status bar must exist before the connections below use
    // FStatusText.
    CreateListMenu();
    CreateStatusBar();

    connect(FController, &TMainController::StatusChanged, FStatusText, &QLabel::setText);
    connect(FController, &TMainController::PendingCountChanged, this, &TFrmMain::UpdatePendingCount);
    connect(FController, &TMainController::SaveStarted, this, &TFrmMain::SaveStarted);
    connect(FController, &TMainController::SaveProgress, this, &TFrmMain::SaveProgress);
    connect(FController, &TMainController::SaveFinished, this, &TFrmMain::SaveFinished);
    // Whatever takes rows away from under the selection (the filter, a
    // rescan) leaves the editors on what is selected now, never on a file
    // that is gone.
    connect(FController->Model(), &QAbstractItemModel::modelReset, this, &TFrmMain::ListChanged, Qt::QueuedConnection);
    // Queued, so ListChanged runs on a later turn of the event loop, after the reset or removal
    // and the selection model's own update have finished.
    connect(FController->Model(), &QAbstractItemModel::rowsRemoved, this, &TFrmMain::ListChanged, Qt::QueuedConnection);
    connect(FController, &TMainController::UndoAvailableChanged, this, [this](bool available) {
        btnUndo->setEnabled(available);
        ActionUndo->setEnabled(available);
    });
    connect(lvFiles->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TFrmMain::lvFilesSelectItem);
    connect(lvFiles->horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        // FSizingColumns marks widths set by the program; any other column resize is taken as the
        // user's, and the columns stop following the list width.
        if (!FSizingColumns) FColumnsFollowListWidth = false;
    });
    connect(FEditors, &TTagEditors::EditedByUser, FController, &TMainController::EditorChanged);
    connect(edtFilter, &QLineEdit::textChanged, FController, &TMainController::SetFilterText);
    connect(FTree, &TFolderTree::FolderSelected, this, &TFrmMain::FolderSelected);
    connect(edtFolder, &QLineEdit::returnPressed, this, &TFrmMain::edtFolderReturnPressed);

    // The design size, centred on the screen (and never larger than it).
    const QRect screen = this->screen()->availableGeometry();
    resize(std::min(kDesignWidth, screen.width()), std::min(kDesignHeight, screen.height()));
    move(screen.center() - rect().center());

    // Runs after the design size and centring, so a stored geometry overrides them and missing
    // stored values fall back to them.
    LoadWindowSettings();
    FPresets.Load();
    FLastExecutedPreset = FPresets.LastPresetName();
    BuildQuickActionsMenu();
    // A load error takes priority; the kept-aside notice shows only when the presets loaded
    // without one.
    if (!FPresets.LoadError().isEmpty()) FStatusText->setText(FPresets.LoadError());
    else if (!FPresets.KeptAside().isEmpty())
        FStatusText->setText(QStringLiteral("The quick-action presets could not be read: the file was kept as \"%1\" "
                                            "and the default presets were written.")
                                 .arg(DisplayPath(FPresets.KeptAside())));
}

TFrmMain::~TFrmMain() {
    // Settings are saved first, while the tree, the list and the splitter still exist to be read.
    SaveWindowSettings();
    // The scanner must not hand over another file to a window being torn down.
    FController->StopScan();
    // The widgets and the controller are freed after this body (the controller
    // first): none of them may call back into the half-destroyed window.
    lvFiles->viewport()->removeEventFilter(this);
    for (QObject* sender : {static_cast<QObject*>(lvFiles->selectionModel()), static_cast<QObject*>(FTree),
                            static_cast<QObject*>(FController), static_cast<QObject*>(FController->Model())})
        sender->disconnect(this);
}

// Composition

QToolButton* TFrmMain::AddToolButton(const QString& name, const QString& caption, const QIcon& icon,
                                     const QKeySequence& shortcut) {
    // The full caption is kept in the "caption" property so FitToolBar can restore it after
    // wrapping. The tool tip drops "..." and adds the shortcut's native text, as in "Save Tags
    // (Ctrl+S)".
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setText(caption);
    button->setProperty("caption", caption);
    button->setIcon(icon);
    const QString plain = QString(caption).remove(QStringLiteral("..."));
    button->setToolTip(shortcut.isEmpty() ? plain
                                          : QStringLiteral("%1 (%2)").arg(plain, shortcut.toString(QKeySequence::NativeText)));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setMinimumWidth(kToolButtonMinWidth);
    button->setAutoRaise(true);
    FToolBar->addWidget(button);
    FToolButtons.append(button);
    return button;
}

namespace {

// "Copy File(s)..." as "Copy\nFile(s)...": broken at the blank nearest the middle.
QString TwoLineCaption(const QString& caption) {
    // Picks the blank closest to the middle (size / 2, integer), and the first one on a tie. For
    // example, "Tag to Name..." has 14 characters and blanks at 3 and 6; the middle is 7, so it
    // breaks at 6: "Tag to\nName...".
    qsizetype best = -1;
    for (qsizetype i = 0; i < caption.size(); ++i)
        if (caption[i] == u' ' && (best < 0 || std::abs(caption.size() / 2 - i) < std::abs(caption.size() / 2 - best)))
            best = i;
    if (best < 0) return caption;
    QString wrapped = caption;
    wrapped[best] = u'\n';
    return wrapped;
}

}  // namespace

void TFrmMain::FitToolBar() {
    if (FToolBar == nullptr) return;
    // Steps are tried in order until one fits: one-line captions at 32 pixels, then two-line
    // captions at 32, 24 and 16. If none fits, two-line captions at 16 pixels remain.
    const int available = width() - 16;
    const auto needed = [this] {
        int total = 0;
        for (QToolButton* button : FToolButtons) total += button->sizeHint().width() + 2;
        // Each button counts its size-hint width plus 2 pixels, and each of the two separators
        // counts 12 pixels.
        return total + 2 * 12;  // the separators
    };
    // Captions and icon size are reset on every call, so a window that grows wide enough gets
    // one-line captions back.
    for (QToolButton* button : FToolButtons) button->setText(button->property("caption").toString());
    FToolBar->setIconSize(QSize(32, 32));
    if (needed() <= available) return;
    for (QToolButton* button : FToolButtons) button->setText(TwoLineCaption(button->property("caption").toString()));
    for (int icon : {32, 24, 16}) {
        FToolBar->setIconSize(QSize(icon, icon));
        if (needed() <= available) return;
    }
}

void TFrmMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FitToolBar();
}

void TFrmMain::CreateToolBar() {
    FToolBar = addToolBar(QStringLiteral("Tools"));
    FToolBar->setObjectName(QStringLiteral("tbMain"));
    FToolBar->setMovable(false);
    FToolBar->setFloatable(false);
    FToolBar->setIconSize(QSize(32, 32));
    // Hiding the toggle action and the window's context menu leaves the user no way to hide the
    // toolbar.
    FToolBar->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);

    connect(AddToolButton(QStringLiteral("btnNewFolder"), QStringLiteral("New folder..."),
                          ThemeIcon("folder-new", QStyle::SP_FileDialogNewFolder)),
            &QToolButton::clicked, this, &TFrmMain::btnNewFolderClick);
    connect(AddToolButton(QStringLiteral("btnRenameFolder"), QStringLiteral("Rename..."),
                          ThemeIcon("edit-rename", QStyle::SP_DirIcon)),
            &QToolButton::clicked, this, &TFrmMain::btnRenameFolderClick);
    // Added to the window, so F5 works wherever the focus is. The button triggers this action, so
    // both paths reach btnRescanClick.
    auto* rescan = new QAction(QStringLiteral("Rescan"), this);
    rescan->setObjectName(QStringLiteral("ActionRescan"));
    rescan->setShortcut(QKeySequence(Qt::Key_F5));
    connect(rescan, &QAction::triggered, this, &TFrmMain::btnRescanClick);
    addAction(rescan);
    connect(AddToolButton(QStringLiteral("btnRescan"), QStringLiteral("Rescan"),
                          ThemeIcon("view-refresh", QStyle::SP_BrowserReload), rescan->shortcut()),
            &QToolButton::clicked, rescan, &QAction::trigger);

    // Open Folder has a shortcut only and no toolbar button.
    auto* openFolder = new QAction(QStringLiteral("Open Folder..."), this);
    openFolder->setObjectName(QStringLiteral("ActionOpenFolder"));
    openFolder->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(openFolder, &QAction::triggered, this, &TFrmMain::ActionOpenFolderExecute);
    addAction(openFolder);

    // Ctrl+A selects every row, unless a text field has the focus (there it
    // selects the text, as everywhere).
    auto* selectAll = new QAction(QStringLiteral("Select All"), this);
    selectAll->setObjectName(QStringLiteral("ActionSelectAll"));
    selectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    connect(selectAll, &QAction::triggered, this, [this] {
        lvFiles->setFocus();
        lvFiles->selectAll();
    });
    addAction(selectAll);
    connect(AddToolButton(QStringLiteral("ToolButton3"), QStringLiteral("Play Audio"),
                          ThemeIcon("media-playback-start", QStyle::SP_MediaPlay)),
            &QToolButton::clicked, this, &TFrmMain::ToolButton3Click);
    FToolBar->addSeparator();
    ActionSave = new QAction(QStringLiteral("Save Tags"), this);
    ActionSave->setObjectName(QStringLiteral("ActionSave"));
    ActionSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(ActionSave, &QAction::triggered, this, &TFrmMain::btnSaveClick);
    addAction(ActionSave);
    connect(AddToolButton(QStringLiteral("btnSave"), QStringLiteral("Save Tags"),
                          ThemeIcon("document-save", QStyle::SP_DialogSaveButton), ActionSave->shortcut()),
            &QToolButton::clicked, ActionSave, &QAction::trigger);

    ActionUndo = new QAction(QStringLiteral("Undo"), this);
    ActionUndo->setObjectName(QStringLiteral("ActionUndo"));
    ActionUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    // Undo starts disabled; UndoAvailableChanged enables it and its button.
    ActionUndo->setEnabled(false);
    connect(ActionUndo, &QAction::triggered, this, &TFrmMain::ActionUndoExecute);
    addAction(ActionUndo);
    btnUndo = AddToolButton(QStringLiteral("btnUndo"), QStringLiteral("Undo"), ThemeIcon("edit-undo", QStyle::SP_ArrowBack),
                            ActionUndo->shortcut());
    btnUndo->setEnabled(false);
    connect(btnUndo, &QToolButton::clicked, ActionUndo, &QAction::trigger);

    connect(AddToolButton(QStringLiteral("btnRemoveTag"), QStringLiteral("Remove Tags"),
                          ThemeIcon("edit-clear", QStyle::SP_DialogDiscardButton)),
            &QToolButton::clicked, this, &TFrmMain::btnRemoveTagClick);
    QToolButton* autoTag = AddToolButton(QStringLiteral("ToolButton1"), QStringLiteral("Auto-Tag..."),
                                         ThemeIcon("network-server", QStyle::SP_ArrowDown));
    // Replaces the tool tip AddToolButton set, which would have been just the caption.
    autoTag->setToolTip(QStringLiteral("Fill tags from online database (MusicBrainz)"));
    connect(autoTag, &QToolButton::clicked, this, &TFrmMain::ToolButton1Click);
    btnQuickActions = AddToolButton(QStringLiteral("btnQuickActions"), QStringLiteral("Quick Action"),
                                    ThemeIcon("system-run", QStyle::SP_MediaSeekForward));
    btnQuickActions->setPopupMode(QToolButton::MenuButtonPopup);
    // The button itself runs the default preset; its arrow opens the menu.
    connect(btnQuickActions, &QToolButton::clicked, this, [this] { btnQuickActionsClick(FPresets.LastPresetName()); });
    FToolBar->addSeparator();
    connect(AddToolButton(QStringLiteral("btnRenameFile"), QStringLiteral("Rename File..."),
                          ThemeIcon("document-edit", QStyle::SP_FileIcon)),
            &QToolButton::clicked, this, [this] { btnRenameFileClick(false); });
    connect(AddToolButton(QStringLiteral("btnTagToName"), QStringLiteral("Tag to Name..."),
                          ThemeIcon("format-text-bold", QStyle::SP_FileDialogContentsView)),
            &QToolButton::clicked, this, [this] { btnRenameFileClick(true); });
    connect(AddToolButton(QStringLiteral("btnCopyFileTo"), QStringLiteral("Copy File(s)..."),
                          ThemeIcon("edit-copy", QStyle::SP_DialogApplyButton)),
            &QToolButton::clicked, this, &TFrmMain::btnCopyFileToClick);
    connect(AddToolButton(QStringLiteral("btnMoveFileTo"), QStringLiteral("Move File(s)..."),
                          ThemeIcon("go-jump", QStyle::SP_ArrowForward)),
            &QToolButton::clicked, this, &TFrmMain::btnMoveFileToClick);
    connect(AddToolButton(QStringLiteral("btnDeleteFile"), QStringLiteral("Delete File(s)..."),
                          ThemeIcon("edit-delete", QStyle::SP_TrashIcon)),
            &QToolButton::clicked, this, &TFrmMain::btnDeleteFileClick);
    connect(AddToolButton(QStringLiteral("ToolButton2"), QStringLiteral("About..."),
                          ThemeIcon("help-about", QStyle::SP_MessageBoxInformation)),
            &QToolButton::clicked, this, &TFrmMain::ToolButton2Click);
}

QWidget* TFrmMain::CreateLeftPane() {
    auto* pane = new QWidget(this);
    pane->setObjectName(QStringLiteral("pnlLeft"));
    pane->setMinimumWidth(160);
    FLeftPane = pane;

    // A folder can be typed or pasted too; Enter lists it.
    edtFolder = new QLineEdit(pane);
    edtFolder->setObjectName(QStringLiteral("edtFolder"));
    edtFolder->setPlaceholderText(QStringLiteral("Folder (type or paste a path, then Enter)"));
    edtFolder->setClearButtonEnabled(true);

    auto* filterLabel = new QLabel(QStringLiteral("Filter:"), pane);
    edtFilter = new QLineEdit(pane);
    edtFilter->setObjectName(QStringLiteral("edtFilter"));
    edtFilter->setClearButtonEnabled(true);
    filterLabel->setBuddy(edtFilter);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(edtFilter, 1);

    FTree = new TFolderTree(pane);
    FTree->setObjectName(QStringLiteral("tvFolders"));

    imgCover = new TCoverBox(pane);
    imgCover->setFixedHeight(kCoverHeight);
    auto* btnLoadCover = new QPushButton(QStringLiteral("Load Cover"), pane);
    btnLoadCover->setObjectName(QStringLiteral("btnLoadCover"));
    auto* btnClearCover = new QPushButton(QStringLiteral("Clear"), pane);
    btnClearCover->setObjectName(QStringLiteral("btnClearCover"));
    connect(btnLoadCover, &QPushButton::clicked, this, &TFrmMain::btnLoadCoverClick);
    connect(btnClearCover, &QPushButton::clicked, this, &TFrmMain::btnClearCoverClick);
    auto* coverButtons = new QHBoxLayout;
    coverButtons->addWidget(btnLoadCover);
    coverButtons->addWidget(btnClearCover);

    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(6, 6, 0, 6);
    layout->addWidget(edtFolder);
    layout->addLayout(filterRow);
    layout->addWidget(FTree, 1);
    layout->addWidget(imgCover);
    layout->addLayout(coverButtons);
    return pane;
}

QWidget* TFrmMain::CreateRightPane() {
    // Created without a parent; setWidget below makes the scroll area its parent.
    FEditors = new TTagEditors;
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("pnlRight"));
    scroll->setWidget(FEditors);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Never narrower than the editors need, or they would be cut off at the right.
    scroll->setMinimumWidth(FEditors->minimumSizeHint().width() + style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    FRightPane = scroll;
    return scroll;
}

void TFrmMain::CreateListMenu() {
    FListMenu = new QMenu(this);
    FListMenu->setObjectName(QStringLiteral("pmFiles"));
    // The handler may be a member function pointer or a lambda, since connect takes either.
    const auto item = [this](const QString& caption, auto handler) {
        QAction* action = FListMenu->addAction(caption);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    item(QStringLiteral("Play"), &TFrmMain::ToolButton3Click);
    FListMenu->addSeparator();
    item(QStringLiteral("Remove Tags"), &TFrmMain::btnRemoveTagClick);
    item(QStringLiteral("Auto-Tag..."), &TFrmMain::ToolButton1Click);
    item(QStringLiteral("Quick Action"), [this] { btnQuickActionsClick(FPresets.LastPresetName()); });
    FListMenu->addSeparator();
    item(QStringLiteral("Rename File..."), [this] { btnRenameFileClick(false); });
    item(QStringLiteral("Tag to Name..."), [this] { btnRenameFileClick(true); });
    FListMenu->addSeparator();
    item(QStringLiteral("Copy File(s)..."), &TFrmMain::btnCopyFileToClick);
    item(QStringLiteral("Move File(s)..."), &TFrmMain::btnMoveFileToClick);
    item(QStringLiteral("Delete File(s)..."), &TFrmMain::btnDeleteFileClick);
    // The request's position is in viewport coordinates, so it is mapped from the viewport to
    // place the menu under the cursor.
    connect(lvFiles, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { FListMenu->popup(lvFiles->viewport()->mapToGlobal(at)); });
}

void TFrmMain::CreateStatusBar() {
    FStatusText = new QLabel(QStringLiteral(" Ready"), this);
    FStatusText->setObjectName(QStringLiteral("lblStatus"));
    statusBar()->addWidget(FStatusText, 1);
    FPendingText = new QLabel(this);
    FPendingText->setObjectName(QStringLiteral("lblPending"));
    statusBar()->addPermanentWidget(FPendingText);
    FSaveProgress = new QProgressBar(this);
    FSaveProgress->setObjectName(QStringLiteral("pbSave"));
    FSaveProgress->setMinimumWidth(180);
    FSaveProgress->setMaximumWidth(240);
    // Shows progress as, for example, "3 of 10".
    FSaveProgress->setFormat(QStringLiteral("%v of %m"));
    FSaveProgress->hide();
    statusBar()->addPermanentWidget(FSaveProgress);
    btnCancelSave = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancelSave->setObjectName(QStringLiteral("btnCancelSave"));
    btnCancelSave->hide();
    connect(btnCancelSave, &QPushButton::clicked, FController, &TMainController::CancelSave);
    statusBar()->addPermanentWidget(btnCancelSave);
    auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%2 on the web</a>").arg(kWebsite, kAppTitle), this);
    link->setObjectName(QStringLiteral("lblWebsite"));
    link->setTextFormat(Qt::RichText);
    link->setContentsMargins(0, 0, 15, 0);
    // Activated links go through the window services rather than being opened by the label.
    connect(link, &QLabel::linkActivated, this, [this](const QString& url) { FServices->OpenWithDesktop(url); });
    statusBar()->addPermanentWidget(link);
}

QString TFrmMain::StatusText() const { return FStatusText->text(); }

QStringList TFrmMain::GetSelectedFiles() const { return lvFiles->SelectedFiles(); }

// Settings

void TFrmMain::LoadWindowSettings() {
    const TSettings settings = LoadSettings(FSettingsFile);
    if (settings.RestoresPosition()) {
        // Any stored value that is missing falls back to the centred design geometry set in the
        // constructor.
        const QRect current = geometry();
        setGeometry(settings.Left.value_or(current.x()), settings.Top.value_or(current.y()),
                    settings.Width.value_or(current.width()), settings.Height.value_or(current.height()));
    }
    // A first run (no column widths yet) opens maximised, like a stored maximised state.
    if (settings.OpensMaximized()) setWindowState(windowState() | Qt::WindowMaximized);

    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    // ShowHome runs before SelectFolder, so the selected folder's scroll happens last and wins.
    FTree->ShowHome(QDir::homePath(), music);
    // A start folder from the options beats the stored folder, and the music folder is the choice
    // when neither is set.
    const QString folder = !FStartFolder.isEmpty() ? FStartFolder : settings.Folder;
    if (!folder.isEmpty()) FTree->SelectFolder(folder);  // a folder that is gone is ignored
    else FTree->SelectFolder(music);

    // The splitter is not laid out yet: its current sizes mean nothing, the design widths do.
    const int left = settings.LeftPaneWidth.value_or(kPaneWidth);
    const int right = settings.RightPaneWidth.value_or(kPaneWidth);
    // The list gets the rest, at least 275 pixels; for example, a 1342-pixel window with default
    // panes gives 1342 - 275 - 275 = 792.
    FSplitter->setSizes({left, std::max(kPaneWidth, width() - left - right), right});

    // showEvent reads and clears this flag.
    FNeedInitDefaultColumnWidths = !settings.HasColumnWidths;
    for (int column = 0; column < kFileColumnCount; ++column)
        if (settings.ColumnWidths[column]) lvFiles->setColumnWidth(column, *settings.ColumnWidths[column]);
}

void TFrmMain::SaveWindowSettings() {
    TSettings settings;
    settings.WindowState = isMaximized() ? wsMaximized : isMinimized() ? wsMinimized : wsNormal;
    // Position and size are stored only for a normal window; for a maximised or minimised one they
    // stay unset.
    if (settings.WindowState == wsNormal) {
        const QRect bounds = geometry();
        settings.Left = bounds.x();
        settings.Top = bounds.y();
        settings.Width = bounds.width();
        settings.Height = bounds.height();
    }
    settings.Folder = FTree->SelectedFolder();
    const QList<int> widths = lvFiles->ColumnWidths();
    for (int column = 0; column < kFileColumnCount && column < widths.size(); ++column)
        settings.ColumnWidths[column] = widths[column];
    const QList<int> panes = FSplitter->sizes();
    // Indices 0 and 2 are the left and right panes added in the constructor.
    settings.LeftPaneWidth = panes[0];
    settings.RightPaneWidth = panes[2];
    SaveSettings(FSettingsFile, settings);  // nothing to tell a closing window's user
}

// First run: the columns take their shares of the list's width once the window
// is shown. A window manager maximises the window some time after it is shown,
// so the shares follow the list's width until the user sizes a column.
void TFrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!FNeedInitDefaultColumnWidths) return;
    // The flag is cleared first, so the default sizing runs on the first show only.
    FNeedInitDefaultColumnWidths = false;
    FColumnsFollowListWidth = true;
    InitDefaultColumnWidths();
}

void TFrmMain::InitDefaultColumnWidths() {
    // The widths array holds kFileColumnCount entries, so a model with another column count is
    // left untouched.
    if (lvFiles->model()->columnCount() != kFileColumnCount) return;
    const auto widths = DefaultColumnWidths(lvFiles->viewport()->width());
    // Brackets the program's own resizes, so the sectionResized handler does not stop the columns
    // from following the list.
    FSizingColumns = true;
    for (int column = 0; column < kFileColumnCount; ++column) lvFiles->setColumnWidth(column, widths[column]);
    FSizingColumns = false;
}

// Folders and the list

void TFrmMain::FolderSelected(const QString& path) {
    // Selecting the folder already listed does nothing.
    if (path == FFolder) return;
    if (!SettleUnsavedEdits(QStringLiteral("Save the unsaved tag edits of %1 file(s) before leaving this folder?"))) {
        // Back to the folder whose edits are kept.
        const QSignalBlocker quiet(FTree);
        FTree->SelectFolder(FFolder);
        return;
    }
    ScanFolder(path);
}

void TFrmMain::ScanFolder(const QString& path) {
    FFolder = path;
    edtFolder->setText(DisplayPath(path));
    FController->FolderSelected(path);
}

void TFrmMain::btnRescanClick() {
    if (FController->IsSaving()) return;
    if (!SettleUnsavedEdits(QStringLiteral("Save the unsaved tag edits of %1 file(s) before reading the folder again?")))
        return;
    // Before any folder has been listed, the tree's current folder is scanned.
    FController->StartScan(FFolder.isEmpty() ? FTree->SelectedFolder() : FFolder);
}

void TFrmMain::ActionOpenFolderExecute() {
    if (FController->IsSaving()) return;
    const QString folder = FServices->ChooseFolder(this, QStringLiteral("Open Folder"), FFolder);
    if (folder.isEmpty()) return;
    // When the tree selects the folder, its FolderSelected signal does the listing. A folder the
    // tree does not offer, such as an archive folder, is passed to FolderSelected directly.
    if (!FTree->SelectFolder(folder)) FolderSelected(QDir::cleanPath(folder));
}

void TFrmMain::edtFolderReturnPressed() {
    QString typed = edtFolder->text().trimmed();
    // "~" alone or a leading "~/" is replaced with the home folder, as in "~/Music" becoming home
    // + "/Music"; relative paths then resolve against the working folder.
    if (typed.startsWith(QStringLiteral("~/")) || typed == u'~') typed.replace(0, 1, QDir::homePath());
    const QString folder = QDir::cleanPath(QDir(typed).absolutePath());
    if (typed.isEmpty() || !QFileInfo(folder).isDir()) {
        FServices->Error(this, QStringLiteral("There is no folder \"%1\".").arg(typed));
        return;
    }
    // FolderSelected is called directly whenever the tree's signal did not leave this folder
    // listed.
    if (!FTree->SelectFolder(folder) || FFolder != folder) FolderSelected(folder);
}

bool TFrmMain::SettleUnsavedEdits(const QString& question) {
    if (!FController->HasUnsavedEdits()) return true;
    // Counts the pending files, or 1 when only the editors hold changes. For example, 0 pending
    // with edited fields asks about "1 file(s)".
    const int files = std::max(FController->PendingCount(), FController->TagsChanged() ? 1 : 0);
    switch (FServices->AskSaveChanges(this, question.arg(files))) {
    case TSaveChoice::Cancel: return false;
    case TSaveChoice::Discard: return true;
    case TSaveChoice::Save: break;
    }
    std::optional<TFieldProblem> problem;
    // A false result with a problem means nothing was saved; the editor at fault gets the focus.
    if (!FController->SaveAll(GetSelectedFiles(), FEditors->Values(), &problem)) {
        if (problem) ShowProblem(*problem);
        return false;
    }
    // Waiting for the save makes the pending count below final.
    FController->WaitForSave();
    // Edits that could not be written are still there: the user decides again.
    return FController->PendingCount() == 0;
}

void TFrmMain::closeEvent(QCloseEvent* event) {
    // Auto-tag's requests run inside this window's handler: it ends first.
    if (FBusy) {
        event->ignore();
        return;
    }
    if (FController->IsSaving()) {
        // A running save is cancelled and waited for before the question, so the count asked about
        // is final.
        FController->CancelSave();
        FController->WaitForSave();
    }
    if (!SettleUnsavedEdits(QStringLiteral("Save the unsaved tag edits of %1 file(s) before closing?"))) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void TFrmMain::ListChanged() {
    const QStringList selection = GetSelectedFiles();
    // An unchanged selection leaves the editors as they are.
    if (selection == FController->ShownSelection()) return;
    ShowView(FController->ListChanged(selection, FEditors->Values()));
}

void TFrmMain::lvFilesSelectItem() { ShowView(FController->SelectionChanged(GetSelectedFiles())); }

bool TFrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lvFiles->viewport()) {
        // A value the user must correct first keeps the row where it is.
        if (event->type() == QEvent::MouseButtonPress && !lvFilesMouseActivate()) return true;
        else if (event->type() == QEvent::Resize && FColumnsFollowListWidth) InitDefaultColumnWidths();
    }
    return QMainWindow::eventFilter(watched, event);
}

// A click into the list may change the selection: edits not yet applied are
// saved or dropped first, as the user decides.
bool TFrmMain::lvFilesMouseActivate() {
    // With no changed fields, or with a save running, the click goes through.
    if (!FController->TagsChanged() || FController->IsSaving()) return true;
    if (!FServices->Confirm(this, QStringLiteral("Do you want to save the tag changes?"))) {
        // Declining discards the edits and lets the click go through.
        FController->DiscardEdits();
        return true;
    }
    std::optional<TFieldProblem> problem;
    // A failed save swallows the click, keeping the row where it is.
    if (FController->Save(GetSelectedFiles(), FEditors->Values(), &problem)) return true;
    if (problem) ShowProblem(*problem);
    return false;
}

// Editors

void TFrmMain::ShowView(const TEditorView& view) {
    // Nothing selected: empty editors, never the values of a file no longer shown.
    FEditors->ShowView(view);
    // Only a single selection shows a cover from the view's data; any other selection clears the
    // box.
    if (view.Kind == TSelectionKind::Single) imgCover->ShowPicture(view.CoverData);  // undecodable: no picture
    else imgCover->Clear();
}

void TFrmMain::RefreshSelection() { ShowView(FController->ViewOfSelection(GetSelectedFiles())); }

void TFrmMain::btnSaveClick() {
    if (FController->IsSaving()) return;
    std::optional<TFieldProblem> problem;
    if (!FController->Save(GetSelectedFiles(), FEditors->Values(), &problem) && problem) ShowProblem(*problem);
}

void TFrmMain::ShowProblem(const TFieldProblem& problem) {
    FServices->Error(this, problem.Message + QStringLiteral("\r\nNothing was saved."));
    // Moves the focus to the editor of the field that failed.
    FEditors->Editor(problem.Field)->setFocus();
}

void TFrmMain::ActionUndoExecute() {
    if (!FController->CanUndo() || FController->IsSaving()) return;
    const QStringList unlisted = FController->UnlistedFilesOfUndo();
    if (!unlisted.isEmpty()) {
        QStringList names;
        // At most five names are listed; for example, seven files show five names and then "...".
        for (const QString& path : unlisted.mid(0, 5)) names.append(DisplayPath(path));
        if (unlisted.size() > 5) names.append(QStringLiteral("..."));
        if (!FServices->Confirm(this, QStringLiteral("Undo would write %1 file(s) outside the listed folder:\r\n%2\r\n"
                                                     "Write them?")
                                          .arg(unlisted.size())
                                          .arg(names.join(QStringLiteral("\r\n")))))
            return;
    }
    FController->Undo(true);
}

void TFrmMain::SaveStarted(int total) {
    FStatusText->setText(QStringLiteral("Saving the tags of %1 file(s)...").arg(total));
    FSaveProgress->setRange(0, total);
    FSaveProgress->setValue(0);
    FSaveProgress->show();
    btnCancelSave->show();
    // One change at a time: nothing else may change records while files are written.
    for (QWidget* pane : {FLeftPane, FRightPane}) pane->setEnabled(false);
    // Each button's enabled state is stored so SaveFinished can restore it rather than enabling
    // every button.
    for (QToolButton* button : FToolButtons) button->setProperty("enabledBeforeSave", button->isEnabled());
    for (QToolButton* button : FToolButtons) button->setEnabled(false);
    ActionSave->setEnabled(false);
    ActionUndo->setEnabled(false);
}

void TFrmMain::SaveProgress(int done, int total) {
    FSaveProgress->setRange(0, total);
    FSaveProgress->setValue(done);
}

void TFrmMain::SaveFinished(const TSaveReport& report) {
    FSaveProgress->hide();
    btnCancelSave->hide();
    for (QWidget* pane : {FLeftPane, FRightPane}) pane->setEnabled(true);
    for (QToolButton* button : FToolButtons) {
        const QVariant before = button->property("enabledBeforeSave");
        // Buttons with no stored state are left as they are.
        if (before.isValid()) button->setEnabled(before.toBool());
    }
    ActionSave->setEnabled(true);
    // Undo availability comes from the controller rather than from the stored state, because the
    // save may have changed it.
    btnUndo->setEnabled(FController->CanUndo());
    ActionUndo->setEnabled(FController->CanUndo());
    // The editors and cover are reloaded for the current selection after the write.
    RefreshSelection();
    ShowErrorReport(report.Errors);
}

void TFrmMain::UpdatePendingCount(int count) {
    // An empty text clears the indicator when nothing is pending.
    FPendingText->setText(count == 0 ? QString() : QStringLiteral("Unsaved edits: %1 file(s)").arg(count));
}

void TFrmMain::btnLoadCoverClick() {
    const QString file = FServices->ChooseCoverFile(this);
    if (file.isEmpty()) return;
    QString error;
    if (!FController->LoadCover(GetSelectedFiles(), file, error)) {
        FServices->Error(this, QStringLiteral("Unable to load the picture:\r\n%1\r\n%2").arg(file, error));
        return;
    }
    // Shows the controller's cover edit, not the chosen file read a second time.
    imgCover->ShowPicture(FController->CoverEdit().Data);
}

void TFrmMain::btnClearCoverClick() {
    FController->ClearCover(GetSelectedFiles());
    imgCover->Clear();
}

void TFrmMain::btnRemoveTagClick() {
    const QStringList selection = GetSelectedFiles();
    if (selection.isEmpty()) {
        FServices->Information(this, QStringLiteral("Please select one or more files whose tags you want to clear."));
        return;
    }
    if (!FServices->Confirm(
            this, QStringLiteral("Clear all editable tag fields for %1 file(s) and save?").arg(selection.size())))
        return;
    FController->RemoveTags(selection);  // the view follows when the save is done
}

// Play and About

void TFrmMain::ToolButton3Click() {
    const QStringList selection = GetSelectedFiles();
    if (selection.isEmpty()) {
        FServices->Information(this, QStringLiteral("Please select an audio file first."));
        return;
    }
    // Only the first selected file is played.
    const QString& file = selection.first();
    if (!PathExists(file)) {
        FServices->Error(this, QStringLiteral("File not found:\r\n") + DisplayPath(file));
        return;
    }
    if (!FServices->OpenWithDesktop(file)) FServices->Error(this, QStringLiteral("Unable to start playback for:\r\n") + DisplayPath(file));
}

void TFrmMain::ToolButton2Click() {
    FServices->Information(this, kAppTitle + QStringLiteral("\r\nVersion: ") + kAppVersion +
                                     QStringLiteral("\r\n\r\nA tag editor for audio files, built on the Velmora "
                                                    "tag library.\r\n") +
                                     kWebsite + QStringLiteral("\r\n\r\nProvided as is, without warranty of any kind."));
}

// The dialog is modal but does not block: the handler that reported the
// errors has finished its work, and the dialog closes itself.
void TFrmMain::ShowErrorReport(const QList<TErrorItem>& errors) {
    if (errors.isEmpty()) return;
    auto* dialog = new TFrmErrorReport(this);
    // The dialog frees itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Application-modal, but show() returns at once, so the caller goes on.
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->LoadErrors(errors);
    dialog->show();
}

}  // namespace corvane
