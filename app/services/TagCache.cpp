/*
 * Keeps each record in a deque slot, with a parallel deque of the path each slot is stored under,
 * an index from path to slot, and a list of paths in first-stored order. Store overwrites an
 * existing slot in place or appends a new one. Remove fills the hole with the last slot so the
 * deques stay dense, while FPaths keeps the order of the remaining paths.
 */
#include "app/services/TagCache.h"

namespace corvane {

const TAudioTag* TTagCache::Find(const QString& path) const {
    auto it = FIndex.find(path);
    return it == FIndex.end() ? nullptr : &FRecords[it->second];
}

TAudioTag* TTagCache::Find(const QString& path) {
    auto it = FIndex.find(path);
    return it == FIndex.end() ? nullptr : &FRecords[it->second];
}

void TTagCache::Store(const QString& path, const TAudioTag& tag) {
    if (TAudioTag* stored = Find(path)) {
        *stored = tag;
        return;
    }
    FIndex.emplace(path, FRecords.size());
    FRecords.push_back(tag);
    FKeys.push_back(path);
    FPaths.append(path);
}

bool TTagCache::Remove(const QString& path) {
    auto it = FIndex.find(path);
    if (it == FIndex.end()) return false;
    // The last record takes the place of the removed one.
    const size_t hole = it->second;
    FIndex.erase(it);
    // Removing slot 1 of 4 moves slot 3 into slot 1 and points the moved path's index entry at 1.
    if (hole + 1 != FRecords.size()) {
        FRecords[hole] = std::move(FRecords.back());
        FKeys[hole] = std::move(FKeys.back());
        FIndex[FKeys[hole]] = hole;
    }
    FRecords.pop_back();
    FKeys.pop_back();
    FPaths.removeOne(path);
    return true;
}

bool TTagCache::Rename(const QString& from, const QString& to) {
    if (from == to || !Contains(from)) return false;
    // The target is removed before from is looked up, because that removal may move from's record
    // into the slot it frees.
    Remove(to);
    auto it = FIndex.find(from);
    const size_t slot = it->second;
    FIndex.erase(it);
    FIndex.emplace(to, slot);
    FKeys[slot] = to;
    FRecords[slot].FileName = to;
    FPaths[FPaths.indexOf(from)] = to;
    return true;
}

void TTagCache::Clear() {
    FRecords = std::deque<TAudioTag>();
    FKeys = std::deque<QString>();
    FIndex = TPathMap<size_t>();
    FPaths = QStringList();
}

}  // namespace corvane
