/*
 * Parses pages out of a TReadAhead buffer. NextView checks the fixed header, then fills the
 * segment table, then the whole page, and advances only after all three succeed. A short or broken
 * page therefore returns false without moving the position. Next copies a view into an owning
 * TOggPage.
 */
#include "tags/vorbis/ogg/OggPageReader.h"

namespace velmora {

TOggPageReader::TOggPageReader(TStream& stream, int64_t position, size_t chunk) : FInput(stream, position, chunk) {}

bool TOggPageReader::PeekHeader(TOggHeader& header) {
    return FInput.Fill(kOggHeaderSize) && ParseOggFixedHeader(FInput.Data(), kOggHeaderSize, header);
}

bool TOggPageReader::NextView(TOggPageView& page) {
    if (!FInput.Fill(kOggHeaderSize) || !ParseOggFixedHeader(FInput.Data(), kOggHeaderSize, page.Header)) return false;
    const size_t segments = page.Header.LacingValues.size();
    if (!FInput.Fill(kOggHeaderSize + segments)) return false;
    page.Header.LacingValues.assign(FInput.Data() + kOggHeaderSize, FInput.Data() + kOggHeaderSize + segments);
    const size_t size = page.Header.PageSize();
    if (!FInput.Fill(size)) return false;
    // Taken before Advance, so it is where this page starts.
    page.Position = FInput.Position();
    page.Data = FInput.Data() + kOggHeaderSize + segments;
    page.DataSize = size - kOggHeaderSize - segments;
    FInput.Advance(size);
    return true;
}

bool TOggPageReader::Next(TOggPage& page) {
    TOggPageView view;
    if (!NextView(view)) return false;
    page.Position = view.Position;
    page.Header = std::move(view.Header);
    // The header bytes lie just before the data in the buffer, so stepping back HeaderSize gives
    // the start of the whole page.
    const uint8_t* start = view.Data - page.Header.HeaderSize();
    page.Bytes.assign(start, view.Data + view.DataSize);
    return true;
}

}  // namespace velmora
