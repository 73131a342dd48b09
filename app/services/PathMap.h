// A map keyed by path for the large indexes of a listing (100,000 files and
// more). QHash rehashes every key as it grows, which for long paths stalls the
// window for a noticeable moment at each doubling; this map keeps each key's
// hash beside it and only relinks the entries when it grows.
#pragma once

#include <cstddef>
#include <unordered_map>

#include <QHash>
#include <QString>

namespace corvane {

struct TPathHash {
    // Deliberately not noexcept: the standard library then stores each key's
    // hash with it instead of computing it again on every growth.
    size_t operator()(const QString& path) const { return qHash(path); }
};

template <typename TValue>
using TPathMap = std::unordered_map<QString, TValue, TPathHash>;

}  // namespace corvane
