// The stream properties of an MP4 file, from the movie header, the track
// headers and the sample descriptions.
#pragma once

#include <cstdint>
#include <vector>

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

// Play time and bit rate from the first "moov" and the first "mdat"; with
// `tracks`, the audio and video properties of every track of every "moov"
// (the last audio track wins). Damaged atoms leave what they would give at 0.
TMP4MediaAttributes ReadMediaAttributes(TMP4Reader& reader, const std::vector<TMP4AtomHeader>& topLevel,
                                        bool tracks);

}  // namespace velmora
