/*
 * Serves a parser's small reads from one buffer that Fill refills from the stream, sliding unused
 * bytes to the front so that Position stays the stream offset of the next byte.
 */
#include "tags/vorbis/common/ReadAhead.h"

#include <algorithm>
#include <cstring>

#include "tags/core/Tags.h"

namespace velmora {

bool TReadAhead::Fill(size_t count) {
    if (FOffset + count <= FSize) return true;
    if (FEnd) return false;
    // Keep the bytes not yet used at the front, then read at least a chunk behind them.
    const size_t have = FSize - FOffset;
    // With a 65536-byte chunk, 10 bytes left and 20 asked, 65536 bytes are read rather than 10.
    const size_t want = std::max(count - have, FChunk);
    if (have + want > FCapacity) {
        std::unique_ptr<uint8_t[]> larger(new uint8_t[have + want]);
        if (have > 0) std::memcpy(larger.get(), FBuffer.get() + FOffset, have);
        FBuffer = std::move(larger);
        FCapacity = have + want;
    } else if (have > 0 && FOffset > 0) {
        std::memmove(FBuffer.get(), FBuffer.get() + FOffset, have);
    }
    FBase += static_cast<int64_t>(FOffset);
    FOffset = 0;
    FSize = have;
    FStream.SetPosition(FBase + static_cast<int64_t>(have));
    size_t got = 0;
    while (got < want) {
        // Read takes a 32-bit count, so large requests go in pieces of at most 1 GiB; a short or
        // failed read ends the stream for every later Fill.
        int32_t done = FStream.Read(FBuffer.get() + have + got, static_cast<int32_t>(std::min<size_t>(want - got, 1 << 30)));
        if (done <= 0) break;
        got += static_cast<size_t>(done);
    }
    FSize = have + got;
    if (got < want) FEnd = true;
    return count <= FSize;
}

int64_t TReadAhead::SkipID3v2() {
    if (!Fill(3) || std::memcmp(Data(), "ID3", 3) != 0) return 0;
    const int64_t size = ID3v2SizeAtStart(FStream);
    // Drops the buffered bytes, which lie inside the tag, so that the next Fill reads from the
    // tag's end.
    FSize = 0;
    FBase = size;
    FOffset = 0;
    FEnd = false;
    return size;
}

}  // namespace velmora
