// The header of a WavPack file (version 4 blocks, or the RIFF header that
// version 3 files keep in front of their own header).
#pragma once

#include <cstdint>
#include <string>

#include "tags/core/AudioAttributes.h"
#include "tags/core/Stream.h"

namespace velmora {

class TWAVPackfile : public TStreamHeaderAttributes {
public:
    // tagSize: bytes of the tags at the end, left out of the bit rate.
    bool LoadFromStream(TStream& stream, int64_t tagSize);
    bool LoadFromFile(const std::string& fileName, int64_t tagSize);

    bool Valid() const { return FValid; }
    std::optional<double> Attribute(TAudioAttribute attribute) const override;
    std::string ChannelMode() const;
    double Ratio() const;

    int64_t FFileSize = 0;
    bool FValid = false;
    uint16_t FFormatTag = 0;
    int FVersion = 0;
    uint32_t FChannels = 0;
    uint32_t FSampleRate = 0;
    uint32_t FBits = 0;
    double FBitrate = 0;   // kbit/s
    double FDuration = 0;  // seconds
    std::string FEncoder;
    int64_t FTagSize = 0;
    int64_t FSamples = 0;
    int64_t FBSamples = 0;  // samples of the first block

private:
    void Reset();
    bool ReadVersion4(TStream& stream);
    bool ReadVersion3(TStream& stream);
};

}  // namespace velmora
