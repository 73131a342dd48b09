// Reads a stream forward in chunks, so that a parser's many small reads cost
// few reads of the file while large ones are read in one piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "tags/core/Stream.h"

namespace velmora {

class TReadAhead {
public:
    // From position on; chunk is the least one read of the stream asks for.
    TReadAhead(TStream& stream, int64_t position, size_t chunk) : FStream(stream), FChunk(chunk), FBase(position) {}

    // Makes count bytes from the current position available; false when the
    // stream ends first.
    bool Fill(size_t count);
    const uint8_t* Data() const { return FBuffer.get() + FOffset; }
    void Advance(size_t count) { FOffset += count; }
    int64_t Position() const { return FBase + static_cast<int64_t>(FOffset); }

    // Skips an ID3v2 tag at the stream's start, which some taggers put in front
    // of FLAC and Ogg streams; the first chunk read serves the test. Call it
    // at the stream's start. Returns the tag's size.
    int64_t SkipID3v2();

private:
    TStream& FStream;
    size_t FChunk;
    // Not a vector: a read fills what would otherwise be zeroed first.
    std::unique_ptr<uint8_t[]> FBuffer;
    size_t FCapacity = 0;
    size_t FSize = 0;    // bytes held
    int64_t FBase;       // stream position of FBuffer[0]
    size_t FOffset = 0;  // the current position within FBuffer
    bool FEnd = false;
};

}  // namespace velmora
