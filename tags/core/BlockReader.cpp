/*
 * Serves reads at any offset from a few fixed-size blocks, reusing the least recently used block
 * on a miss. Block loads one block, and CopyTo builds a range out of blocks or reads it straight
 * from the stream when it spans two blocks or more. Bytes, Read and Matches all go through CopyTo.
 * The stream size is taken once in the constructor and bounds every read, while the stream's
 * position is moved freely and restored by the destructor. TBlockCachedStream keeps its own
 * position over a reader, so that it can act as a read-only stream.
 */
#include "tags/core/BlockReader.h"

#include <algorithm>
#include <cstring>

namespace velmora {

TBlockReader::TBlockReader(TStream& stream, int64_t blockSize, size_t blockCount)
    : FStream(stream),
      FSize(stream.GetSize()),
      FStartPosition(stream.Position()),
      FBlockSize(blockSize),
      FBlocks(blockCount) {}

// Puts the stream back where construction found it, since Block and CopyTo move it.
TBlockReader::~TBlockReader() {
    try {
        FStream.SetPosition(FStartPosition);
    } catch (const EStreamError&) {
        // The caller repositions the stream before its next use anyway.
    }
}

const TBlockReader::TBlock& TBlockReader::Block(int64_t index) {
    // Every call ticks the clock, so the block touched last always has the highest LastUse.
    ++FClock;
    // A hit returns at once, and a miss reuses the block with the smallest LastUse. Blocks not yet
    // used have Index -1 and LastUse 0, so they are filled first.
    TBlock* oldest = &FBlocks[0];
    for (TBlock& block : FBlocks) {
        if (block.Index == index) {
            block.LastUse = FClock;
            return block;
        }
        if (block.LastUse < oldest->LastUse) oldest = &block;
    }
    // The size is known: reading straight into the block spares the stream
    // a size query per block.
    const int64_t from = index * FBlockSize;
    // The last block may be short. With a size of 2500 and blocks of 1024, block 2 starts at 2048
    // and holds 452 bytes, and a block past the end holds none.
    const int64_t want = std::clamp<int64_t>(FSize - from, 0, FBlockSize);
    oldest->Data.resize(static_cast<size_t>(want));
    int64_t got = 0;
    if (want > 0) {
        FStream.SetPosition(from);
        while (got < want) {
            const int32_t n = FStream.Read(oldest->Data.data() + got, static_cast<int32_t>(want - got));
            // A stream that stops early leaves the block shorter. The resize below records what
            // was actually got, and CopyTo stops there.
            if (n <= 0) break;
            got += n;
        }
    }
    oldest->Data.resize(static_cast<size_t>(got));
    oldest->Index = index;
    oldest->LastUse = FClock;
    return *oldest;
}

size_t TBlockReader::CopyTo(int64_t position, uint8_t* out, size_t count) {
    // Nothing is copied outside [0, size), and the count is cut off at the end of the stream.
    if (position < 0 || position >= FSize) return 0;
    const int64_t end =
        position + static_cast<int64_t>(std::min<uint64_t>(count, static_cast<uint64_t>(FSize - position)));
    // A long run (a whole tag, a frame) is read in one go rather than block by block.
    if (end - position >= 2 * FBlockSize) {
        // Reads in pieces of at most INT32_MAX because Read takes a 32-bit count. This path
        // neither fills nor consults the cached blocks.
        FStream.SetPosition(position);
        size_t done = 0;
        while (position + static_cast<int64_t>(done) < end) {
            const int64_t left = end - position - static_cast<int64_t>(done);
            const int32_t n = FStream.Read(out + done, static_cast<int32_t>(std::min<int64_t>(left, INT32_MAX)));
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        return done;
    }
    const int64_t start = position;
    while (position < end) {
        const TBlock& block = Block(position / FBlockSize);
        // For example, position 3000 with blocks of 1024 falls in block 2 at offset 952.
        const int64_t offset = position % FBlockSize;
        const int64_t available = static_cast<int64_t>(block.Data.size()) - offset;
        if (available <= 0) break;  // the stream was shorter than its size said
        const int64_t n = std::min(available, end - position);
        std::memcpy(out + (position - start), block.Data.data() + offset, static_cast<size_t>(n));
        position += n;
    }
    return static_cast<size_t>(position - start);
}

std::vector<uint8_t> TBlockReader::Bytes(int64_t position, size_t count) {
    std::vector<uint8_t> out;
    if (position < 0 || position >= FSize) return out;
    // Sized for what can exist before the end, then shrunk to what was actually copied.
    out.resize(static_cast<size_t>(std::min<uint64_t>(count, static_cast<uint64_t>(FSize - position))));
    out.resize(CopyTo(position, out.data(), out.size()));
    return out;
}

bool TBlockReader::Read(int64_t position, void* out, size_t count) {
    // A request reaching past the stream's end gives false, because CopyTo stops there.
    return CopyTo(position, static_cast<uint8_t*>(out), count) == count;
}

bool TBlockReader::Matches(int64_t position, const char* text) {
    const size_t length = std::strlen(text);
    uint8_t bytes[16];
    // Texts up to 16 bytes are compared from a stack buffer, and longer ones through Bytes.
    if (length > sizeof bytes) {
        const std::vector<uint8_t> longer = Bytes(position, length);
        return longer.size() == length && std::memcmp(longer.data(), text, length) == 0;
    }
    return CopyTo(position, bytes, length) == length && std::memcmp(bytes, text, length) == 0;
}

int32_t TBlockCachedStream::Read(void* buffer, int32_t count) {
    // A position at or past the size, as after a seek beyond the end, reads nothing.
    if (count <= 0 || FPosition >= FBlocks.Size()) return 0;
    const size_t done = FBlocks.CopyTo(FPosition, static_cast<uint8_t*>(buffer), static_cast<size_t>(count));
    FPosition += static_cast<int64_t>(done);
    return static_cast<int32_t>(done);
}

int32_t TBlockCachedStream::Write(const void*, int32_t) {
    throw EStreamError("TBlockCachedStream does not support Write().");
}

void TBlockCachedStream::SetSize(int64_t) { throw EStreamError("TBlockCachedStream does not support SetSize()."); }

int64_t TBlockCachedStream::Seek(int64_t offset, TSeekOrigin origin) {
    const int64_t target = origin == TSeekOrigin::Beginning ? offset
                           : origin == TSeekOrigin::Current ? FPosition + offset
                                                            : FBlocks.Size() + offset;
    // A seek past the end is allowed, and only a target before 0 raises.
    if (target < 0) throw EStreamError("Seek before the start of a stream");
    FPosition = target;
    return FPosition;
}

}  // namespace velmora
