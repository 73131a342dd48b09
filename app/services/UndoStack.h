// The undo stack: snapshots of the selected records taken before each change,
// at most 30, oldest first. Each snapshot remembers which file it was taken
// from (TAudioTag::Identity), so a file renamed, moved, deleted or replaced
// since then is recognised and never receives another file's old tags.
//
// A snapshot of the sixteen fields is enough to undo an edit of them, since a
// save writes only the fields the user changed. A change of the cover or a
// removal of every tag touches more than the record shows (other pictures,
// totals, frames of no field), so the save that writes such a change keeps the
// file's whole tags as they were (a TTagImage) in the snapshot, and undo puts
// them back exactly.
#pragma once

#include <QList>

#include "app/services/AudioTag.h"
#include "app/services/TagService.h"

namespace corvane {

struct TUndoEntry {
    QString Path;
    TAudioTag Tag;       // the record as it was; the empty record for a file that had none
    TTagImagePtr Image;  // the file's whole tags as they were, when a save took them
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
    const TUndoItem* Top() const { return FItems.isEmpty() ? nullptr : &FItems.last(); }
    void Clear() { FItems.clear(); }

    // Our own save rewrote the file at path: snapshots of the file as it was
    // before now describe the file as it is, so they stay valid.
    void FileRewritten(const QString& path, const TFileIdentity& before, const TFileIdentity& after);
    // The file at from was renamed or moved to to: its snapshots (those of
    // the file as it was, identity before) follow it, with its identity after.
    void FileMoved(const QString& from, const QString& to, const TFileIdentity& before, const TFileIdentity& after);
    // A folder was renamed: the snapshots of the files inside follow it.
    void FolderRenamed(const QString& from, const QString& to);
    // A save took the file's whole tags before writing a cover change or a
    // removal: they belong to the newest snapshot of the file as it was on
    // disk then (a record without pending edits, of that identity).
    void AttachImage(const QString& path, const TFileIdentity& before, const TTagImagePtr& image);

private:
    QList<TUndoItem> FItems;
};

// Whether the file at the entry's path is still the file the snapshot was taken of.
bool SnapshotMatchesDisk(const TUndoEntry& entry);

// The record to store when undoing to a snapshot, with the fields that differ
// from current (the record held now, null when none) marked for writing.
TAudioTag RestoredRecord(const TAudioTag& snapshot, const TAudioTag* current);

}  // namespace corvane
