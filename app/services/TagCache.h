// The tag cache: one record per listed file, keyed by full path. Iterates in
// the order the files were first stored (discovery order), so the list is
// rebuilt in a stable order.
#pragma once

#include <QHash>
#include <QStringList>

#include "app/services/AudioTag.h"

namespace corvane {

class TTagCache {
public:
    int Count() const { return static_cast<int>(FPaths.size()); }
    bool Contains(const QString& path) const { return FRecords.contains(path); }
    const TAudioTag* Find(const QString& path) const;
    TAudioTag* Find(const QString& path);
    // Stores the record under the path, replacing any previous one in place.
    void Store(const QString& path, const TAudioTag& tag);
    bool Remove(const QString& path);
    void Clear();
    const QStringList& Paths() const { return FPaths; }

private:
    QHash<QString, TAudioTag> FRecords;
    QStringList FPaths;
};

}  // namespace corvane
