#include "tags/core/BlockReader.h"

#include <algorithm>
#include <cstring>

namespace velmora {

TBlockReader::TBlockReader(TStream& stream)
    : FStream(stream), FSize(stream.GetSize()), FStartPosition(stream.Position()) {}

TBlockReader::~TBlockReader() {
    try {
        FStream.SetPosition(FStartPosition);
    } catch (const EStreamError&) {
        // The caller repositions the stream before its next use anyway.
    }
}

const TBlockReader::TBlock& TBlockReader::Block(int64_t index) {
    ++FClock;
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
    const int64_t from = index * kBlockSize;
    const int64_t want = std::clamp<int64_t>(FSize - from, 0, kBlockSize);
    oldest->Data.resize(static_cast<size_t>(want));
    int64_t got = 0;
    if (want > 0) {
        FStream.SetPosition(from);
        while (got < want) {
            const int32_t n = FStream.Read(oldest->Data.data() + got, static_cast<int32_t>(want - got));
            if (n <= 0) break;
            got += n;
        }
    }
    oldest->Data.resize(static_cast<size_t>(got));
    oldest->Index = index;
    oldest->LastUse = FClock;
    return *oldest;
}

std::vector<uint8_t> TBlockReader::Bytes(int64_t position, size_t count) {
    std::vector<uint8_t> out;
    if (position < 0 || position >= FSize) return out;
    int64_t end = position + static_cast<int64_t>(std::min<uint64_t>(count, static_cast<uint64_t>(FSize - position)));
    // A long run (a whole tag, a frame) is read in one go rather than block by block.
    if (end - position >= 2 * kBlockSize) {
        FStream.SetPosition(position);
        return FStream.ReadBytes(end - position);
    }
    out.reserve(static_cast<size_t>(end - position));
    while (position < end) {
        const TBlock& block = Block(position / kBlockSize);
        int64_t offset = position % kBlockSize;
        int64_t available = static_cast<int64_t>(block.Data.size()) - offset;
        if (available <= 0) break;  // the stream was shorter than its size said
        int64_t n = std::min(available, end - position);
        out.insert(out.end(), block.Data.begin() + offset, block.Data.begin() + offset + n);
        position += n;
    }
    return out;
}

bool TBlockReader::Read(int64_t position, void* out, size_t count) {
    std::vector<uint8_t> bytes = Bytes(position, count);
    if (bytes.size() != count) return false;
    std::memcpy(out, bytes.data(), count);
    return true;
}

bool TBlockReader::Matches(int64_t position, const char* text) {
    size_t length = std::strlen(text);
    std::vector<uint8_t> bytes = Bytes(position, length);
    return bytes.size() == length && std::memcmp(bytes.data(), text, length) == 0;
}

}  // namespace velmora
