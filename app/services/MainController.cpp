/*
 * Runs the file list behind the window. A TFileScanner fills the tag cache and the list model in
 * batches. Edits from the editors, from actions and from auto-tagging are applied to cached
 * records as pending changes, and a TSaveJob writes them, reporting each file through OnFileDone.
 * The changes to a cached record go through StoreRecord, which keeps the Modified flag, the row
 * and the pending count in step. Undo snapshots are pushed before a change and restored by writing
 * the earlier tags back through a save job. Save, SaveAll, RemoveTags and Undo refuse to start
 * while IsSaving() holds.
 */
#include "app/services/MainController.h"

#include <malloc.h>

#include <QEventLoop>

#include "app/services/FileOperations.h"
#include "app/services/NativePath.h"

namespace corvane {

namespace {

// "a.mp3", "a.mp3 and b.mp3", "a.mp3, b.mp3, c.mp3 and 4 more".
QString FileNames(const QStringList& paths) {
    QStringList names;
    for (const QString& path : paths) names.append(DisplayPath(NameOf(path)));
    // No paths give an empty string, and one path gives its name alone.
    if (names.size() <= 1) return names.value(0);
    constexpr int kShown = 3;
    // More than four names are cut to the first three and a count, so six names give "a, b, c and
    // 3 more"; four are all listed as "a, b, c and d".
    if (names.size() > kShown + 1) {
        const int more = static_cast<int>(names.size()) - kShown;
        names = names.mid(0, kShown);
        return names.join(QStringLiteral(", ")) + QStringLiteral(" and %1 more").arg(more);
    }
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

}  // namespace

QString ErrorReportText(const QList<TErrorItem>& errors) {
    QString text;
    // One tab-separated line per error, each ending in CRLF; an empty list gives an empty string.
    for (const TErrorItem& error : errors) text += error.FileName + u'\t' + error.Message + QStringLiteral("\r\n");
    return text;
}

TMainController::TMainController(std::unique_ptr<ITagService> service, QObject* parent)
    : QObject(parent),
      FService(service ? std::move(service) : std::make_unique<TTagService>()),
      FModel(new TFileListModel(FCache, this)) {}

TMainController::~TMainController() {
    // A joinable std::thread must be joined before it is destroyed, or the program terminates.
    StopScan();
    if (FReleaser.joinable()) FReleaser.join();
    if (FJob != nullptr) {
        // Cancelled first, so the delete waits only for the file being written.
        FJob->Cancel();
        delete FJob;  // joins after the file being written
        FJob = nullptr;
    }
}

// Scanning

void TMainController::FolderSelected(const QString& root) {
    // Unapplied editor changes are dropped. The old list, with its pending edits, is released by
    // ClearFileList when StartScan runs.
    DiscardEdits();
    StartScan(root);
}

void TMainController::StartScan(const QString& root) {
    // An empty root is ignored, and the current list and scan stay as they are.
    if (root.isEmpty()) return;
    StopScan();
    ClearFileList();
    FRoot = root;
    // The loader runs on the scanner's loader threads, several at once, and captures only the
    // service pointer; it must not touch the cache or the model.
    const ITagService* service = FService.get();
    auto loader = [service](const QString& path) {
        TAudioTag tag;
        const TFileIdentity identity = FileIdentityOf(path);
        if (!service->LoadTag(path, tag)) {
            // Listed with its name only; only what the user sets is ever written into it.
            tag = TAudioTag();
            tag.FileName = path;
        }
        // The identity is set even when reading fails, so every record carries the one OnFileDone
        // later compares against.
        tag.Identity = identity;
        return tag;
    };
    // Parented to this object, yet StopScan disconnects, cancels and schedules it for deletion
    // itself.
    FScanner = new TFileScanner(root, loader, this);
    FScanner->SetBatchTime(FScanBatchMs);
    connect(FScanner, &TFileScanner::FilesLoaded, this, &TMainController::OnFilesLoaded);
    connect(FScanner, &TFileScanner::Finished, this, &TMainController::OnScanFinished);
    FScanning = true;
    FScanner->Start();
}

void TMainController::StopScan() {
    FScanning = false;
    if (!FScanner) return;
    // Disconnected before Cancel, so no signal the old scanner has already queued reaches
    // OnFilesLoaded or OnScanFinished.
    FScanner->disconnect(this);
    FScanner->Cancel();  // joins the threads; nothing more is delivered
    FScanner->deleteLater();
    FScanner = nullptr;
}

void TMainController::OnFilesLoaded(const QList<TAudioTag>& records) {
    QStringList paths;
    paths.reserve(records.size());
    for (const TAudioTag& record : records) {
        // Each record goes into the cache before its row is added, so every row added has its
        // record.
        FCache.Store(record.FileName, record);
        paths.append(record.FileName);
    }
    // A batch counts as shown when it added rows or its last file already has a row; otherwise the
    // status says "Scanned" instead of "Loaded".
    const bool shown = FModel->AddRows(paths) > 0 || FModel->FindRow(paths.last()) >= 0;
    emit StatusChanged((shown ? QStringLiteral("Loaded: ") : QStringLiteral("Scanned: ")) + DisplayPath(paths.last()));
}

void TMainController::OnScanFinished() {
    FScanning = false;
    const int rows = FModel->rowCount();
    emit StatusChanged(QStringLiteral("Loaded %1 files.").arg(rows));
    emit ScanFinished(rows);
}

void TMainController::ClearFileList() {
    // A large folder's rows and records are many small blocks: they are freed,
    // and the memory handed back to the system, beside the user interface (for
    // 100,000 files that takes a good part of a second).
    struct TOldList {
        TFileListModel::TRows Rows;
        TTagCache Cache;
    };
    // The rows and the cache are moved out together so both are freed on the releaser thread;
    // FCache is then given a fresh empty cache instead of relying on the moved-from one.
    auto old = std::make_unique<TOldList>(TOldList{FModel->TakeRows(), std::move(FCache)});
    FCache = TTagCache();
    // A previous releaser still freeing is waited for, because assigning to a joinable std::thread
    // terminates the program.
    if (FReleaser.joinable()) FReleaser.join();
    FReleaser = std::thread([old = std::move(old)]() mutable {
        // The old list is destroyed here, off the owner's thread, and malloc_trim then hands free
        // heap memory back to the system.
        old.reset();
        ::malloc_trim(0);
    });
    FCurrentFile.clear();
    FShownSelection.clear();
    // A recount over the now-empty cache sets the count to zero, emitting only if it was not zero
    // already.
    UpdatePendingCount();
}

void TMainController::SetFilterText(const QString& text) { FModel->SetFilterText(text); }

// Selection and editors

TEditorView TMainController::SelectionChanged(const QStringList& selection) {
    DiscardEdits();
    return ViewOfSelection(selection);
}

TEditorView TMainController::ViewOfSelection(const QStringList& selection) {
    QList<TAudioTag> records;
    for (const QString& path : selection)
        if (const TAudioTag* tag = FCache.Find(path)) records.append(*tag);
    TEditorView view = ViewOfRecords(records);
    if (selection.size() > 1) {
        // Several files: no cover and no current file, even if only one has a record.
        view.Kind = TSelectionKind::Multiple;
        view.CoverData.clear();
        view.CoverMime.clear();
        view.CurrentFile.clear();
    } else if (view.Kind == TSelectionKind::Single) {
        // For a single file the cover comes from CoverOf: an edited cover from the cache,
        // otherwise the one read from disk.
        view.CoverData = CoverOf(view.CurrentFile);
    }
    FCurrentFile = view.CurrentFile;
    FShownSelection = selection;
    // The shown texts are the baseline that CheckEditors passes to CheckEditorValues along with
    // the edited values.
    for (int i = 0; i < kTagFieldCount; ++i) FShownValues[i] = view.Fields[i].Text;
    return view;
}

TEditorView TMainController::ListChanged(const QStringList& selection, const TEditorValues& values) {
    // Edits are kept only when there are unapplied changes and the selection really changed. They
    // apply to the previously shown files still in the cache, so files dropped by a new scan are
    // left out.
    if ((FTagsChanged || FCoverEdit.Kind != TCoverEdit::Unchanged) && selection != FShownSelection) {
        QStringList gone;
        for (const QString& path : FShownSelection)
            if (FCache.Contains(path)) gone.append(path);
        std::optional<TFieldProblem> problem;
        // With no such files ApplyEditors is not called and no message is given; a refused check
        // reports its problem instead.
        if (!gone.isEmpty() && ApplyEditors(gone, values, &problem)) {
            emit StatusChanged(QStringLiteral("Your edits of %1 are kept as unsaved edits.").arg(FileNames(gone)));
        } else if (problem) {
            emit StatusChanged(QStringLiteral("Your edits of %1 were not kept: %2").arg(FileNames(gone), problem->Message));
        }
    }
    // SelectionChanged then discards the editor state, whether the edits were kept or not.
    return SelectionChanged(selection);
}

void TMainController::DiscardEdits() {
    FTagsChanged = false;
    FCoverEdit = TCoverEdit();
}

QByteArray TMainController::CoverOf(const QString& path) const {
    const TAudioTag* tag = FCache.Find(path);
    // A cover edited in memory wins over the file; otherwise it is read from disk, and the MIME
    // type read with it is not used.
    if (tag != nullptr && tag->CoverChanged) return tag->CoverData;
    QByteArray data;
    QString mime;
    FService->LoadCover(path, data, mime);
    return data;
}

bool TMainController::LoadCover(const QStringList& selection, const QString& imageFile, QString& error) {
    TCoverEdit cover;
    // When the image file cannot be read nothing changes and error holds the reason.
    if (!ReadCoverFile(imageFile, cover, error)) return false;
    FCoverEdit = cover;
    // The snapshot holds the records before the cover is applied; the cover reaches the records
    // only when ApplyEditors runs ApplyToRecords.
    PushUndo(selection);
    FTagsChanged = true;
    return true;
}

void TMainController::ClearCover(const QStringList& selection) {
    // Reset first so no image data of an earlier loaded cover is carried in the Cleared edit.
    FCoverEdit = TCoverEdit();
    FCoverEdit.Kind = TCoverEdit::Cleared;
    PushUndo(selection);
    FTagsChanged = true;
}

void TMainController::StoreRecord(const TAudioTag& tag) {
    const TAudioTag* old = FCache.Find(tag.FileName);
    const bool wasPending = old != nullptr && old->HasPendingEdits();
    TAudioTag stored = tag;
    // Modified is derived from the record itself, so callers do not set it.
    stored.Modified = stored.HasPendingEdits();
    FCache.Store(stored.FileName, stored);
    FModel->UpdateRow(stored.FileName);
    // The count moves by one only when this record flips between pending and clean; a second edit
    // of a file that is already pending leaves it unchanged.
    if (wasPending != stored.Modified) {
        FPendingCount += stored.Modified ? 1 : -1;
        emit PendingCountChanged(FPendingCount);
    }
}

int TMainController::PendingCount() const { return FPendingCount; }

void TMainController::UpdatePendingCount() {
    int count = 0;
    // A full recount over the cache, for changes that touch many records at once.
    for (const QString& path : FCache.Paths())
        if (FCache.Find(path)->HasPendingEdits()) ++count;
    if (count == FPendingCount) return;
    FPendingCount = count;
    emit PendingCountChanged(count);
}

void TMainController::PushUndo(const QStringList& selection) {
    // An empty selection pushes nothing and leaves the undo availability as it is.
    if (selection.isEmpty()) return;
    TUndoItem item;
    for (const QString& path : selection) {
        TUndoEntry entry;
        entry.Path = path;
        if (const TAudioTag* tag = FCache.Find(path)) entry.Tag = *tag;
        else entry.Tag.FileName = path;  // unknown file: never restored
        item.Entries.append(entry);
    }
    FUndo.Push(std::move(item));
    emit UndoAvailableChanged(true);
}

std::optional<TFieldProblem> TMainController::CheckEditors(const TEditorValues& values) const {
    return CheckEditorValues(values, FShownValues);
}

bool TMainController::ApplyEditors(const QStringList& selection, const TEditorValues& values,
                                   std::optional<TFieldProblem>* problem) {
    if (selection.isEmpty()) return true;
    // A refused check changes nothing: no undo item, no record, and the editor state stays so the
    // user can correct the value.
    if (const std::optional<TFieldProblem> refused = CheckEditors(values)) {
        if (problem) *problem = refused;
        return false;
    }
    // Pushed before the records change, so the item holds their earlier state.
    PushUndo(selection);
    ApplyToRecords(selection, values);
    FTagsChanged = false;
    FCoverEdit = TCoverEdit();
    return true;
}

void TMainController::ApplyToRecords(const QStringList& paths, const TEditorValues& values) {
    for (const QString& path : paths) {
        const TAudioTag* cached = FCache.Find(path);
        // Paths no longer in the cache are skipped.
        if (cached == nullptr) continue;
        TAudioTag tag = *cached;
        ApplyEditorValues(tag, values, FCoverEdit);
        StoreRecord(tag);
    }
    // What the editors show is now what the records hold.
    FShownValues = values;
}

// Saving

bool TMainController::ApplyTypedEdits(const QStringList& selection, const TEditorValues& values,
                                      std::optional<TFieldProblem>* problem) {
    // With nothing typed and no cover edit this succeeds without pushing an undo item.
    if (!FTagsChanged && FCoverEdit.Kind == TCoverEdit::Unchanged) return true;
    return ApplyEditors(selection, values, problem);
}

bool TMainController::ApplyActions(const QStringList& selection, const TEditorValues& values,
                                   const QList<TTagAction>& actions, std::optional<TFieldProblem>* problem) {
    if (selection.isEmpty()) return true;
    if (!ApplyTypedEdits(selection, values, problem)) return false;
    QList<TAudioTag> results;
    for (const QString& path : selection) {
        const TAudioTag* cached = FCache.Find(path);
        if (cached == nullptr) continue;
        TAudioTag tag = *cached;
        ApplyActionsAsEdits(tag, actions);
        // Each action field whose value changed must pass NumericProblem; one bad result refuses
        // the whole selection before any record is stored, with a message like "a.mp3 would become
        // "x". " followed by the reason.
        for (TTagField field : ActionFields()) {
            if (tag.Field(field) == cached->Field(field)) continue;
            if (const QString refused = NumericProblem(field, tag.Field(field)); !refused.isEmpty()) {
                if (problem)
                    *problem = TFieldProblem{field, QStringLiteral("%1 would become \"%2\". %3")
                                                        .arg(DisplayPath(NameOf(path)), tag.Field(field), refused)};
                return false;
            }
        }
        results.append(tag);
    }
    // One undo item for the whole selection, pushed only after every result has passed the check.
    PushUndo(selection);
    for (const TAudioTag& tag : results) StoreRecord(tag);
    return true;
}

bool TMainController::ApplyAutoTag(const QString& path, const TMBReleaseCandidate& pick, const QString& albumArtist,
                                   const QString& year) {
    const TAudioTag* cached = FCache.Find(path);
    if (cached == nullptr) return false;
    TAudioTag tag = *cached;
    // When ApplyCandidate returns false the cached record stays as it was.
    if (!ApplyCandidate(tag, pick, albumArtist, year)) return false;
    StoreRecord(tag);
    return true;
}

bool TMainController::Save(const QStringList& selection, const TEditorValues& values,
                           std::optional<TFieldProblem>* problem) {
    // Typed edits are applied first so the save writes what the editors show; a refused edit stops
    // the save.
    if (IsSaving() || !ApplyTypedEdits(selection, values, problem)) return false;
    return SaveFiles(selection);
}

bool TMainController::SaveAll(const QStringList& selection, const TEditorValues& values,
                              std::optional<TFieldProblem>* problem) {
    if (IsSaving() || !ApplyTypedEdits(selection, values, problem)) return false;
    // Every cached file with pending edits is saved, not only the selection.
    return SaveFiles(FCache.Paths());
}

TSaveTask TMainController::TaskFor(const TAudioTag& tag) const {
    TSaveTask task;
    task.Record = tag;
    task.KeepImage = tag.CoverChanged || tag.RemoveAll;
    return task;
}

bool TMainController::SaveFiles(const QStringList& paths) {
    if (IsSaving()) return false;
    QList<TSaveTask> tasks;
    for (const QString& path : paths) {
        const TAudioTag* cached = FCache.Find(path);
        // Only records with pending edits become tasks; with none, StartJob finishes at once.
        if (cached != nullptr && cached->HasPendingEdits()) tasks.append(TaskFor(*cached));
    }
    return StartJob(std::move(tasks), TJobKind::Save);
}

bool TMainController::RemoveTags(const QStringList& selection) {
    if (selection.isEmpty() || IsSaving()) return false;
    PushUndo(selection);
    // Pending editor texts belong to the records being cleared; applying them
    // on the way to the save would bring the removed values back.
    DiscardEdits();
    // The records as they were before clearing are kept, so a failed removal can put them back in
    // OnFileDone.
    FRemovalsBefore.clear();
    QList<TSaveTask> tasks;
    for (const QString& path : selection) {
        const TAudioTag* cached = FCache.Find(path);
        if (cached == nullptr) continue;
        FRemovalsBefore.append(*cached);
        TAudioTag tag = *cached;
        tag.RemoveAll = true;
        // Stored before the job starts, so the list shows the file as cleared while it is written.
        StoreRecord(tag);
        tasks.append(TaskFor(tag));
    }
    return StartJob(std::move(tasks), TJobKind::RemoveTags);
}

bool TMainController::StartJob(QList<TSaveTask> tasks, TJobKind kind, QList<TErrorItem> refused) {
    FJobKind = kind;
    FJobReport = TSaveReport();
    FJobReport.Errors = std::move(refused);
    // An empty task list finishes through OnJobFinished at once, so SaveFinished is still emitted
    // and refused entries, such as those from Undo, still reach the report.
    if (tasks.isEmpty()) {
        OnJobFinished(false);
        return true;
    }
    FJob = new TSaveJob(*FService, std::move(tasks), this);
    connect(FJob, &TSaveJob::FileDone, this, &TMainController::OnFileDone);
    connect(FJob, &TSaveJob::Finished, this, &TMainController::OnJobFinished);
    emit SaveStarted(FJob->Total());
    FJob->Start();
    return true;
}

void TMainController::CancelSave() {
    if (FJob != nullptr) FJob->Cancel();
}

void TMainController::WaitForSave() {
    // Returns at once when no job exists; otherwise a local event loop runs until SaveFinished, so
    // the job's signals are still handled while waiting.
    if (FJob == nullptr) return;
    QEventLoop loop;
    connect(this, &TMainController::SaveFinished, &loop, &QEventLoop::quit);
    loop.exec();
}

void TMainController::OnFileDone(const TSaveOutcome& outcome, int done, int total) {
    const QString& path = outcome.Task.Record.FileName;
    const TAudioTag* cached = FCache.Find(path);
    if (outcome.Result.Ok) {
        // The file we knew is still the file we wrote: its snapshots stay valid.
        if (outcome.Before.Known() && outcome.Before == outcome.Task.Record.Identity) {
            FUndo.AttachImage(path, outcome.Before, outcome.Result.Before);
            if (outcome.After != outcome.Before) FUndo.FileRewritten(path, outcome.Before, outcome.After);
        }
        if (cached != nullptr) {
            TAudioTag record = outcome.Result.Record;
            record.FileName = path;
            // Type, duration and identity are not taken from the save result: the first two come
            // from the cached record and the identity is the one after writing.
            record.FileType = cached->FileType;
            record.DurationSec = cached->DurationSec;
            record.Identity = outcome.After;
            StoreRecord(record);
        }
        ++FJobReport.Saved;
        FJobReport.Written.append(path);
    } else {
        // The failure goes into the report and the record is stored with the error; after a failed
        // save it keeps its pending edits.
        FJobReport.Errors.append({path, outcome.Result.Error});
        if (cached != nullptr) {
            TAudioTag record = *cached;
            // A failed removal restores the record kept by RemoveTags and clears RemoveAll.
            if (FJobKind == TJobKind::RemoveTags) {
                // The file keeps its tags, and the list shows them as they are.
                for (const TAudioTag& before : FRemovalsBefore)
                    if (before.FileName == path) record = before;
                record.RemoveAll = false;
            }
            record.SaveError = outcome.Result.Error;
            StoreRecord(record);
        }
    }
    emit SaveProgress(done, total);
}

void TMainController::OnJobFinished(bool cancelled) {
    if (FJob != nullptr) {
        FJob->deleteLater();
        FJob = nullptr;
    }
    // The report is copied and the members reset before the signals go out, so a slot that starts
    // another job begins from an empty report.
    TSaveReport report = FJobReport;
    report.Cancelled = cancelled;
    FJobReport = TSaveReport();
    FRemovalsBefore.clear();
    const int errors = static_cast<int>(report.Errors.size());
    QString status;
    switch (FJobKind) {
    case TJobKind::Save:
        status = QStringLiteral("Saved tags to %1 files. Errors: %2").arg(report.Saved).arg(errors);
        break;
    case TJobKind::RemoveTags:
        status = errors == 0 ? QStringLiteral("Tags cleared for %1 file(s) (in memory).").arg(report.Saved)
                             : QStringLiteral("Tags cleared for %1 file(s). Errors: %2").arg(report.Saved).arg(errors);
        break;
    case TJobKind::Undo:
        status = report.Written.isEmpty() ? QStringLiteral("Undo restored no file.")
                                          : QStringLiteral("Undo restored the tags of %1.").arg(FileNames(report.Written));
        if (errors > 0) status += QStringLiteral(" Errors: %1").arg(errors);
        break;
    }
    if (cancelled) status += QStringLiteral(" Cancelled: the other files were not written.");
    emit StatusChanged(status);
    emit SaveFinished(report);
}

// Undo

QStringList TMainController::UnlistedFilesOfUndo() const {
    QStringList unlisted;
    // Only the top undo item is checked, since that is the one Undo pops next.
    if (const TUndoItem* item = FUndo.Top())
        for (const TUndoEntry& entry : item->Entries)
            if (!FCache.Contains(entry.Path)) unlisted.append(entry.Path);
    return unlisted;
}

bool TMainController::Undo(bool writeUnlisted) {
    if (FUndo.IsEmpty() || IsSaving()) return false;
    // The item is popped before any check, so refused entries are not kept for another try.
    const TUndoItem item = FUndo.Pop();
    emit UndoAvailableChanged(!FUndo.IsEmpty());
    DiscardEdits();

    QList<TSaveTask> tasks;
    QList<TErrorItem> refused;
    for (const TUndoEntry& entry : item.Entries) {
        const TAudioTag* cached = FCache.Find(entry.Path);
        // Unlisted files are written only when the caller allows it; otherwise they are reported
        // as refused.
        if (cached == nullptr && !writeUnlisted) {
            refused.append({entry.Path, QStringLiteral("The file is not in the listed folder; it was left as it is.")});
            continue;
        }
        if (!SnapshotMatchesDisk(entry)) {
            refused.append({entry.Path, QStringLiteral("The file was renamed, moved, deleted or changed since; "
                                                       "its earlier tags were not restored.")});
            continue;
        }
        TSaveTask task;
        // An entry with an attached image is written back as that image with its tag, without
        // merging it into the current record.
        if (entry.Image) {
            task.Record = entry.Tag;
            task.Image = entry.Image;
            tasks.append(task);
            continue;
        }
        TAudioTag onDisk;
        const TAudioTag* current = cached;
        // For an unlisted file the current tags are read from disk; if that fails, RestoredRecord
        // is given a null record.
        if (current == nullptr && FService->LoadTag(entry.Path, onDisk)) current = &onDisk;
        TAudioTag restored = RestoredRecord(entry.Tag, current);
        // Only listed files update the cache; an unlisted file is written without joining the
        // list.
        if (cached != nullptr) StoreRecord(restored);
        // A restored record with nothing pending needs no write.
        if (!restored.HasPendingEdits()) continue;
        task.Record = restored;
        tasks.append(task);
    }
    // Refused entries go into the report even when no task remains.
    return StartJob(std::move(tasks), TJobKind::Undo, std::move(refused));
}

}  // namespace corvane
