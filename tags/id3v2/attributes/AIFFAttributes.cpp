/*
 * Reads the header of an AIFF or AIFC file. It checks the FORM container and its form type, then
 * walks the IFF chunks once to fill TAIFFInformation from the COMM chunk and to note the SSND
 * chunk's size. From these it derives the sample count, play time and bit rate. ExtendedToDouble
 * turns the 80-bit sample rate into a double, and ReadCommon reads the AIFC-only compression type
 * and name that follow the 18 fixed bytes.
 */
#include "tags/id3v2/attributes/AIFFAttributes.h"

#include <algorithm>
#include <cmath>

#include "tags/core/ByteReader.h"
#include "tags/core/Text.h"
#include "tags/riff/ChunkWalker.h"

namespace velmora {

namespace {

// 2 + 4 + 2 + 10 bytes.
constexpr size_t kCommonSize = 18;  // channels, frames, sample size, rate

bool ReadCommon(TBlockReader& in, const TChunk& chunk, bool aifc, TAIFFInformation& info) {
    // The AIFC name is at most 255 bytes after a length byte.
    std::vector<uint8_t> bytes = ChunkBytes(in, chunk, kCommonSize + 4 + 256);
    // A COMM chunk shorter than its fixed fields leaves haveCommon false, so the timing stays
    // zero.
    if (bytes.size() < kCommonSize) return false;
    TByteReader reader(bytes);
    info.Channels = reader.U16BE();
    info.SampleFrames = reader.U32BE();
    info.SampleSize = reader.U16BE();
    info.SampleRate = ExtendedToDouble(reader.Take(10));
    // Plain AIFF stops after the rate. An AIFC chunk too short for the four-character type keeps
    // what was already read.
    if (!aifc || !reader.Has(4)) return true;
    info.CompressionID = Latin1ToUtf16(reader.Take(4), 4);
    if (!reader.Has(1)) return true;
    // The name's length byte is capped at the bytes actually read: a length of 200 with 30 bytes
    // left takes 30.
    size_t length = std::min<size_t>(reader.U8(), reader.Left());
    info.Compression = AnsiToUtf16(reader.Take(length), length);
    return true;
}

}  // namespace

double ExtendedToDouble(const uint8_t bytes[10]) {
    // The sign bit is masked off here and applied at the end. Example: 40 0E AC 44 followed by six
    // zero bytes gives exponent 16398 and mantissa 0xAC44 x 2^48. That yields 0xAC44 x 2^(16398 -
    // 16383 - 63 + 48) = 44100.
    int exponent = ((bytes[0] & 0x7F) << 8) | bytes[1];
    uint64_t mantissa = 0;
    for (int i = 2; i < 10; ++i) mantissa = (mantissa << 8) | bytes[i];
    if (exponent == 0x7FFF) return 0;
    // The integer bit is explicit: value = mantissa x 2^(exponent - bias - 63).
    double value = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
    // Results beyond the range of a double also come out as 0.
    if (!std::isfinite(value)) return 0;
    return (bytes[0] & 0x80) ? -value : value;
}

TStreamTiming ReadAIFFAttributes(TBlockReader& in, int64_t start, TAIFFInformation& info) {
    info = TAIFFInformation{};
    TStreamTiming timing;
    bool aifc = in.Matches(start + 8, "AIFC");
    if (!in.Matches(start, "FORM") || !(aifc || in.Matches(start + 8, "AIFF"))) return timing;

    bool haveCommon = false;
    bool haveSound = false;
    int64_t soundSize = 0;
    // One walk finds both chunks, whichever comes first.
    WalkChunks(in, start + 12, in.Size(), TChunkLayout::IFF, [&](const TChunk& chunk) {
        // Only the first COMM and the first SSND count; later duplicates are skipped.
        if (chunk.ID == "COMM" && !haveCommon) {
            haveCommon = ReadCommon(in, chunk, aifc, info);
        } else if (chunk.ID == "SSND" && !haveSound) {
            haveSound = true;
            soundSize = chunk.Size;
        }
        return !(haveCommon && haveSound);
    });
    if (!haveCommon) return timing;

    timing.SampleCount = info.SampleFrames;
    // Without a sample rate the play time stays 0. For example, 441000 frames at 44100 Hz give 10
    // s.
    if (info.SampleRate > 0) timing.PlayTime = info.SampleFrames / info.SampleRate;
    if (!std::isfinite(timing.PlayTime)) timing.PlayTime = 0;
    // The size is the whole SSND chunk body. For example, 1,764,000 bytes over 10 s give 1764000 /
    // 1250 = 1411.2, so 1411 kbit/s.
    timing.BitRate = KbitPerSecond(static_cast<double>(soundSize), timing.PlayTime);
    return timing;
}

}  // namespace velmora
