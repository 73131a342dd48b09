// Reads the pages of an Ogg stream one after another, in chunks, so that a
// walk over small pages costs few reads of the file.
#pragma once

#include <cstdint>
#include <vector>

#include "tags/core/Stream.h"
#include "tags/vorbis/common/ReadAhead.h"
#include "tags/vorbis/ogg/OggPage.h"

namespace velmora {

struct TOggPage {
    int64_t Position = 0;  // in the stream
    TOggHeader Header;
    std::vector<uint8_t> Bytes;  // the whole page

    const uint8_t* Data() const { return Bytes.data() + Header.HeaderSize(); }
    size_t DataSize() const { return Bytes.size() - Header.HeaderSize(); }
    int64_t End() const { return Position + static_cast<int64_t>(Bytes.size()); }
};

// A page as it lies in the reader's buffer: valid until the reader reads on.
struct TOggPageView {
    int64_t Position = 0;
    TOggHeader Header;
    const uint8_t* Data = nullptr;  // after the lacing values
    size_t DataSize = 0;
    int64_t End() const { return Position + static_cast<int64_t>(Header.HeaderSize() + DataSize); }
};

class TOggPageReader {
public:
    // Reads from position on; chunk is the least that one read of the stream asks for.
    TOggPageReader(TStream& stream, int64_t position, size_t chunk = 4096);
    // Reads on from where input stands, with what it has read already.
    explicit TOggPageReader(TReadAhead&& input) : FInput(std::move(input)) {}

    // Skips an ID3v2 tag at the start (the reader must stand at 0); its size.
    int64_t SkipID3v2() { return FInput.SkipID3v2(); }
    // The next page; false at the end of the stream, at a page cut short by
    // it, or at bytes that are not a page header.
    bool Next(TOggPage& page);
    // The header of the next page without reading its lacing values or data;
    // false where Next would find no page header.
    bool PeekHeader(TOggHeader& header);
    // The next page without copying it.
    bool NextView(TOggPageView& page);
    // Where the next page starts.
    int64_t Position() const { return FInput.Position(); }

private:
    TReadAhead FInput;
};

}  // namespace velmora
