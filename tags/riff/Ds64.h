// The "ds64" chunk of an RF64 file: the real 64-bit sizes behind the 32-bit
// placeholders (0xFFFFFFFF) of the RF64 header and of large chunks.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "tags/riff/ChunkWalker.h"

namespace velmora {

constexpr uint32_t kRF64SizePlaceholder = 0xFFFFFFFF;

// Offsets of the fields inside the chunk data.
constexpr int64_t kDs64RiffSizeField = 0;
constexpr int64_t kDs64DataSizeField = 8;
constexpr int64_t kDs64SampleCountField = 16;

struct TDs64 {
    bool Present = false;  // the three sizes were there
    int64_t Body = 0;      // stream offset of the chunk data
    uint64_t RiffSize = 0;
    uint64_t DataSize = 0;
    uint64_t SampleCount = 0;
    std::map<std::string, uint64_t> ChunkSizes;  // the optional table

    // Reads the chunk as far as its bytes are present.
    static TDs64 Read(TBlockReader& in, const TChunk& chunk);
    // A chunk's real size: its stored one unless that is the placeholder and
    // ds64 knows better.
    uint64_t Resolve(const TChunk& chunk) const;
};

}  // namespace velmora
