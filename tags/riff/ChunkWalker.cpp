/*
 * Walks a flat list of chunk headers. Each header at the current position is read, its size is
 * decoded by the layout, and an optional callback may replace that size. The body is then bounded
 * by the list end and handed to visit. The walk steps past the body and its pad byte. BoundedEnd
 * does the overflow-free bounding, and ChunkBytes reads a capped prefix of a chunk's bounded body.
 */
#include "tags/riff/ChunkWalker.h"

#include <algorithm>

#include "tags/core/ByteReader.h"

namespace velmora {

int64_t BoundedEnd(int64_t bodyStart, uint64_t size, int64_t limit) {
    if (bodyStart >= limit) return limit;
    // Comparing size with the room left avoids overflow in bodyStart + size; bodyStart 100, limit
    // 200 and size 0xFFFFFFFF give 200.
    if (size >= static_cast<uint64_t>(limit - bodyStart)) return limit;
    return bodyStart + static_cast<int64_t>(size);
}

std::vector<uint8_t> ChunkBytes(TBlockReader& in, const TChunk& chunk, size_t most) {
    return in.Bytes(chunk.Body, static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(chunk.Size), most)));
}

void WalkChunks(TBlockReader& in, int64_t from, int64_t end, TChunkLayout layout,
                const std::function<bool(const TChunk&)>& visit,
                const std::function<uint64_t(const TChunk&)>& resolveSize) {
    end = std::min(end, in.Size());
    const int64_t headerSize = layout == TChunkLayout::DSDIFF ? 12 : 8;
    int64_t position = from;
    // The position and room checks also stop the walk when the pad byte moves the position past
    // end.
    for (int walked = 0; walked < kMaxChunksWalked && position >= 0 && end - position >= headerSize; ++walked) {
        std::vector<uint8_t> header = in.Bytes(position, static_cast<size_t>(headerSize));
        if (header.size() != static_cast<size_t>(headerSize)) return;
        TByteReader reader(header);
        TChunk chunk;
        chunk.ID = reader.Chars(4);
        switch (layout) {
        case TChunkLayout::RIFF: chunk.DeclaredSize = reader.U32LE(); break;
        case TChunkLayout::IFF: chunk.DeclaredSize = reader.U32BE(); break;
        case TChunkLayout::DSDIFF: chunk.DeclaredSize = reader.U64BE(); break;
        }
        chunk.Body = position + headerSize;
        // The replaced size is used before bounding, so a callback can turn a placeholder size
        // into the real one.
        if (resolveSize) chunk.DeclaredSize = resolveSize(chunk);
        int64_t bodyEnd = BoundedEnd(chunk.Body, chunk.DeclaredSize, end);
        chunk.Size = bodyEnd - chunk.Body;
        if (!visit(chunk)) return;
        // A chunk that runs past the list (or exactly to its end) is the last one.
        if (static_cast<uint64_t>(chunk.Size) != chunk.DeclaredSize || bodyEnd >= end) return;
        // Odd declared sizes are followed by one pad byte: a RIFF chunk at 8 with size 5 has its
        // body at 16..21 and the next header at 22.
        position = bodyEnd + (chunk.DeclaredSize & 1);
    }
}

}  // namespace velmora
