/*
 * Finds and rewrites what lies at the end of a stream. ReadAt is the clamped read that every other
 * function builds on. EndsWithTrailer and IsTrailer test the last 128 bytes. FindLyrics3Block
 * walks back from a given end, through the size digits of a Lyrics3 v2 footer, to the LYRICSBEGIN
 * marker. ReplaceTail writes new tail bytes at a cut and then trims the stream. All of these move
 * the stream position.
 */
#include "tags/id3v1/TrailingTags.h"

#include <algorithm>
#include <cstring>

namespace velmora::id3v1tail {

std::vector<uint8_t> ReadAt(TStream& stream, int64_t offset, int64_t count) {
    // A negative offset shortens the read by the bytes that would lie before the start: offset -5
    // with count 20 reads 15 bytes from 0.
    if (offset < 0) {
        count += offset;
        offset = 0;
    }
    if (count <= 0) return {};
    stream.SetPosition(offset);
    return stream.ReadBytes(count);
}

bool EndsWithTrailer(TStream& stream) {
    int64_t size = stream.GetSize();
    if (size < kTrailerSize) return false;
    std::vector<uint8_t> last = ReadAt(stream, size - kTrailerSize, kTrailerSize);
    // A short read means there is no trailer, so IsTrailer never looks past the bytes that were
    // read.
    return last.size() == kTrailerSize && IsTrailer(last.data());
}

// last128 must point to kTrailerSize readable bytes; offset 96 is where a 32-byte APEv2 footer
// would begin.
bool IsTrailer(const uint8_t* last128) {
    // Bytes that end with an APEv2 footer are no trailer: their "TAG" is the
    // middle of an APEv2 header ("APETAGEX") or of a value.
    return std::memcmp(last128, "TAG", 3) == 0 && std::memcmp(last128 + kTrailerSize - 32, "APETAGEX", 8) != 0;
}

int64_t DecimalDigits(const uint8_t* data, size_t count) {
    int64_t value = 0;
    for (size_t i = 0; i < count; ++i) {
        if (data[i] < '0' || data[i] > '9') return -1;
        // With the footer's 6 digits the value is at most 999999.
        value = value * 10 + (data[i] - '0');
    }
    return value;
}

std::optional<int64_t> FindLyrics3Block(TStream& stream, int64_t end) {
    if (end < kLyricsFooterSize + kLyricsBeginSize) return std::nullopt;
    // Footer layout: bytes 0 to 5 are the size digits and bytes 6 to 14 are "LYRICS200".
    std::vector<uint8_t> footer = ReadAt(stream, end - kLyricsFooterSize, kLyricsFooterSize);
    if (footer.size() != kLyricsFooterSize || std::memcmp(footer.data() + 6, "LYRICS200", 9) != 0)
        return std::nullopt;
    int64_t bodySize = DecimalDigits(footer.data(), 6);
    // The size counts the block from LYRICSBEGIN up to the footer. Non-digits give -1 and fail
    // here. With end 1000 and size 200, the block starts at 1000 - 15 - 200 = 785.
    if (bodySize < kLyricsBeginSize) return std::nullopt;
    int64_t start = end - kLyricsFooterSize - bodySize;
    if (start < 0) return std::nullopt;
    std::vector<uint8_t> begin = ReadAt(stream, start, kLyricsBeginSize);
    if (begin.size() != kLyricsBeginSize || std::memcmp(begin.data(), "LYRICSBEGIN", 11) != 0)
        return std::nullopt;
    return start;
}

void ReplaceTail(TStream& stream, int64_t cut, const std::vector<uint8_t>& tail) {
    // A save that changes nothing writes nothing.
    const int64_t length = static_cast<int64_t>(tail.size());
    // The content is read and compared only when the lengths already match.
    if (stream.GetSize() - cut == length && ReadAt(stream, cut, length) == tail) return;
    stream.SetPosition(cut);
    stream.WriteBuffer(tail.data(), static_cast<int64_t>(tail.size()));
    int64_t newEnd = cut + static_cast<int64_t>(tail.size());
    // This only ever shrinks: when the write went past the old end, the size is already newEnd.
    if (stream.GetSize() > newEnd) stream.SetSize(newEnd);
}

}  // namespace velmora::id3v1tail
