// The tag cache: one record per listed file, keyed by full path. Iterates in
// the order the files were first stored (discovery order), so the list is
// rebuilt in a stable order. The records live in a deque that never moves
// them as it grows, and the index maps paths to them: a folder of 100,000
// files fills it without the pauses of rehashing whole records.
#pragma once

#include <deque>

#include <QStringList>

#include "app/services/AudioTag.h"
#include "app/services/PathMap.h"

namespace corvane {

class TTagCache {
public:
    int Count() const { return static_cast<int>(FPaths.size()); }
    bool Contains(const QString& path) const { return FIndex.count(path) != 0; }
    const TAudioTag* Find(const QString& path) const;
    TAudioTag* Find(const QString& path);
    // Stores the record under the path, replacing any previous one in place.
    void Store(const QString& path, const TAudioTag& tag);
    bool Remove(const QString& path);
    // Moves the record to another path, keeping its place in the order; a
    // record held under the new path goes.
    bool Rename(const QString& from, const QString& to);
    void Clear();
    const QStringList& Paths() const { return FPaths; }

private:
    std::deque<TAudioTag> FRecords;
    std::deque<QString> FKeys;      // the path each record is stored under
    TPathMap<size_t> FIndex;        // path to its record in FRecords
    QStringList FPaths;
};

}  // namespace corvane
