/*
 * Keeps the undo snapshots tied to the right file as files are rewritten, moved or their folders
 * renamed. A snapshot is matched on its path and its identity together, so another file now at
 * that path is not affected. Undo checks a snapshot against the disk, then builds the record to
 * store from that snapshot and the record held now.
 */
#include "app/services/UndoStack.h"

#include "app/services/FileOperations.h"

namespace corvane {

void TUndoStack::Push(TUndoItem item) {
    // Trims from the front: at 30 items, each push drops the oldest snapshot.
    FItems.append(std::move(item));
    while (FItems.size() > kMaxItems) FItems.removeFirst();
}

TUndoItem TUndoStack::Pop() { return FItems.isEmpty() ? TUndoItem() : FItems.takeLast(); }

void TUndoStack::FileRewritten(const QString& path, const TFileIdentity& before, const TFileIdentity& after) {
    if (!before.Known()) return;
    for (TUndoItem& item : FItems)
        for (TUndoEntry& entry : item.Entries)
            if (entry.Path == path && entry.Tag.Identity == before) entry.Tag.Identity = after;
}

void TUndoStack::FileMoved(const QString& from, const QString& to, const TFileIdentity& before,
                           const TFileIdentity& after) {
    if (!before.Known()) return;
    for (TUndoItem& item : FItems)
        for (TUndoEntry& entry : item.Entries)
            if (entry.Path == from && entry.Tag.Identity == before) {
                entry.Path = to;
                entry.Tag.FileName = to;
                entry.Tag.Identity = after;
            }
}

void TUndoStack::FolderRenamed(const QString& from, const QString& to) {
    for (TUndoItem& item : FItems)
        for (TUndoEntry& entry : item.Entries)
            if (IsInsideFolder(entry.Path, from)) {
                // Example: from "/a" to "/b" turns "/a/x.mp3" into "/b" plus "/x.mp3", keeping
                // everything after the old prefix.
                entry.Path = to + entry.Path.mid(from.size());
                entry.Tag.FileName = entry.Path;
            }
}

void TUndoStack::AttachImage(const QString& path, const TFileIdentity& before, const TTagImagePtr& image) {
    if (!image || !before.Known()) return;
    // Searches newest first and attaches to one entry only. It skips entries that already hold an
    // image, were never loaded or still had pending edits.
    for (auto item = FItems.rbegin(); item != FItems.rend(); ++item)
        for (TUndoEntry& entry : item->Entries)
            if (entry.Path == path && !entry.Image && entry.Tag.Loaded && !entry.Tag.HasPendingEdits() &&
                entry.Tag.Identity == before) {
                entry.Image = image;
                return;
            }
}

bool SnapshotMatchesDisk(const TUndoEntry& entry) {
    return entry.Tag.Identity.Known() && FileIdentityOf(entry.Path) == entry.Tag.Identity;
}

TAudioTag RestoredRecord(const TAudioTag& snapshot, const TAudioTag* current) {
    // Starts from the current record, so fields the snapshot does not restore keep their held
    // values. The flags are cleared here and set again below.
    TAudioTag restored = current != nullptr ? *current : snapshot;
    restored.RemoveAll = false;
    restored.SaveError.clear();
    restored.ChangedFields = 0;
    restored.CoverChanged = false;
    // A snapshot of a file that could not be read knows only what the user had set.
    const bool knowsAll = snapshot.Loaded;
    for (TTagField field : kTagFields) {
        // Example: an unloaded snapshot whose only change was Title restores only Title. A loaded
        // one restores every field that differs from current, or every field when there is no
        // current record.
        if (!knowsAll && (snapshot.ChangedFields & FieldBit(field)) == 0) continue;
        if (current == nullptr || snapshot.Field(field) != current->Field(field)) {
            restored.Field(field) = snapshot.Field(field);
            restored.ChangedFields |= FieldBit(field);
        }
    }
    // A cover the user had loaded and not saved yet comes back as that edit.
    if (snapshot.CoverChanged) {
        restored.CoverData = snapshot.CoverData;
        restored.CoverMime = snapshot.CoverMime;
        restored.CoverChanged = true;
    } else {
        restored.CoverData.clear();
        restored.CoverMime.clear();
    }
    restored.Identity = snapshot.Identity;  // checked against the disk before restoring
    restored.Modified = restored.HasPendingEdits();
    return restored;
}

}  // namespace corvane
