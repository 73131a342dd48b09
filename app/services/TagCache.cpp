#include "app/services/TagCache.h"

namespace corvane {

const TAudioTag* TTagCache::Find(const QString& path) const {
    auto it = FRecords.constFind(path);
    return it == FRecords.constEnd() ? nullptr : &it.value();
}

TAudioTag* TTagCache::Find(const QString& path) {
    auto it = FRecords.find(path);
    return it == FRecords.end() ? nullptr : &it.value();
}

void TTagCache::Store(const QString& path, const TAudioTag& tag) {
    if (!FRecords.contains(path)) FPaths.append(path);
    FRecords.insert(path, tag);
}

bool TTagCache::Remove(const QString& path) {
    if (!FRecords.remove(path)) return false;
    FPaths.removeOne(path);
    return true;
}

void TTagCache::Clear() {
    FRecords.clear();
    FPaths.clear();
}

}  // namespace corvane
