// One walker for the chunk lists of RIFF/RF64, AIFF and DSDIFF files: a 4-byte
// ID, a size (4 bytes little- or big-endian, or 8 bytes big-endian), the data
// and a pad byte after odd sizes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tags/core/BlockReader.h"

namespace velmora {

enum class TChunkLayout { RIFF, IFF, DSDIFF };

struct TChunk {
    std::string ID;
    int64_t Body = 0;           // stream offset of the chunk data
    uint64_t DeclaredSize = 0;  // as stored (or as resolved, see WalkChunks)
    int64_t Size = 0;           // DeclaredSize bounded by the end of the enclosing list
};

// Generous for any real file, small enough that a list of tiny chunks cannot
// keep the walk busy for long.
constexpr int kMaxChunksWalked = 4096;

// Visits the chunks between from and end (already bounded by the stream size)
// until visit returns false, a header does not fit, a chunk runs past end, or
// kMaxChunksWalked chunks were seen. resolveSize, when given, may replace a
// stored size (RF64 keeps real sizes in its ds64 chunk).
void WalkChunks(TBlockReader& in, int64_t from, int64_t end, TChunkLayout layout,
                const std::function<bool(const TChunk&)>& visit,
                const std::function<uint64_t(const TChunk&)>& resolveSize = {});

// Up to `most` bytes from the start of the chunk's data, as far as it is present.
std::vector<uint8_t> ChunkBytes(TBlockReader& in, const TChunk& chunk, size_t most);

// The end of a list whose header declares `size` bytes after `bodyStart`,
// bounded by `limit` without overflow.
int64_t BoundedEnd(int64_t bodyStart, uint64_t size, int64_t limit);

}  // namespace velmora
