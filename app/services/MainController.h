// The main window's logic without its widgets: the folder scan filling the tag
// cache and the file list, the editors' view of a selection, applying edits,
// cover changes, saving with an error report, removing tags and undo. The
// window forwards its events here and shows what comes back.
//
// Saves run on a worker thread (TSaveJob): Save, SaveAll, RemoveTags and Undo
// start one and return; SaveProgress reports each file and SaveFinished the
// whole outcome. One save runs at a time; while it runs (IsSaving) the window
// offers no other change of records.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include <QObject>
#include <QPointer>
#include <QStringList>

#include "app/services/FileListModel.h"
#include "app/services/AutoTagService.h"
#include "app/services/FileScanner.h"
#include "app/services/SaveJob.h"
#include "app/services/TagActions.h"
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
    bool Cancelled = false;
    QStringList Written;       // the files written, in order
};

// The error dialog's "Copy" text: file, tab, message and CR LF per row.
QString ErrorReportText(const QList<TErrorItem>& errors);

class TMainController : public QObject {
    Q_OBJECT

public:
    // Without a service the controller uses its own TTagService.
    explicit TMainController(std::unique_ptr<ITagService> service = nullptr, QObject* parent = nullptr);
    ~TMainController() override;  // stops a running scan and waits for a running save

    TFileListModel* Model() { return FModel; }
    const TTagCache& Cache() const { return FCache; }
    ITagService& Service() { return *FService; }

    // Folders. A new scan drops the list, the cache and unsaved edits (the
    // window asks first, see HasUnsavedEdits), and stops the previous scan.
    void FolderSelected(const QString& root);  // the tree's selection: pending editor text is dropped too
    void StartScan(const QString& root);       // "Rescan"
    const QString& Root() const { return FRoot; }  // the folder listed
    void StopScan();
    bool IsScanning() const { return FScanning; }
    // How long one turn of the event loop may take in handed-over records (see
    // TFileScanner::SetBatchTime); for the scans started from now on.
    void SetScanBatchTime(int milliseconds) { FScanBatchMs = milliseconds; }
    void SetFilterText(const QString& text);

    // Selection and editors. SelectionChanged starts a fresh edit;
    // ViewOfSelection shows the selection again after its records changed.
    TEditorView SelectionChanged(const QStringList& selection);
    TEditorView ViewOfSelection(const QStringList& selection);
    // The list changed under the selection (filter, rescan): text typed for
    // files no longer selected is kept as their unsaved edits (when valid),
    // then the editors show what is selected now.
    TEditorView ListChanged(const QStringList& selection, const TEditorValues& values);
    const QStringList& ShownSelection() const { return FShownSelection; }
    const QString& CurrentFile() const { return FCurrentFile; }
    void EditorChanged() { FTagsChanged = true; }  // only for changes the user made
    bool TagsChanged() const { return FTagsChanged; }
    void DiscardEdits();
    bool LoadCover(const QStringList& selection, const QString& imageFile, QString& error);
    void ClearCover(const QStringList& selection);
    const TCoverEdit& CoverEdit() const { return FCoverEdit; }
    // The picture the editors show for one file: a cover loaded and not saved
    // yet, else the file's own front cover read now (the cache holds none).
    QByteArray CoverOf(const QString& path) const;

    // The first value the user changed that a tag cannot hold, if any.
    std::optional<TFieldProblem> CheckEditors(const TEditorValues& values) const;
    // Applies the editors to the selection as unsaved edits; false (and
    // nothing applied) when a value is refused.
    bool ApplyEditors(const QStringList& selection, const TEditorValues& values,
                      std::optional<TFieldProblem>* problem = nullptr);

    // "Save Tags": applies typed edits to the selection, then saves the
    // selection's unsaved edits (not other files' older ones). False when a
    // value was refused or a save is running; nothing is started then.
    bool Save(const QStringList& selection, const TEditorValues& values,
              std::optional<TFieldProblem>* problem = nullptr);
    // Every unsaved edit of the list (closing the window, leaving the folder).
    bool SaveAll(const QStringList& selection, const TEditorValues& values,
                 std::optional<TFieldProblem>* problem = nullptr);
    // Saves the records' edits of these files; false when none had any.
    bool SaveFiles(const QStringList& paths);
    // Removes every tag of the selected files (and saves).
    bool RemoveTags(const QStringList& selection);
    bool IsSaving() const { return FJob != nullptr; }
    void CancelSave();
    // Waits for a running save to finish (its outcomes are applied).
    void WaitForSave();

    // Files with unsaved edits (pending or failed), and whether anything would
    // be lost by leaving the list: those, or text typed in the editors.
    int PendingCount() const;
    bool HasUnsavedEdits() const { return FTagsChanged || PendingCount() > 0; }

    // Applies text typed in the editors (or a cover change) to the selection,
    // when there is any, before another change builds on it. False when a
    // value is refused.
    bool ApplyTypedEdits(const QStringList& selection, const TEditorValues& values,
                         std::optional<TFieldProblem>* problem = nullptr);
    // Quick actions on the selection: typed edits first, then one undo
    // snapshot and the actions' results as unsaved edits. Every file's result
    // is checked first: false, and nothing changed, when an action would make
    // a number that a tag cannot hold.
    bool ApplyActions(const QStringList& selection, const TEditorValues& values, const QList<TTagAction>& actions,
                      std::optional<TFieldProblem>* problem = nullptr);
    // A candidate picked from the online database, as unsaved edits of the file.
    bool ApplyAutoTag(const QString& path, const TMBReleaseCandidate& pick, const QString& albumArtist,
                      const QString& year);

    // File operations on listed files. The cache, the rows, the editors'
    // file and the undo snapshots follow each file to its new name (undo
    // never writes into another file at the old name); a failure is told
    // through onError, one message per file. Each returns how many files it
    // renamed, copied, moved or deleted, and says so in the status bar.
    using TErrorSink = std::function<void(const QString& message)>;
    // A name typed for one file (without an extension it keeps its own).
    // False with the reason when it was not renamed; true also when the name
    // is the file's own (nothing to do).
    bool RenameFile(const QString& path, const QString& typedName, QString* error);
    int RenameByPattern(const QStringList& selection, const QString& pattern);
    int CopyFiles(const QStringList& selection, const QString& folder, const TErrorSink& onError);
    int MoveFiles(const QStringList& selection, const QString& folder, const TErrorSink& onError);
    int DeleteFiles(const QStringList& selection, const TErrorSink& onError);
    // The selected files with unsaved edits that a move into folder takes out of the list.
    QStringList PendingFilesLeavingTheList(const QStringList& selection, const QString& folder) const;
    // A folder was renamed: undo snapshots of the files inside follow it.
    void FolderRenamed(const QString& from, const QString& to);

    // Restores the newest snapshot and saves at once. Files the list no
    // longer shows are written only when allowed (the window asks first).
    QStringList UnlistedFilesOfUndo() const;
    bool Undo(bool writeUnlisted = true);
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
    void PendingCountChanged(int count);
    void SaveStarted(int total);
    void SaveProgress(int done, int total);
    void SaveFinished(const corvane::TSaveReport& report);

private:
    enum class TJobKind { Save, RemoveTags, Undo };

    void OnFilesLoaded(const QList<TAudioTag>& records);
    void OnScanFinished();
    void ClearFileList();
    bool StartJob(QList<TSaveTask> tasks, TJobKind kind, QList<TErrorItem> refused = {});
    void OnFileDone(const TSaveOutcome& outcome, int done, int total);
    void OnJobFinished(bool cancelled);
    TSaveTask TaskFor(const TAudioTag& tag) const;
    void ApplyToRecords(const QStringList& paths, const TEditorValues& values);
    void UpdatePendingCount();
    // Bookkeeping after a file operation on disk.
    void FileMoved(const QString& from, const QString& to, const TFileIdentity& before);
    void ForgetFile(const QString& path);

    std::unique_ptr<ITagService> FService;
    TTagCache FCache;
    TFileListModel* FModel;
    TUndoStack FUndo;
    QPointer<TFileScanner> FScanner;
    QString FRoot;
    bool FScanning = false;
    int FScanBatchMs = 0;
    bool FTagsChanged = false;
    TCoverEdit FCoverEdit;
    QString FCurrentFile;
    QStringList FShownSelection;
    TEditorValues FShownValues;  // what the editors showed, to tell typed values from shown ones
    TSaveJob* FJob = nullptr;
    TJobKind FJobKind = TJobKind::Save;
    TSaveReport FJobReport;
    QList<TAudioTag> FRemovalsBefore;  // RemoveTags: the records as they were, for a failed removal
    int FPendingCount = 0;
    std::thread FReleaser;  // frees the records of the folder listed before
};

}  // namespace corvane
