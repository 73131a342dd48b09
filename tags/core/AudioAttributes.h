// The audio stream's properties, asked of whichever loaded format knows them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "tags/core/FormatBinding.h"

namespace velmora {

class TTags;

// The header of an audio stream that a format reads for itself (WavPack,
// Musepack, Monkey's Audio): when present it answers before any tag format.
class TStreamHeaderAttributes {
public:
    virtual ~TStreamHeaderAttributes() = default;
    // nullopt lets the question go on to the tag formats.
    virtual std::optional<double> Attribute(TAudioAttribute attribute) const = 0;
};

class TSourceAudioAttributes {
public:
    explicit TSourceAudioAttributes(TTags* parent) : Parent(parent) {}

    TTags* const Parent;
    // Set by a format's load, freed by the container's Clear.
    std::unique_ptr<TStreamHeaderAttributes> StreamHeader;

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
