// Reads the atom tree of an MP4 stream without touching the media data: top-
// level headers are read on their own, and inside an atom a small window of
// its bytes serves the headers of its children, so that large tables and
// "mdat" are skipped unread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tags/core/Stream.h"
#include "tags/mp4/MP4Atoms.h"

namespace velmora {

class TMP4Reader {
public:
    explicit TMP4Reader(TStream& stream);

    int64_t Size() const { return FSize; }

    // Up to `count` bytes at `position` (fewer at the end of the stream).
    // The read may fetch more bytes ahead, but never past `readAheadEnd`.
    std::span<const uint8_t> Peek(int64_t position, size_t count, int64_t readAheadEnd);
    // Exactly `count` bytes at `position`; raises ETruncated when the stream is shorter.
    std::vector<uint8_t> Read(int64_t position, int64_t count);

    // The header at `position` inside [position, limit) (see DecodeAtomHeader).
    // Reads ahead no further than `readAheadEnd`, and at least the header.
    std::optional<TMP4AtomHeader> Header(int64_t position, int64_t limit, int64_t readAheadEnd);
    // Top-level atoms: only their headers are read.
    std::optional<TMP4AtomHeader> TopLevelHeader(int64_t position);
    // The first child of that type, if any; the children after it are not read.
    std::optional<TMP4AtomHeader> Child(const TMP4AtomHeader& parent, TFourCC type, int64_t bodyOffset = 0);

private:
    static constexpr int64_t kWindow = 1024;

    // Up to `count` bytes at `position` into `out`; how many there were.
    size_t ReadAt(int64_t position, uint8_t* out, size_t count);

    TStream& FStream;
    int64_t FSize;
    int64_t FWindowStart = 0;
    std::vector<uint8_t> FWindow;
};

}  // namespace velmora
