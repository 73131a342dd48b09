// Cutting header packets into pages. Every packet ends with a lacing value
// below 255 (0 after a packet whose size is a multiple of 255), every page
// gets its checksum, and the last packet ends the last page, so that the
// stream's data can begin on a fresh page as its mapping requires.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tags/vorbis/ogg/OggHeaderPackets.h"

namespace velmora {

// A page cut here holds at most this many data bytes (17 segments of 255) or 255 segments.
constexpr size_t kOggPageDataLimit = 4335;

struct TOggPaging {
    uint32_t Serial = 0;
    uint32_t FirstPageNumber = 0;
    // Exactly this many pages, the segments spread evenly over them; 0 cuts
    // pages as full as kOggPageDataLimit allows.
    size_t PageCount = 0;
    bool LastPageEndsStream = false;
};

size_t OggLacingCount(const std::vector<TOggPacket>& packets);
size_t OggNaturalPageCount(const std::vector<TOggPacket>& packets);
// Whether the packets can be spread over exactly pageCount pages.
bool OggPageCountPossible(const std::vector<TOggPacket>& packets, size_t pageCount);
// Bytes of the pages that PagePackets makes for that many pages.
int64_t OggPagedSize(const std::vector<TOggPacket>& packets, size_t pageCount);

// The pages, one after the other. pagesMade receives their number.
std::vector<uint8_t> PagePackets(const std::vector<TOggPacket>& packets, const TOggPaging& paging,
                                 size_t* pagesMade = nullptr);

}  // namespace velmora
