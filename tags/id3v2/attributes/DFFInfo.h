// The property and sound chunks of a DFF (DSDIFF) file.
#pragma once

#include <cstdint>
#include <string>

#include "tags/core/Stream.h"
#include "tags/core/BlockReader.h"

namespace velmora {

class TDFFInfo {
public:
    std::u16string FormatVersion;    // "1.0", "1.3", "1.4", "1.5" or empty
    uint32_t SampleRate = 0;
    uint16_t ChannelNumber = 0;
    std::u16string CompressionName;  // "Not Compressed" or "DST Encoded"
    int64_t SampleCount = 0;         // per channel
    double PlayTime = 0;
    uint32_t BitRate = 0;            // kbit/s
    int64_t SoundDataLength = 0;     // bytes of the sound chunk present in the file
    uint32_t DSTFramesCount = 0;
    uint16_t DSTFramesRate = 0;
    double Ratio = 0;  // sound data over the same samples at one bit per sample and channel

    void ResetData() { *this = TDFFInfo{}; }
    // False when the file cannot be opened or is no DFF file.
    bool LoadFromFile(const std::string& fileName);
    bool LoadFromStream(TStream& stream);
    bool LoadFromStream(TBlockReader& in, int64_t start);

private:
    // Sample count, play time, bit rate and ratio from the chunks read.
    void Derive(bool compressed);
};

}  // namespace velmora
