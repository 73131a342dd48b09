// The undo stack: snapshots of the selected records taken before each change,
// at most 30, oldest first. Each snapshot remembers which file it was taken
// from (TAudioTag::Identity), so a file renamed, moved, deleted or replaced
// since then is recognised and never receives another file's old tags.
#pragma once

#include <QList>

#include "app/services/AudioTag.h"

namespace corvane {

struct TUndoEntry {
    QString Path;
    TAudioTag Tag;  // the record as it was; the empty record for a file that had none
};

struct TUndoItem {
    QList<TUndoEntry> Entries;  // the selection in list order
};

class TUndoStack {
public:
    static constexpr int kMaxItems = 30;

    bool IsEmpty() const { return FItems.isEmpty(); }
    int Count() const { return static_cast<int>(FItems.size()); }
    // Appends; the oldest snapshots fall out beyond kMaxItems.
    void Push(TUndoItem item);
    // Removes and returns the newest snapshot; an empty one when there is none.
    TUndoItem Pop();
    void Clear() { FItems.clear(); }

    // Our own save rewrote the file at path: snapshots of the file as it was
    // before now describe the file as it is, so they stay valid.
    void FileRewritten(const QString& path, const TFileIdentity& before, const TFileIdentity& after);

private:
    QList<TUndoItem> FItems;
};

// Whether the file at the entry's path is still the file the snapshot was taken of.
bool SnapshotMatchesDisk(const TUndoEntry& entry);

// The record to store when undoing to a snapshot. current is the record held
// now (null when none): what changed since the snapshot is marked for writing.
TAudioTag RestoredRecord(const TAudioTag& snapshot, const TAudioTag* current);

}  // namespace corvane
