// The end of a file as the ID3v1 code sees it: audio (and perhaps an APEv2
// tag), then perhaps a Lyrics3 v2 block, then the 128-byte ID3v1 trailer.
// Every offset here is checked against the bytes the stream really has.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tags/core/Stream.h"

namespace velmora::id3v1tail {

constexpr int64_t kTrailerSize = 128;
constexpr int64_t kLyricsFooterSize = 15;     // 6 size digits and "LYRICS200"
constexpr int64_t kLyricsBeginSize = 11;      // "LYRICSBEGIN"
constexpr int64_t kMaxLyricsFieldData = 99999;
constexpr int64_t kMaxLyricsBlockBody = 999999;

// Up to count bytes at offset; fewer when the stream ends first.
std::vector<uint8_t> ReadAt(TStream& stream, int64_t offset, int64_t count);

// True when the stream's last 128 bytes begin with "TAG" and are not the end
// of an APEv2 tag.
bool EndsWithTrailer(TStream& stream);
// Whether the last 128 bytes of a stream are an ID3v1 trailer.
bool IsTrailer(const uint8_t* last128);

// The value of count ASCII decimal digits; -1 when any byte is not a digit.
int64_t DecimalDigits(const uint8_t* data, size_t count);

// Where a complete Lyrics3 v2 block that ends at `end` begins. nullopt when the
// bytes in front of `end` are no such block: a marker is missing, the size
// digits are not digits, or the size points before the start of the stream.
std::optional<int64_t> FindLyrics3Block(TStream& stream, int64_t end);

// Writes tail at cut and only then drops whatever the stream still holds
// behind it, so the bytes before cut are never at risk. A stream that already
// ends with tail at cut is not written to.
void ReplaceTail(TStream& stream, int64_t cut, const std::vector<uint8_t>& tail);

}  // namespace velmora::id3v1tail
