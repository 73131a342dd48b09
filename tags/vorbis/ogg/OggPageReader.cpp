#include "tags/vorbis/ogg/OggPageReader.h"

#include <algorithm>

namespace velmora {

TOggPageReader::TOggPageReader(TStream& stream, int64_t position, size_t chunk)
    : FStream(stream), FChunk(chunk), FBase(position) {}

int64_t TOggPageReader::Position() const {
    if (FPushedBack) return FPushedBack->Position;
    return FBase + static_cast<int64_t>(FOffset);
}

void TOggPageReader::PushBack(TOggPage page) { FPushedBack = std::move(page); }

bool TOggPageReader::Fill(size_t count) {
    if (FOffset + count <= FBuffer.size()) return true;
    if (FEnd) return false;
    FBuffer.erase(FBuffer.begin(), FBuffer.begin() + static_cast<std::ptrdiff_t>(FOffset));
    FBase += static_cast<int64_t>(FOffset);
    FOffset = 0;
    size_t want = std::max(count - FBuffer.size(), FChunk);
    size_t have = FBuffer.size();
    FBuffer.resize(have + want);
    FStream.SetPosition(FBase + static_cast<int64_t>(have));
    size_t got = 0;
    while (got < want) {
        int32_t done = FStream.Read(FBuffer.data() + have + got, static_cast<int32_t>(std::min<size_t>(want - got, 1 << 30)));
        if (done <= 0) break;
        got += static_cast<size_t>(done);
    }
    FBuffer.resize(have + got);
    if (got < want) FEnd = true;
    return FOffset + count <= FBuffer.size();
}

bool TOggPageReader::Next(TOggPage& page) {
    if (FPushedBack) {
        page = std::move(*FPushedBack);
        FPushedBack.reset();
        return true;
    }
    if (!Fill(kOggHeaderSize) || !ParseOggFixedHeader(FBuffer.data() + FOffset, kOggHeaderSize, page.Header))
        return false;
    const size_t segments = page.Header.LacingValues.size();
    if (!Fill(kOggHeaderSize + segments)) return false;
    const uint8_t* lacing = FBuffer.data() + FOffset + kOggHeaderSize;
    page.Header.LacingValues.assign(lacing, lacing + segments);
    const size_t size = page.Header.PageSize();
    if (!Fill(size)) return false;
    page.Position = FBase + static_cast<int64_t>(FOffset);
    page.Bytes.assign(FBuffer.begin() + static_cast<std::ptrdiff_t>(FOffset),
                      FBuffer.begin() + static_cast<std::ptrdiff_t>(FOffset + size));
    FOffset += size;
    return true;
}

}  // namespace velmora
