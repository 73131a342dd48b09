// The three values every host-file reader derives from its headers.
#pragma once

#include <cmath>
#include <cstdint>

namespace velmora {

struct TStreamTiming {
    double PlayTime = 0;      // seconds
    int64_t SampleCount = 0;  // per channel
    uint32_t BitRate = 0;     // kbit/s
};

// Average kbit/s of `bytes` over `seconds`, half up; 0 without a play time.
inline uint32_t KbitPerSecond(double bytes, double seconds) {
    if (!(seconds > 0) || !(bytes > 0)) return 0;
    double rate = std::floor(bytes / (seconds * 125) + 0.5);
    return rate < 4294967295.0 ? static_cast<uint32_t>(rate) : 0;
}

// Nearest integer, halves to even; 0 for values out of range or not finite.
inline double RoundHalfEven(double value) {
    if (!std::isfinite(value)) return 0;
    return std::nearbyint(value);
}

}  // namespace velmora
