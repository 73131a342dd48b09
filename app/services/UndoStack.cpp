#include "app/services/UndoStack.h"

namespace corvane {

void TUndoStack::Push(TUndoItem item) {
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

bool SnapshotMatchesDisk(const TUndoEntry& entry) {
    return entry.Tag.Identity.Known() && FileIdentityOf(entry.Path) == entry.Tag.Identity;
}

TAudioTag RestoredRecord(const TAudioTag& snapshot, const TAudioTag* current) {
    TAudioTag restored = snapshot;
    if (current != nullptr) {
        if (!snapshot.Loaded && current->Loaded) {
            // The snapshot never knew the file's values: put back only what the
            // user had set, over the values read since.
            restored = *current;
            for (TTagField field : kTagFields)
                if (snapshot.ChangedFields & FieldBit(field)) restored.Field(field) = snapshot.Field(field);
            if (snapshot.CoverChanged) {
                restored.CoverData = snapshot.CoverData;
                restored.CoverMime = snapshot.CoverMime;
            }
            restored.ChangedFields = snapshot.ChangedFields | current->ChangedFields;
            restored.CoverChanged = snapshot.CoverChanged || current->CoverChanged;
        } else {
            restored.ChangedFields |= current->ChangedFields;
            for (TTagField field : kTagFields)
                if (snapshot.Field(field) != current->Field(field)) restored.ChangedFields |= FieldBit(field);
            restored.CoverChanged = snapshot.CoverChanged || current->CoverChanged ||
                                    snapshot.CoverData != current->CoverData || snapshot.CoverMime != current->CoverMime;
        }
    }
    restored.Identity = snapshot.Identity;  // checked against the disk before restoring
    restored.Modified = restored.Loaded || restored.ChangedFields != 0 || restored.CoverChanged;
    return restored;
}

}  // namespace corvane
