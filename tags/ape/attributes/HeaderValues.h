// What the WavPack, Musepack and Monkey's Audio readers share: their bit
// rate rule and the way they answer the container.
#pragma once

#include <cstdint>
#include <optional>

#include "tags/core/FormatBinding.h"
#include "tags/core/StreamTiming.h"

namespace velmora {

// kbit/s of `bytes` over `seconds`, rounded up from the half as these formats
// count it; 0 without a play time or when it would not fit.
inline uint32_t RoundedUpKbit(double bytes, double seconds) {
    if (!(seconds > 0) || !(bytes > 0)) return 0;
    const double rate = RoundHalfEven(bytes / (seconds * 125) + 0.5);
    return rate < 4294967295.0 ? static_cast<uint32_t>(rate) : 0;
}

// The stream properties a header knows. Bits per sample of 0 is "not known"
// (the question goes on) unless the stream is lossy and has none.
struct THeaderValues {
    uint32_t Channels = 0, SampleRate = 0, Bits = 0;
    int64_t Samples = 0;
    double BitRate = 0, PlayTime = 0;
    bool Lossy = false;
};

inline std::optional<double> HeaderAttribute(const THeaderValues& values, TAudioAttribute attribute) {
    switch (attribute) {
    case TAudioAttribute::Channels: return values.Channels;
    case TAudioAttribute::SamplesPerSec: return values.SampleRate;
    case TAudioAttribute::BitsPerSample:
        if (values.Lossy) return 0;
        return values.Bits != 0 ? std::optional<double>(values.Bits) : std::nullopt;
    case TAudioAttribute::SampleCount: return static_cast<double>(values.Samples);
    case TAudioAttribute::BitRate: return values.BitRate;
    case TAudioAttribute::PlayTime: return values.PlayTime;
    }
    return std::nullopt;
}

}  // namespace velmora
