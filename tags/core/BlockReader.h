// Positional reads through a few cached blocks (1 KiB each by default). The
// stream readers here hop between chunk headers and frame headers; this lets
// them ask for bytes at any offset while touching only the blocks that hold
// those bytes, so a reader never pulls in the audio data it skips over.
#pragma once

#include <cstdint>
#include <vector>

#include "tags/core/Stream.h"

namespace velmora {

class TBlockReader {
public:
    static constexpr int64_t kBlockSize = 1024;
    static constexpr size_t kBlockCount = 4;

    // Takes the stream's size once; restores the stream's position when done.
    explicit TBlockReader(TStream& stream, int64_t blockSize = kBlockSize, size_t blockCount = kBlockCount);
    ~TBlockReader();
    TBlockReader(const TBlockReader&) = delete;
    TBlockReader& operator=(const TBlockReader&) = delete;

    int64_t Size() const { return FSize; }

    // Up to count bytes at position; fewer (or none) where the stream ends. A
    // run of two blocks or more is read straight from the stream, uncached.
    std::vector<uint8_t> Bytes(int64_t position, size_t count);
    // Exactly count bytes at position into out; false when the stream ends first.
    bool Read(int64_t position, void* out, size_t count);
    // Up to count bytes at position into out; returns how many.
    size_t CopyTo(int64_t position, uint8_t* out, size_t count);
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
    int64_t FBlockSize;
    uint64_t FClock = 0;
    std::vector<TBlock> FBlocks;
};

// A read-only stream over another that keeps the blocks it has read: the
// readers of the formats, each looking at the same file's first and last
// bytes, share one read of every block. Reads of two blocks or more go
// straight to the stream. It takes the stream's size once.
class TBlockCachedStream : public TStream {
public:
    static constexpr int64_t kBlockSize = 4096;
    static constexpr size_t kBlockCount = 8;

    explicit TBlockCachedStream(TStream& stream) : FBlocks(stream, kBlockSize, kBlockCount) {}

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;  // always raises
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetSize() override { return FBlocks.Size(); }
    void SetSize(int64_t newSize) override;  // always raises

private:
    TBlockReader FBlocks;
    int64_t FPosition = 0;
};

}  // namespace velmora
