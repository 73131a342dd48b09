// The stream properties of an MP4 file, from the movie header, the track
// headers and the sample descriptions.
#pragma once

#include <cstdint>

#include "tags/mp4/MP4Atoms.h"
#include "tags/mp4/MP4Reader.h"

namespace velmora {

enum TMP4AudioFormat : int32_t {
    mp4afUnknown = 0,
    mp4afAAC = 1,
    mp4afALAC = 2,
    mpfafAC3 = 3,
};

struct TMP4MediaAttributes {
    double Playtime = 0;  // seconds
    uint16_t AudioChannelCount = 0;
    uint32_t AudioResolution = 0;  // bits per sample
    uint32_t AudioSampleRate = 0;  // Hz
    uint32_t BitRate = 0;          // kbit/s, from the size of the first "mdat"
    uint32_t VideoWidth = 0;
    uint32_t VideoHeight = 0;
    TMP4AudioFormat AudioFormat = mp4afUnknown;
};

// The play time that a movie header gives (0 when it has no time scale or duration).
double MovieHeaderPlaytime(TMP4Reader& reader, const TMP4AtomHeader& mvhd);
// The audio and video properties of a track: its picture size, when at least
// the one held, and its audio format, channels, bits and sample rate.
void ReadTrackAttributes(TMP4Reader& reader, const TMP4AtomHeader& trak, TMP4MediaAttributes& media);
// kbit/s of `mediaSize` bytes over the play time (0 without one).
uint32_t BitRateOf(int64_t mediaSize, double playtime);

}  // namespace velmora
