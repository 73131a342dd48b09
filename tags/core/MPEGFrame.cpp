/*
 * Decodes 32-bit MPEG audio frame headers into version, layer, bit rate, sample rate, padding and
 * frame length, and tells real frames from bytes that only look like a sync. A frame counts as
 * real when, where its computed length ends, another header of the same version, layer and sample
 * rate follows, or a trailing tag does. FindMPEGFrame tries this at each offset of a buffer.
 * StartsMPEGAudio reads enough bytes for the frame at the last offset tried to be checked even at
 * the longest frame length.
 */
#include "tags/core/MPEGFrame.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace velmora {

namespace {

// kbit/s by bit rate index; index 0 (free format) and 15 (bad) are handled apart.
constexpr uint16_t kBitRatesV1[3][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // layer III
};
// Shared by versions 2 and 2.5.
constexpr uint16_t kBitRatesV2[2][15] = {
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},  // layer I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},       // layers II and III
};
// Rows by version; sample-rate index 3 is rejected before this table is read.
constexpr uint32_t kSampleRates[3][3] = {
    {44100, 48000, 32000},  // version 1
    {22050, 24000, 16000},  // version 2
    {11025, 12000, 8000},   // version 2.5
};

// Index 15 is rejected by DecodeMPEGFrame first, so index stays within 0..14; layer minus tmpegl1
// picks row 0..2 of the version 1 table.
uint32_t BitRateOf(TMPEGVersion version, TMPEGLayer layer, uint32_t index) {
    if (index == 0) return kMPEGFreeFormatBitRate;
    if (version == tmpegv1) return kBitRatesV1[layer - tmpegl1][index];
    return kBitRatesV2[layer == tmpegl1 ? 0 : 1][index];
}

uint32_t LengthOf(const TMPEGFrame& frame) {
    // Free format, or a frame not yet decoded, has no computable length and yields 0.
    if (frame.BitRate == 0 || frame.BitRate == kMPEGFreeFormatBitRate || frame.SampleRate == 0) return 0;
    const uint32_t padding = frame.Padding ? 1 : 0;
    if (frame.Layer == tmpegl1) return (12 * frame.BitRate * 1000 / frame.SampleRate + padding) * 4;
    // Layer III version 1 at 128 kbit/s and 44100 Hz: 1152/8*128000/44100 = 417 bytes, 418 when
    // padded; 144*448*1000 still fits in 32 bits.
    return MPEGSamplesPerFrame(frame.Version, frame.Layer) / 8 * frame.BitRate * 1000 / frame.SampleRate + padding;
}

bool StartsWith(const uint8_t* bytes, size_t count, const char* marker) {
    const size_t length = std::strlen(marker);
    // A tail shorter than the marker never matches.
    return count >= length && std::memcmp(bytes, marker, length) == 0;
}

}  // namespace

bool DecodeMPEGFrame(uint32_t header, TMPEGFrame& frame) {
    // All 11 sync bits must be set.
    if ((header & 0xFFE00000u) != 0xFFE00000u) return false;
    static constexpr TMPEGVersion kVersions[4] = {tmpegv25, tmpegvUnknown, tmpegv2, tmpegv1};
    static constexpr TMPEGLayer kLayers[4] = {tmpeglUnknown, tmpegl3, tmpegl2, tmpegl1};
    // Two-bit fields index the tables; version field 1 and layer field 0 map to Unknown and are
    // rejected below.
    const TMPEGVersion version = kVersions[(header >> 19) & 3];
    const TMPEGLayer layer = kLayers[(header >> 17) & 3];
    const uint32_t bitRateIndex = (header >> 12) & 0xF;
    const uint32_t sampleRateIndex = (header >> 10) & 3;
    if (version == tmpegvUnknown || layer == tmpeglUnknown || bitRateIndex == 15 || sampleRateIndex == 3) return false;

    frame.Version = version;
    frame.Layer = layer;
    frame.BitRate = BitRateOf(version, layer, bitRateIndex);
    frame.SampleRate = kSampleRates[version == tmpegv1 ? 0 : version == tmpegv2 ? 1 : 2][sampleRateIndex];
    frame.Padding = (header >> 9) & 1;
    // Computed last, since LengthOf reads the fields just set.
    frame.Length = LengthOf(frame);
    return true;
}

uint32_t MPEGSamplesPerFrame(TMPEGVersion version, TMPEGLayer layer) {
    switch (layer) {
    case tmpegl1: return 384;
    case tmpegl2: return 1152;
    case tmpegl3: return version == tmpegv1 ? 1152 : version == tmpegvUnknown ? 0 : 576;
    default: return 0;
    }
}

uint32_t MPEGHeaderAt(const uint8_t* bytes) {
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
}

bool StartsTrailingTag(const uint8_t* bytes, size_t count) {
    // These markers start an ID3v1 tag, an APEv2 tag and a Lyrics3 v2 block; the longest needs 11
    // bytes.
    return StartsWith(bytes, count, "TAG") || StartsWith(bytes, count, "APETAGEX") ||
           StartsWith(bytes, count, "LYRICSBEGIN");
}

bool ConfirmsMPEGFrame(const TMPEGFrame& frame, const uint8_t* next, size_t count, bool mayStandAlone) {
    if (frame.Length == 0) return false;
    if (count < 4) return mayStandAlone;
    TMPEGFrame successor;
    // Bit rate and padding may differ between frames, so only version, layer and sample rate must
    // match.
    if (DecodeMPEGFrame(MPEGHeaderAt(next), successor))
        return successor.Version == frame.Version && successor.Layer == frame.Layer &&
               successor.SampleRate == frame.SampleRate;
    // Bytes that are no header still confirm the frame when a trailing tag starts there.
    return StartsTrailingTag(next, count);
}

int64_t FindMPEGFrame(const uint8_t* data, size_t size, size_t positions, bool dataEndsStream) {
    // at + 4 <= size keeps the whole header inside the buffer.
    for (size_t at = 0; at < positions && at + 4 <= size; ++at) {
        // A cheap sync test before the full decode.
        if (data[at] != 0xFF || (data[at + 1] & 0xE0) != 0xE0) continue;
        TMPEGFrame frame;
        if (!DecodeMPEGFrame(MPEGHeaderAt(data + at), frame)) continue;
        const size_t end = at + frame.Length;
        const size_t left = end < size ? size - end : 0;
        // When the frame ends beyond the buffer, left is 0, so it counts only as the whole
        // stream's first frame; anywhere else it is rejected.
        if (ConfirmsMPEGFrame(frame, data + std::min(end, size), left, dataEndsStream && at == 0))
            return static_cast<int64_t>(at);
    }
    return -1;
}

bool StartsMPEGAudio(TStream& stream, int64_t start) {
    stream.SetPosition(start);
    // 1025 offsets plus the longest frame (2881) plus 4 bytes, so the header after a frame at the
    // last offset is still inside the buffer.
    const std::vector<uint8_t> bytes = stream.ReadBytes(kMPEGRecognitionPositions + kMaxMPEGFrameLength + 4);
    // True when the bytes read reach the stream's size, i.e. no more data follows them.
    const bool endsStream = start + static_cast<int64_t>(bytes.size()) >= stream.GetSize();
    return FindMPEGFrame(bytes.data(), bytes.size(), kMPEGRecognitionPositions, endsStream) >= 0;
}

}  // namespace velmora
