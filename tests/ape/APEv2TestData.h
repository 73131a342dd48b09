// Byte-level APEv2 tags for the tests, on top of the ID3v1 test data (audio
// stand-ins, trailers, Lyrics3 blocks).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tags/core/ByteReader.h"
#include "tests/id3v1/ID3v1TestData.h"

namespace velmora::apetest {

using namespace id3v1test;

constexpr uint32_t kText = 0, kBinary = 2, kLink = 4;

// One item: value size, flags, key, zero byte, value.
inline TBytes Item(const std::string& key, const TBytes& value, uint32_t flags = kText) {
    TBytes out;
    PutU32LE(out, static_cast<uint32_t>(value.size()));
    PutU32LE(out, flags);
    PutChars(out, key);
    out.push_back(0);
    out.insert(out.end(), value.begin(), value.end());
    return out;
}
inline TBytes Item(const std::string& key, const std::string& value, uint32_t flags = kText) {
    return Item(key, B(value), flags);
}

inline TBytes HeaderOrFooter(uint32_t version, uint32_t size, uint32_t count, uint32_t flags) {
    TBytes out = B("APETAGEX");
    PutU32LE(out, version);
    PutU32LE(out, size);
    PutU32LE(out, count);
    PutU32LE(out, flags);
    PutU64LE(out, 0);
    return out;
}

struct TTagSpec {
    uint32_t Version = 2000;
    bool Header = true;
    int SizeDelta = 0;  // added to the footer's size field (to make it lie)
};

// A whole tag over the given items.
inline TBytes Tag(const std::vector<TBytes>& items, TTagSpec spec = {}) {
    TBytes body;
    for (const TBytes& item : items) body.insert(body.end(), item.begin(), item.end());
    const auto size = static_cast<uint32_t>(body.size() + 32);
    const auto count = static_cast<uint32_t>(items.size());
    const uint32_t hasHeader = spec.Header ? 0x80000000u : 0;
    TBytes out;
    if (spec.Header) out = HeaderOrFooter(spec.Version, size, count, 0xA0000000u);
    out.insert(out.end(), body.begin(), body.end());
    TBytes footer = HeaderOrFooter(spec.Version, static_cast<uint32_t>(static_cast<int64_t>(size) + spec.SizeDelta),
                                   count, hasHeader);
    out.insert(out.end(), footer.begin(), footer.end());
    return out;
}

}  // namespace velmora::apetest
