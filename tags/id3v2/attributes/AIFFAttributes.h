// The common ("COMM") and sound data ("SSND") chunks of an AIFF or AIFC file.
#pragma once

#include <cstdint>
#include <string>

#include "tags/core/BlockReader.h"
#include "tags/core/StreamTiming.h"

namespace velmora {

struct TAIFFInformation {
    uint16_t Channels = 0;
    uint32_t SampleFrames = 0;
    uint16_t SampleSize = 0;  // bits
    double SampleRate = 0;
    std::u16string CompressionID;  // AIFC only: four characters such as "NONE", "fl32"
    std::u16string Compression;    // AIFC only: the compression's name
};

// The 80-bit big-endian IEEE 754 extended number of an AIFF COMM chunk; 0 for
// infinities and NaNs, which no sample rate can be.
double ExtendedToDouble(const uint8_t bytes[10]);

// Reads the "FORM" file that starts at `start`; play time = sample frames /
// sample rate, bit rate = SSND size / (play time x 125), half up, the sample
// count is the sample frames. Zero timing without a usable COMM chunk.
TStreamTiming ReadAIFFAttributes(TBlockReader& in, int64_t start, TAIFFInformation& info);

}  // namespace velmora
