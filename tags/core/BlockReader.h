// Positional reads through a few cached 1 KiB blocks. The stream readers here
// hop between chunk headers and frame headers; this lets them ask for bytes at
// any offset while touching only the blocks that hold those bytes, so a reader
// never pulls in the audio data it skips over.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tags/core/Stream.h"

namespace velmora {

class TBlockReader {
public:
    static constexpr int64_t kBlockSize = 1024;

    // Takes the stream's size once; restores the stream's position when done.
    explicit TBlockReader(TStream& stream);
    ~TBlockReader();
    TBlockReader(const TBlockReader&) = delete;
    TBlockReader& operator=(const TBlockReader&) = delete;

    int64_t Size() const { return FSize; }

    // Up to count bytes at position; fewer (or none) where the stream ends. A
    // run of two blocks or more is read straight from the stream, uncached.
    std::vector<uint8_t> Bytes(int64_t position, size_t count);
    // Exactly count bytes at position into out; false when the stream ends first.
    bool Read(int64_t position, void* out, size_t count);
    // True when the bytes at position are the given ASCII text.
    bool Matches(int64_t position, const char* text);

private:
    struct TBlock {
        int64_t Index = -1;
        uint64_t LastUse = 0;
        std::vector<uint8_t> Data;
    };
    const TBlock& Block(int64_t index);

    TStream& FStream;
    int64_t FSize;
    int64_t FStartPosition;
    uint64_t FClock = 0;
    std::array<TBlock, 4> FBlocks;
};

}  // namespace velmora
