// The format and data chunks of a RIFF WAVE or RF64 file.
#pragma once

#include <cstdint>

#include "tags/core/BlockReader.h"
#include "tags/core/StreamTiming.h"

namespace velmora {

// The format chunk as stored (little-endian), preceded by its size.
struct TWaveFmt {
    uint32_t fmtSize = 0;
    uint16_t FormatTag = 0;
    uint16_t Channels = 0;
    uint32_t SamplesPerSec = 0;
    uint32_t AvgBytesPerSec = 0;
    uint16_t BlockAlign = 0;
    uint16_t BitsPerSample = 0;
    // The extensible format's fields; zero for any other format tag.
    uint16_t cbSize = 0;
    uint16_t ValidBitsPerSample = 0;
    uint32_t ChannelMask = 0;
    uint8_t SubFormat[16] = {};
};

constexpr uint16_t kWaveFormatExtensible = 0xFFFE;

// Where the samples are: the data chunk's body and its size as far as present.
struct TWaveData {
    int64_t Start = 0;
    int64_t Size = 0;
};

// Reads the "RIFF"/"RF64" file that starts at `start` into fmt and derives the
// timing: sample count from ds64 (RF64), from the fact chunk (formats whose
// blocks hold many samples) or data size / block align; play time = samples /
// sample rate; bit rate = average bytes per second / 125. Every size is bounded
// by the bytes in the stream. Zero timing when the chunks are missing or broken.
TStreamTiming ReadWaveAttributes(TBlockReader& in, int64_t start, TWaveFmt& fmt, TWaveData* data = nullptr);

}  // namespace velmora
