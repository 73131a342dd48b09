// The main window's logic without its widgets: the folder scan filling the tag
// cache and the file list, the editors' view of a selection, applying edits,
// cover changes, saving with an error report, removing tags and undo. The
// window forwards its events here and shows what comes back.
#pragma once

#include <memory>

#include <QObject>
#include <QPointer>
#include <QStringList>

#include "app/services/FileListModel.h"
#include "app/services/FileScanner.h"
#include "app/services/TagCache.h"
#include "app/services/TagEditing.h"
#include "app/services/TagService.h"
#include "app/services/UndoStack.h"

namespace corvane {

struct TErrorItem {
    QString FileName;
    QString Message;
};

struct TSaveReport {
    int Saved = 0;
    QList<TErrorItem> Errors;  // shown in the "Tag Writing Errors" dialog when not empty
};

// The error dialog's "Copy" text: file, tab, message and CR LF per row.
QString ErrorReportText(const QList<TErrorItem>& errors);

class TMainController : public QObject {
    Q_OBJECT

public:
    // Without a service the controller uses its own TTagService.
    explicit TMainController(std::unique_ptr<ITagService> service = nullptr, QObject* parent = nullptr);
    ~TMainController() override;  // stops a running scan

    TFileListModel* Model() { return FModel; }
    const TTagCache& Cache() const { return FCache; }
    ITagService& Service() { return *FService; }

    // Folders. A new scan drops the list, the cache and unsaved edits, and
    // stops the previous scan first.
    void FolderSelected(const QString& root);  // the tree's selection: pending edits are dropped too
    void StartScan(const QString& root);       // "Rescan"
    void StopScan();
    bool IsScanning() const { return FScanning; }
    // How long one turn of the event loop may take in found files (see
    // TFileScanner::SetBatchTime); for the scans started from now on.
    void SetScanBatchTime(int milliseconds) { FScanBatchMs = milliseconds; }
    void SetFilterText(const QString& text);

    // Selection and editors. SelectionChanged starts a fresh edit;
    // ViewOfSelection shows the selection again after its records changed.
    TEditorView SelectionChanged(const QStringList& selection);
    TEditorView ViewOfSelection(const QStringList& selection);
    const QString& CurrentFile() const { return FCurrentFile; }
    void EditorChanged() { FTagsChanged = true; }  // only for changes the user made
    bool TagsChanged() const { return FTagsChanged; }
    void DiscardEdits();
    bool LoadCover(const QStringList& selection, const QString& imageFile, QString& error);
    void ClearCover(const QStringList& selection);
    const TCoverEdit& CoverEdit() const { return FCoverEdit; }

    void ApplyEditors(const QStringList& selection, const TEditorValues& values);
    // "Save Tags": applies pending edits to the selection, then writes every modified record.
    TSaveReport Save(const QStringList& selection, const TEditorValues& values);
    TSaveReport SaveModified();
    // Empties the selected records and saves them (which removes their tags).
    TSaveReport RemoveTags(const QStringList& selection);
    // Restores the newest snapshot and saves at once.
    TSaveReport Undo();
    bool CanUndo() const { return !FUndo.IsEmpty(); }
    int UndoCount() const { return FUndo.Count(); }
    // Before every change of cached records.
    void PushUndo(const QStringList& selection);
    // Replaces a cached record (by its FileName) and refreshes its row.
    void StoreRecord(const TAudioTag& tag);

signals:
    void StatusChanged(const QString& text);
    void UndoAvailableChanged(bool available);
    void ScanFinished(int rows);

private:
    void OnFileFound(const QString& fileName);
    void OnScanFinished();
    void ClearFileList();
    void SaveCached(TSaveReport& report);
    bool SaveRecord(TAudioTag& tag, TSaveReport& report);
    void ReportSaved(const TSaveReport& report);

    std::unique_ptr<ITagService> FService;
    TTagCache FCache;
    TFileListModel* FModel;
    TUndoStack FUndo;
    QPointer<TFileScanner> FScanner;
    bool FScanning = false;
    int FScanBatchMs = 0;
    bool FTagsChanged = false;
    TCoverEdit FCoverEdit;
    QString FCurrentFile;
};

}  // namespace corvane
