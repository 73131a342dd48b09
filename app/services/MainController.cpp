#include "app/services/MainController.h"

#include <exception>

namespace corvane {

QString ErrorReportText(const QList<TErrorItem>& errors) {
    QString text;
    for (const TErrorItem& error : errors) text += error.FileName + u'\t' + error.Message + QStringLiteral("\r\n");
    return text;
}

TMainController::TMainController(std::unique_ptr<ITagService> service, QObject* parent)
    : QObject(parent),
      FService(service ? std::move(service) : std::make_unique<TTagService>()),
      FModel(new TFileListModel(FCache, this)) {}

TMainController::~TMainController() { StopScan(); }

// Scanning

void TMainController::FolderSelected(const QString& root) {
    DiscardEdits();
    StartScan(root);
}

void TMainController::StartScan(const QString& root) {
    if (root.isEmpty()) return;
    ClearFileList();
    StopScan();
    FScanner = new TFileScanner(root, this);
    FScanner->SetBatchTime(FScanBatchMs);
    connect(FScanner, &TFileScanner::FileFound, this, &TMainController::OnFileFound);
    connect(FScanner, &TFileScanner::Finished, this, &TMainController::OnScanFinished);
    FScanning = true;
    FScanner->Start();
}

void TMainController::StopScan() {
    FScanning = false;
    if (!FScanner) return;
    FScanner->disconnect(this);
    FScanner->Cancel();  // joins the worker; nothing more is delivered
    FScanner->deleteLater();
    FScanner = nullptr;
}

void TMainController::OnFileFound(const QString& fileName) {
    const TFileIdentity identity = FileIdentityOf(fileName);
    TAudioTag tag;
    bool loaded = false;
    try {
        loaded = FService->LoadTag(fileName, tag);
    } catch (...) {
        // One bad file never stops the scan.
    }
    if (!loaded) {
        // Listed with its name only; it is never saved from this empty record.
        tag = TAudioTag();
        tag.FileName = fileName;
    }
    tag.Identity = identity;
    FCache.Store(fileName, tag);
    const bool shown = FModel->AddRow(fileName);
    emit StatusChanged((shown ? QStringLiteral("Loaded: ") : QStringLiteral("Scanned: ")) + fileName);
}

void TMainController::OnScanFinished() {
    FScanning = false;
    const int rows = FModel->rowCount();
    emit StatusChanged(QStringLiteral("Loaded %1 files.").arg(rows));
    emit ScanFinished(rows);
}

void TMainController::ClearFileList() {
    FModel->Clear();
    FCache.Clear();
    FCurrentFile.clear();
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
    }
    FCurrentFile = view.CurrentFile;
    return view;
}

void TMainController::DiscardEdits() {
    FTagsChanged = false;
    FCoverEdit = TCoverEdit();
}

bool TMainController::LoadCover(const QStringList& selection, const QString& imageFile, QString& error) {
    TCoverEdit cover;
    if (!ReadCoverFile(imageFile, cover, error)) return false;
    FCoverEdit = cover;
    PushUndo(selection);
    FTagsChanged = true;
    return true;
}

void TMainController::ClearCover(const QStringList& selection) {
    FCoverEdit = TCoverEdit();
    FCoverEdit.Kind = TCoverEdit::Cleared;
    PushUndo(selection);
    FTagsChanged = true;
}

void TMainController::StoreRecord(const TAudioTag& tag) {
    FCache.Store(tag.FileName, tag);
    FModel->UpdateRow(tag.FileName);
}

void TMainController::PushUndo(const QStringList& selection) {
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

void TMainController::ApplyEditors(const QStringList& selection, const TEditorValues& values) {
    if (selection.isEmpty()) return;
    PushUndo(selection);
    for (const QString& path : selection) {
        const TAudioTag* cached = FCache.Find(path);
        if (cached == nullptr) continue;
        TAudioTag tag = *cached;
        if (ApplyEditorValues(tag, values, FCoverEdit)) tag.Modified = true;
        StoreRecord(tag);
    }
    FTagsChanged = false;
}

// Saving

TSaveReport TMainController::Save(const QStringList& selection, const TEditorValues& values) {
    if (FTagsChanged) ApplyEditors(selection, values);
    return SaveModified();
}

bool TMainController::SaveRecord(TAudioTag& tag, TSaveReport& report) {
    const TFileIdentity before = FileIdentityOf(tag.FileName);
    bool saved = false;
    QString error;
    try {
        saved = FService->SaveTag(tag);
        if (!saved) error = FService->GetLastError();
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        error = QStringLiteral("Unexpected error while writing the tags.");
    }
    // The file we knew is still the file we wrote: its snapshots stay valid.
    const TFileIdentity after = FileIdentityOf(tag.FileName);
    if (before.Known() && before == tag.Identity && after != before) FUndo.FileRewritten(tag.FileName, before, after);
    tag.Identity = after;
    if (saved) {
        tag.Modified = false;
        ++report.Saved;
    } else {
        report.Errors.append({tag.FileName, error});
    }
    return saved;
}

void TMainController::ReportSaved(const TSaveReport& report) {
    emit StatusChanged(QStringLiteral("Saved tags to %1 files. Errors: %2").arg(report.Saved).arg(report.Errors.size()));
}

TSaveReport TMainController::SaveModified() {
    TSaveReport report;
    SaveCached(report);
    ReportSaved(report);
    return report;
}

void TMainController::SaveCached(TSaveReport& report) {
    const QStringList paths = FCache.Paths();
    for (const QString& path : paths) {
        const TAudioTag* cached = FCache.Find(path);
        if (cached == nullptr || !cached->Modified) continue;
        TAudioTag tag = *cached;
        SaveRecord(tag, report);
        FCache.Store(path, tag);
    }
}

TSaveReport TMainController::RemoveTags(const QStringList& selection) {
    if (selection.isEmpty()) return {};
    PushUndo(selection);
    for (const QString& path : selection) {
        const TAudioTag* cached = FCache.Find(path);
        if (cached == nullptr) continue;
        TAudioTag tag = *cached;
        for (TTagField field : kTagFields) tag.Field(field).clear();
        tag.CoverData.clear();
        tag.CoverMime.clear();
        tag.ChangedFields = kAllFields;
        tag.CoverChanged = true;
        tag.Modified = true;
        StoreRecord(tag);
    }
    // Pending editor texts belong to the records just cleared; applying them
    // on the way to the save would bring the removed values back.
    DiscardEdits();
    TSaveReport report = SaveModified();
    emit StatusChanged(QStringLiteral("Tags cleared for %1 file(s) (in memory).").arg(selection.size()));
    return report;
}

TSaveReport TMainController::Undo() {
    TSaveReport report;
    if (FUndo.IsEmpty()) return report;
    const TUndoItem item = FUndo.Pop();
    emit UndoAvailableChanged(!FUndo.IsEmpty());
    DiscardEdits();

    QList<TAudioTag> unlisted;  // files of another folder: written directly, not listed
    for (const TUndoEntry& entry : item.Entries) {
        if (!SnapshotMatchesDisk(entry)) {
            report.Errors.append({entry.Path, QStringLiteral("The file was renamed, moved, deleted or changed since; "
                                                             "its earlier tags were not restored.")});
            continue;
        }
        if (const TAudioTag* cached = FCache.Find(entry.Path)) {
            StoreRecord(RestoredRecord(entry.Tag, cached));
            continue;
        }
        TAudioTag onDisk;
        const bool loaded = FService->LoadTag(entry.Path, onDisk);
        unlisted.append(RestoredRecord(entry.Tag, loaded ? &onDisk : nullptr));
    }

    SaveCached(report);
    for (TAudioTag& tag : unlisted)
        if (tag.Modified) SaveRecord(tag, report);
    ReportSaved(report);
    return report;
}

}  // namespace corvane
