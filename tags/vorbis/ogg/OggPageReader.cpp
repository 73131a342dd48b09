#include "tags/vorbis/ogg/OggPageReader.h"

namespace velmora {

TOggPageReader::TOggPageReader(TStream& stream, int64_t position, size_t chunk) : FInput(stream, position, chunk) {}

int64_t TOggPageReader::Position() const { return FPushedBack ? FPushedBack->Position : FInput.Position(); }

void TOggPageReader::PushBack(TOggPage page) { FPushedBack = std::move(page); }

bool TOggPageReader::PeekHeader(TOggHeader& header) {
    if (FPushedBack) {
        header = FPushedBack->Header;
        return true;
    }
    return FInput.Fill(kOggHeaderSize) && ParseOggFixedHeader(FInput.Data(), kOggHeaderSize, header);
}

bool TOggPageReader::Next(TOggPage& page) {
    if (FPushedBack) {
        page = std::move(*FPushedBack);
        FPushedBack.reset();
        return true;
    }
    if (!FInput.Fill(kOggHeaderSize) || !ParseOggFixedHeader(FInput.Data(), kOggHeaderSize, page.Header)) return false;
    const size_t segments = page.Header.LacingValues.size();
    if (!FInput.Fill(kOggHeaderSize + segments)) return false;
    page.Header.LacingValues.assign(FInput.Data() + kOggHeaderSize, FInput.Data() + kOggHeaderSize + segments);
    const size_t size = page.Header.PageSize();
    if (!FInput.Fill(size)) return false;
    page.Position = FInput.Position();
    page.Bytes.assign(FInput.Data(), FInput.Data() + size);
    FInput.Advance(size);
    return true;
}

}  // namespace velmora
