// Where an APEv2 tag stands at the end of a stream, and its byte layout.
// Loading, saving and removal all find the tag here, so none of them can
// cut or read at a place that a footer claims but the bytes do not bear out.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tags/core/Stream.h"

namespace velmora::apev2layout {

constexpr int64_t kFooterSize = 32;
constexpr uint32_t kVersion1 = 1000;
constexpr uint32_t kVersion2 = 2000;
constexpr uint32_t kHasHeader = 0x80000000u;
constexpr uint32_t kIsHeader = 0x20000000u;

struct TLocation {
    int64_t TailStart = 0;  // where a Lyrics3 block, an ID3v1 trailer or the end begins
    bool Found = false;     // an "APETAGEX" footer ends at TailStart
    uint32_t Version = 0, Size = 0, ItemCount = 0, Flags = 0;
    bool ReservedZero = true;
    int64_t ItemsStart = 0;  // the first item, TailStart minus Size
    int64_t TagStart = 0;    // the header when it is really there, else the first item
    std::vector<uint8_t> Items;  // the bytes of the items, from ItemsStart to the footer
};

// Finds the footer in front of the trailing Lyrics3 block and ID3v1 trailer,
// and reads the items (with the header in front of them, in one read).
// Returns 0 with Found set, 1 without a footer, 9 when the footer is cut
// short, 8 for a version other than 1000 and 2000, 7 when the tag size does
// not fit between the footer and the start of the stream.
int Locate(TStream& stream, TLocation& location);

// One item as it stands in the tag.
struct TItemView {
    uint32_t Flags = 0;
    std::string Key;  // the key bytes
    const uint8_t* Value = nullptr;
    size_t ValueSize = 0;
};

// Walks the items in order; stops with 7 at the first one that does not fit
// the bytes (items before it have been handed over), else 0.
int ParseItems(const std::vector<uint8_t>& items, uint32_t count, const std::function<void(const TItemView&)>& take);

std::vector<uint8_t> HeaderOrFooter(uint32_t tagSize, uint32_t itemCount, bool header);

}  // namespace velmora::apev2layout
