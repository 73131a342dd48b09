// TMainController: renaming, copying, moving and deleting listed files.
#include "app/services/MainController.h"

#include "app/services/FileCopy.h"
#include "app/services/FileNaming.h"
#include "app/services/FileOperations.h"
#include "app/services/NativePath.h"

namespace corvane {

namespace {

// The extension with its dot ("" when the name has none, or only a leading dot).
QString ExtensionOf(const QString& name) {
    // Only a dot after the first character starts an extension: "a.b.mp3" gives ".mp3", while
    // ".hidden" and "notes" give an empty string.
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.mid(dot) : QString();
}

// A folder as shown in the status bar, with its trailing separator.
QString FolderText(const QString& folder) {
    // Adds a "/" only when the folder lacks one, so "/music" and "/music/" both show as "/music/".
    return DisplayPath(folder.endsWith(u'/') ? folder : folder + u'/');
}

}  // namespace

// Callers read before from the source path ahead of the disk operation; the identity after is read
// here from the new path. The undo stack gets both so its snapshots follow the file. Rename on the
// cache is true only for a cached file, and only then is its row renamed.
void TMainController::FileMoved(const QString& from, const QString& to, const TFileIdentity& before) {
    const TFileIdentity after = FileIdentityOf(to);
    FUndo.FileMoved(from, to, before, after);
    if (FCache.Rename(from, to)) {
        TAudioTag* tag = FCache.Find(to);
        // The record still describes this very file (a move across disks gives it a new identity).
        if (tag->Identity == before) tag->Identity = after;
        FModel->RenameRow(from, to);
    }
    for (QString& shown : FShownSelection)
        if (shown == from) shown = to;
    if (FCurrentFile == from) FCurrentFile = to;
}

// Drops a file that was deleted or moved out of the listed folder. The pending count is refreshed
// last because the removed record may have held unsaved edits.
void TMainController::ForgetFile(const QString& path) {
    if (FShownSelection.contains(path)) {
        // Text typed for a file that is gone has nowhere to go.
        DiscardEdits();
        FShownSelection.removeAll(path);
    }
    if (FCurrentFile == path) FCurrentFile.clear();
    FCache.Remove(path);
    FModel->RemoveRow(path);
    UpdatePendingCount();
}

bool TMainController::RenameFile(const QString& path, const QString& typedName, QString* error) {
    const QString original = NameOf(path);
    QString name = NameFromAnswer(original, typedName);
    if (const QString problem = TypedNameProblem(name); !problem.isEmpty()) {
        if (error) *error = problem;
        return false;
    }
    // A typed name without an extension keeps the file's own, so "Live" for "track.flac" becomes
    // "Live.flac".
    if (ExtensionOf(name).isEmpty()) name += ExtensionOf(original);
    const QString target = JoinPath(FolderOf(path), name);
    // With the same name nothing is renamed and no status is shown, yet the call counts as done.
    if (target == path) return true;
    const TFileIdentity before = FileIdentityOf(path);
    if (!RenameEntry(path, target, error)) return false;
    FileMoved(path, target, before);
    emit StatusChanged(QStringLiteral("Renamed: ") + DisplayPath(target));
    return true;
}

// Each target is the expanded pattern plus the file's own extension, in the file's own folder. A
// file is skipped without a message when it is not cached, the pattern expands to nothing, the
// name is unchanged or taken, or the rename fails.
int TMainController::RenameByPattern(const QStringList& selection, const QString& pattern) {
    int renamed = 0;
    int position = 0;
    for (const QString& path : selection) {
        ++position;  // every selected file counts, also one that is skipped
        const TAudioTag* tag = FCache.Find(path);
        if (tag == nullptr) continue;
        const QString name = ExpandRenamePattern(pattern, *tag, position);
        if (name.isEmpty()) continue;
        const QString target = JoinPath(FolderOf(path), name + ExtensionOf(NameOf(path)));
        if (target == path || PathExists(target)) continue;
        const TFileIdentity before = FileIdentityOf(path);
        if (!RenameEntry(path, target, nullptr)) continue;
        FileMoved(path, target, before);
        ++renamed;
    }
    emit StatusChanged(QStringLiteral("Renamed %1 file(s).").arg(renamed));
    return renamed;
}

// Only a target that already has a cached record is reloaded through the tag service, with a fresh
// identity, so its row shows the copied tags. When loading fails, the stored record holds just the
// file name and identity.
int TMainController::CopyFiles(const QStringList& selection, const QString& folder, const TErrorSink& onError) {
    int copied = 0;
    for (const QString& path : selection) {
        const QString target = JoinPath(folder, NameOf(path));
        QString error;
        if (!CopyFileReplacing(path, target, &error)) {
            onError(QStringLiteral("Failed to copy \"%1\": %2").arg(DisplayPath(path), error));
            continue;
        }
        ++copied;
        // A listed file that was replaced is shown as it now is.
        if (FCache.Contains(target)) {
            TAudioTag tag;
            if (!FService->LoadTag(target, tag)) tag.FileName = target;
            tag.Identity = FileIdentityOf(target);
            StoreRecord(tag);
        }
    }
    emit StatusChanged(QStringLiteral("Copied %1 file(s) to %2").arg(copied).arg(FolderText(folder)));
    return copied;
}

QStringList TMainController::PendingFilesLeavingTheList(const QStringList& selection, const QString& folder) const {
    QStringList leaving;
    for (const QString& path : selection) {
        const TAudioTag* tag = FCache.Find(path);
        // Uses the path each file would have after the move; files without a record or without
        // pending edits are never returned.
        if (tag != nullptr && tag->HasPendingEdits() && !IsInsideFolder(JoinPath(folder, NameOf(path)), FRoot))
            leaving.append(path);
    }
    return leaving;
}

// FileMoved runs first even for a file leaving the list, so undo snapshots reach the target before
// ForgetFile drops the record under its new name.
int TMainController::MoveFiles(const QStringList& selection, const QString& folder, const TErrorSink& onError) {
    int moved = 0;
    for (const QString& path : selection) {
        const QString target = JoinPath(folder, NameOf(path));
        const TFileIdentity before = FileIdentityOf(path);
        QString error;
        if (!MoveFile(path, target, &error)) {
            onError(QStringLiteral("Failed to move \"%1\": %2").arg(DisplayPath(path), error));
            continue;
        }
        ++moved;
        FileMoved(path, target, before);
        // The list shows the listed folder: a file moved out of it leaves the list.
        if (!IsInsideFolder(target, FRoot)) ForgetFile(target);
    }
    emit StatusChanged(QStringLiteral("Moved %1 file(s) to %2").arg(moved).arg(FolderText(folder)));
    return moved;
}

int TMainController::DeleteFiles(const QStringList& selection, const TErrorSink& onError) {
    int deleted = 0;
    for (const QString& path : selection) {
        QString error;
        if (!DeleteFile(path, &error)) {
            onError(QStringLiteral("Failed to delete \"%1\": %2").arg(DisplayPath(path), error));
            continue;
        }
        ++deleted;
        // Only a file the system deleted is forgotten; a failed one stays listed with its record
        // and edits.
        ForgetFile(path);
    }
    emit StatusChanged(QStringLiteral("Deleted %1 file(s).").arg(deleted));
    return deleted;
}

// Only the undo stack is told; cached records and rows stay as they are.
void TMainController::FolderRenamed(const QString& from, const QString& to) { FUndo.FolderRenamed(from, to); }

}  // namespace corvane
