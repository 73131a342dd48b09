// MPEG audio frame headers (ISO/IEC 11172-3, 13818-3 and the unofficial
// version 2.5), and telling a real frame from bytes that only look like a
// sync. Recognising a file's format and reading an MPEG stream's attributes
// both go through this.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tags/core/Stream.h"

namespace velmora {

enum TMPEGVersion : int32_t { tmpegvUnknown, tmpegv1, tmpegv2, tmpegv25 };
enum TMPEGLayer : int32_t { tmpeglUnknown, tmpegl1, tmpegl2, tmpegl3 };

// Bit rate value of a free-format header (index 0): no frame length follows from it.
constexpr uint32_t kMPEGFreeFormatBitRate = 0xFFFF;
// The longest frame a header can describe (layer II, version 2.5, 160 kbit/s
// at 8 kHz, padded), header included.
constexpr uint32_t kMaxMPEGFrameLength = 2881;

// A stream is MPEG audio when a real frame starts within this many positions
// of where its audio should start (behind any ID3v2 tags).
constexpr size_t kMPEGRecognitionPositions = 1025;

// What a frame header says about the frame it starts.
struct TMPEGFrame {
    TMPEGVersion Version = tmpegvUnknown;
    TMPEGLayer Layer = tmpeglUnknown;
    uint32_t BitRate = 0;  // kbit/s; kMPEGFreeFormatBitRate for a free-format frame
    uint32_t SampleRate = 0;
    bool Padding = false;
    uint32_t Length = 0;  // bytes, header included, truncated as the standards say; 0 for free format
};

// Decodes the 4 header bytes (big-endian). False when they are no valid
// header: no sync, a reserved version or layer, the bad bit-rate index 15 or
// the reserved sample-rate index.
bool DecodeMPEGFrame(uint32_t header, TMPEGFrame& frame);

// 384 for layer I; 1152 for layer II and for layer III of version 1; 576 for
// layer III of versions 2 and 2.5; 0 when unknown.
uint32_t MPEGSamplesPerFrame(TMPEGVersion version, TMPEGLayer layer);

// The 4 bytes at `bytes` as a big-endian value.
uint32_t MPEGHeaderAt(const uint8_t* bytes);

// Whether the bytes begin a tag that may stand behind the audio: an ID3v1
// trailer, a Lyrics3 v2 block or an APEv2 tag.
bool StartsTrailingTag(const uint8_t* bytes, size_t count);

// Whether a frame whose header decoded to `frame` is real, told by the bytes
// where it ends (`next`, count of them available, up to the 11 a trailing tag
// needs): a header of the same version, layer and sample rate, or a trailing
// tag. With fewer than 4 bytes left, the header alone counts only when
// `mayStandAlone`: the frame ends the stream (a one-frame file, or one cut
// short) and starts where the audio must start, right behind any tags.
// Free-format frames, of unknown length, never count.
bool ConfirmsMPEGFrame(const TMPEGFrame& frame, const uint8_t* next, size_t count, bool mayStandAlone);

// The first of the first `positions` offsets in data (which starts where the
// audio should) at which a real frame starts, as ConfirmsMPEGFrame tells it;
// dataEndsStream says whether data reaches the end of the stream. -1 when none.
int64_t FindMPEGFrame(const uint8_t* data, size_t size, size_t positions, bool dataEndsStream);

// Whether MPEG audio starts at `start` of the stream: a real frame within
// kMPEGRecognitionPositions positions. Leaves the position undefined.
bool StartsMPEGAudio(TStream& stream, int64_t start);

}  // namespace velmora
