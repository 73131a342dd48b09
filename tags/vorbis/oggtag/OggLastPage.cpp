#include "tags/vorbis/oggtag/OggLastPage.h"

#include <algorithm>
#include <vector>

#include "tags/vorbis/ogg/OggPage.h"

namespace velmora {

std::optional<uint64_t> LastGranulePosition(TStream& stream, int64_t size, uint32_t serial, int64_t floor,
                                            int64_t maxSearch) {
    const int64_t lowest = std::max(floor, size - maxSearch);
    constexpr int64_t kBlock = 4096;
    // Each block overlaps the next by a page header, so no header is cut in two.
    constexpr int64_t kOverlap = kOggHeaderSize;
    int64_t blockEnd = size;
    while (blockEnd > lowest) {
        const int64_t blockStart = std::max(lowest, blockEnd - kBlock);
        stream.SetPosition(blockStart);
        std::vector<uint8_t> block(static_cast<size_t>(std::min(blockEnd + kOverlap, size) - blockStart));
        stream.ReadBuffer(block.data(), static_cast<int64_t>(block.size()));
        for (int64_t i = static_cast<int64_t>(block.size()) - static_cast<int64_t>(kOggHeaderSize); i >= 0; --i) {
            TOggHeader header;
            const uint8_t* at = block.data() + i;
            if (at[0] != 'O' || !ParseOggFixedHeader(at, block.size() - static_cast<size_t>(i), header)) continue;
            if (header.Serial != serial || header.AbsolutePosition == kOggNoGranule) continue;
            // A page that would run past the end of the file is a chance match in the data.
            const size_t segments = at[26];
            if (static_cast<size_t>(i) + kOggHeaderSize + segments <= block.size()) {
                int64_t pageSize = static_cast<int64_t>(kOggHeaderSize + segments);
                for (size_t s = 0; s < segments; ++s) pageSize += at[kOggHeaderSize + s];
                if (blockStart + i + pageSize > size) continue;
            }
            return header.AbsolutePosition;
        }
        blockEnd = blockStart;
    }
    return std::nullopt;
}

}  // namespace velmora
