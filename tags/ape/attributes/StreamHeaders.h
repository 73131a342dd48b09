// The WavPack, Musepack and Monkey's Audio headers that a container's
// options ask for, read beside the APEv2 tag of the same file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tags/core/AudioAttributes.h"
#include "tags/core/Stream.h"

namespace velmora {

class TTags;

// The sizes of the tags around the audio, left out of the bit rates.
struct TTagSpans {
    int64_t Leading = 0;   // an ID3v2 tag in front
    int64_t Trailing = 0;  // APEv2, Lyrics3 and ID3v1 behind
};

// For a file, the one reader its extension (".WV", ".MPC", ".APE") calls for;
// for a stream (empty extension) the first enabled reader that finds a valid
// header. nullptr when none is enabled or valid.
std::unique_ptr<TStreamHeaderAttributes> ReadStreamHeader(const TTags& tags, TStream& stream,
                                                          const std::string& extension, const TTagSpans& spans);

}  // namespace velmora
