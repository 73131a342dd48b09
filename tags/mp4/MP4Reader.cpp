/*
 * TMP4Reader serves all reads through one cached window, FWindow, which starts at FWindowStart.
 * Peek refills the window whenever a request falls outside it, reading ahead up to kWindow bytes
 * but not past the caller's readAheadEnd. Read reuses whatever the window already holds at the
 * position and fetches the rest from the stream. Header peeks 8 bytes, then 16 when the size field
 * marks an extended header, and passes them to DecodeAtomHeader. Child walks sibling headers
 * inside a parent, jumping from each header to its End().
 */
#include "tags/mp4/MP4Reader.h"

#include <algorithm>

#include "tags/core/ByteReader.h"

namespace velmora {

TMP4Reader::TMP4Reader(TStream& stream) : FStream(stream), FSize(stream.GetSize()) {}

// TStream::Read takes int32 counts and may return fewer bytes, so this loops; a zero or negative
// result ends it, and the caller gets only the bytes actually read.
size_t TMP4Reader::ReadAt(int64_t position, uint8_t* out, size_t count) {
    FStream.SetPosition(position);
    size_t done = 0;
    while (done < count) {
        const int32_t chunk = static_cast<int32_t>(std::min<size_t>(count - done, INT32_MAX));
        const int32_t got = FStream.Read(out + done, chunk);
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

std::span<const uint8_t> TMP4Reader::Peek(int64_t position, size_t count, int64_t readAheadEnd) {
    // Position FSize itself also yields an empty span, since nothing lies there.
    if (position < 0 || position >= FSize) return {};
    const int64_t wanted = std::min<int64_t>(static_cast<int64_t>(count), FSize - position);
    const int64_t windowEnd = FWindowStart + static_cast<int64_t>(FWindow.size());
    if (position < FWindowStart || position + wanted > windowEnd) {
        // For position 100, count 8 and readAheadEnd 0 (as TopLevelHeader passes), end is max(108,
        // min(1124, 0)) = 108, so only the header is read; with readAheadEnd 5000 it is 1124, and
        // never past FSize.
        const int64_t end = std::min(FSize, std::max(position + wanted, std::min(position + kWindow, readAheadEnd)));
        FWindow.resize(static_cast<size_t>(end - position));
        // A short stream read shrinks the window to the bytes delivered instead of leaving zeros
        // in it.
        FWindow.resize(ReadAt(position, FWindow.data(), FWindow.size()));
        FWindowStart = position;
    }
    const size_t offset = static_cast<size_t>(position - FWindowStart);
    return std::span<const uint8_t>(FWindow).subspan(offset, std::min<size_t>(count, FWindow.size() - offset));
}

std::vector<uint8_t> TMP4Reader::Read(int64_t position, int64_t count) {
    if (position < 0 || count < 0 || count > FSize - position) throw ETruncated();
    std::vector<uint8_t> bytes(static_cast<size_t>(count));
    // What the window holds from `position` on is not read again.
    size_t known = 0;
    const int64_t windowEnd = FWindowStart + static_cast<int64_t>(FWindow.size());
    if (position >= FWindowStart && position < windowEnd) {
        known = static_cast<size_t>(std::min(windowEnd - position, count));
        std::copy_n(FWindow.begin() + (position - FWindowStart), known, bytes.begin());
    }
    // A short read past the window throws just like a range that is too long for the stream.
    if (ReadAt(position + static_cast<int64_t>(known), bytes.data() + known, bytes.size() - known) !=
        bytes.size() - known)
        throw ETruncated();
    return bytes;
}

std::optional<TMP4AtomHeader> TMP4Reader::Header(int64_t position, int64_t limit, int64_t readAheadEnd) {
    limit = std::min(limit, FSize);
    auto first = Peek(position, 8, std::max(readAheadEnd, position + 8));
    // The header must fit inside the limit as well as the stream, so a child that overruns its
    // parent reads as no header.
    if (first.size() < 8 || limit - position < 8) return std::nullopt;
    // A size field of 1 means a 64-bit size follows the type, so 16 bytes are needed.
    const bool extended = first[0] == 0 && first[1] == 0 && first[2] == 0 && first[3] == 1;
    if (!extended) return DecodeAtomHeader(first, position, limit);
    return DecodeAtomHeader(Peek(position, 16, std::max(readAheadEnd, position + 16)), position, limit);
}

std::optional<TMP4AtomHeader> TMP4Reader::TopLevelHeader(int64_t position) { return Header(position, FSize, 0); }

std::optional<TMP4AtomHeader> TMP4Reader::Child(const TMP4AtomHeader& parent, TFourCC type, int64_t bodyOffset) {
    for (int64_t at = parent.BodyStart() + bodyOffset; at < parent.End();) {
        // Reading ahead to the parent's end lets one window fill serve the following sibling
        // headers too.
        auto header = Header(at, parent.End(), parent.End());
        if (!header) break;
        if (header->Type == type) return header;
        at = header->End();
    }
    return std::nullopt;
}

}  // namespace velmora
