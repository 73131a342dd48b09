// The "fmt " chunk of a DSF (DSD stream file) file.
#pragma once

#include <cstdint>

#include "tags/core/BlockReader.h"

namespace velmora {

enum TDSFChannelType : int32_t {
    dsfctUnknown,
    dsfctMono,
    dsfctStereo,
    dsfct3Channels,
    dsfctQuad,
    dsfct4Channels,
    dsfct5Channels,
    dsfct51Channels,
};

class TDSFInfo {
public:
    uint32_t FormatVersion = 0;
    uint32_t FormatID = 0;
    TDSFChannelType ChannelType = dsfctUnknown;
    uint32_t ChannelNumber = 0;
    uint32_t SamplingFrequency = 0;
    uint32_t BitsPerSample = 0;
    uint64_t SampleCount = 0;  // per channel
    uint32_t BlockSizePerChannel = 0;
    double PlayTime = 0;  // SampleCount / SamplingFrequency

    void Clear() { *this = TDSFInfo{}; }
    void Assign(const TDSFInfo& source) { *this = source; }
    // kbit/s of the undecoded stream, halves to even; 0 without a play time.
    uint32_t BitRate() const;

    // Reads the file that starts at `start` ("DSD " chunk, then "fmt "); false,
    // with everything cleared, when the chunks are missing or cut short.
    bool LoadFromStream(TBlockReader& in, int64_t start);
};

}  // namespace velmora
