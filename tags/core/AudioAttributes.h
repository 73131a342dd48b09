// The audio stream's properties, asked of whichever loaded format knows them.
#pragma once

#include <cstdint>

#include "tags/core/FormatBinding.h"

namespace velmora {

class TTags;

class TSourceAudioAttributes {
public:
    explicit TSourceAudioAttributes(TTags* parent) : Parent(parent) {}

    TTags* const Parent;

    uint32_t Channels() const;
    uint32_t SamplesPerSec() const;
    uint32_t BitsPerSample() const;
    double PlayTime() const;  // seconds
    int64_t SampleCount() const;
    uint32_t BitRate() const;  // kbit/s

private:
    double Ask(TAudioAttribute attribute) const;
};

}  // namespace velmora
