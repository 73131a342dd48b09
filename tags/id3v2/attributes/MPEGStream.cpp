#include "tags/id3v2/attributes/MPEGStream.h"

#include <algorithm>

namespace velmora {

namespace {

constexpr int64_t kScanWindow = 1024;

uint32_t BigEndian32(const uint8_t* bytes) {
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
}

// A frame header at position whose successor confirms it.
bool ConfirmedFrameAt(TBlockReader& in, int64_t position, uint32_t header, TMPEGHeader& info) {
    TMPEGHeader first;
    if (!DecodeMPEGHeader(header, first) || first.FrameSize == 0) return false;
    uint8_t next[4];
    TMPEGHeader second;
    if (!in.Read(position + first.FrameSize, next, 4) || !DecodeMPEGHeader(BigEndian32(next), second)) return false;
    if (second.Version != first.Version || second.Layer != first.Layer || second.SampleRate != first.SampleRate)
        return false;
    info = first;
    info.Position = position;
    return true;
}

}  // namespace

bool FindFirstMPEGFrame(TBlockReader& in, int64_t from, uint32_t searchLength, TMPEGHeader& info) {
    searchLength = std::min(searchLength, kMaxMPEGSearchLength);
    const int64_t limit = std::min<int64_t>(from + searchLength, in.Size() - 3);  // candidate positions < limit
    for (int64_t base = std::max<int64_t>(from, 0); base < limit; base += kScanWindow) {
        std::vector<uint8_t> window = in.Bytes(base, static_cast<size_t>(std::min(kScanWindow, limit - base) + 3));
        for (size_t i = 0; i + 3 < window.size(); ++i) {
            if (window[i] != 0xFF || (window[i + 1] & 0xE0) != 0xE0) continue;
            if (!ConfirmedFrameAt(in, base + static_cast<int64_t>(i), BigEndian32(&window[i]), info)) continue;
            std::vector<uint8_t> frame = in.Bytes(info.Position, info.FrameSize);
            ReadMPEGInfoFrame(frame.data(), frame.size(), info);
            return true;
        }
    }
    return false;
}

TStreamTiming MPEGTiming(const TMPEGHeader& info, int64_t audioEnd) {
    TStreamTiming timing;
    const double audioBytes = static_cast<double>(std::max<int64_t>(audioEnd - info.Position, 0));
    const int64_t samplesPerFrame = MPEGSamplesPerFrame(info);
    if (info.FrameCount > 0 && info.SampleRate > 0) {
        int64_t samples = info.FrameCount * samplesPerFrame - info.EncoderDelay - info.EncoderPadding;
        timing.SampleCount = std::max<int64_t>(samples, 0);
        timing.PlayTime = static_cast<double>(timing.SampleCount) / info.SampleRate;
    } else if (info.BitRate > 0 && info.BitRate != kMPEGFreeFormatBitRate) {
        timing.PlayTime = audioBytes * 8 / 1000 / info.BitRate;
    }
    if (info.VBR && timing.PlayTime > 0)
        timing.BitRate = KbitPerSecond(audioBytes, timing.PlayTime);
    else
        timing.BitRate = info.BitRate;
    return timing;
}

}  // namespace velmora
