// Finding the first MPEG audio frame behind a leading tag, and the play time,
// sample count and bit rate that follow from it.
#pragma once

#include <cstdint>

#include "tags/core/BlockReader.h"
#include "tags/id3v2/attributes/MPEGHeader.h"
#include "tags/core/StreamTiming.h"

namespace velmora {

constexpr uint32_t kDefaultMPEGSearchLength = 4096;
// Whatever the caller asks for, the search never walks further than this: a
// file with no audio frame in its first mebibyte is not read byte by byte to its end.
constexpr uint32_t kMaxMPEGSearchLength = 1 << 20;

// Tries up to searchLength byte positions from `from` for a real frame (as
// FindMPEGFrame tells one). On success fills info's header fields and Position
// and reads any Xing/Info/LAME or VBRI header in that frame.
bool FindFirstMPEGFrame(TBlockReader& in, int64_t from, uint32_t searchLength, TMPEGHeader& info);

// The timing of a stream whose first frame is described by info and whose
// audio ends at audioEnd (before any trailing tags):
// - with a frame count: samples = frames x samples per frame - encoder delay -
//   padding (never below 0), play time = samples / sample rate;
// - else play time = audio bytes x 8 / 1000 / header bit rate;
// - bit rate: for VBR streams audio bytes / (play time x 125), half up; else the header's.
TStreamTiming MPEGTiming(const TMPEGHeader& info, int64_t audioEnd);

}  // namespace velmora
