#include "tags/id3v2/attributes/MPEGStream.h"

#include <algorithm>

namespace velmora {

namespace {

constexpr int64_t kScanWindow = 1024;
// Enough bytes at a frame's end to see a successor header or a trailing tag.
constexpr size_t kSuccessorBytes = 11;

// A real frame at position (whose header bytes are given); the audio should start at `from`.
bool FrameAt(TBlockReader& in, int64_t from, int64_t position, uint32_t header) {
    TMPEGFrame frame;
    if (!DecodeMPEGFrame(header, frame) || frame.Length == 0) return false;
    const int64_t end = position + frame.Length;
    const std::vector<uint8_t> next = in.Bytes(end, kSuccessorBytes);
    return ConfirmsMPEGFrame(frame, next.data(), next.size(), position == from && end + 4 > in.Size());
}

}  // namespace

bool FindFirstMPEGFrame(TBlockReader& in, int64_t from, uint32_t searchLength, TMPEGHeader& info) {
    searchLength = std::min(searchLength, kMaxMPEGSearchLength);
    const int64_t limit = std::min<int64_t>(from + searchLength, in.Size() - 3);  // candidate positions < limit
    for (int64_t base = std::max<int64_t>(from, 0); base < limit; base += kScanWindow) {
        std::vector<uint8_t> window = in.Bytes(base, static_cast<size_t>(std::min(kScanWindow, limit - base) + 3));
        for (size_t i = 0; i + 3 < window.size(); ++i) {
            if (window[i] != 0xFF || (window[i + 1] & 0xE0) != 0xE0) continue;
            const int64_t position = base + static_cast<int64_t>(i);
            if (!FrameAt(in, from, position, MPEGHeaderAt(&window[i]))) continue;
            DecodeMPEGHeader(MPEGHeaderAt(&window[i]), info);
            info.Position = position;
            // A frame cut short by the end of the file says nothing of the stream it began.
            std::vector<uint8_t> frame = in.Bytes(info.Position, info.FrameSize);
            if (frame.size() == info.FrameSize) ReadMPEGInfoFrame(frame.data(), frame.size(), info);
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
