// The header of a Monkey's Audio file: the old layout (before version 3.98)
// and the descriptor and header of later versions.
#pragma once

#include <cstdint>
#include <string>

#include "tags/core/AudioAttributes.h"
#include "tags/core/Stream.h"

namespace velmora {

// The fields are public and are filled by LoadFromStream; after a failed load they hold their
// defaults.
class TMonkey : public TStreamHeaderAttributes {
public:
    bool LoadFromStream(TStream& stream, int64_t id3v2Size, int64_t restTagsTotalSize);
    bool LoadFromFile(const std::string& fileName, int64_t id3v2Size, int64_t restTagsTotalSize);

    bool Valid() const { return FValid; }
    std::optional<double> Attribute(TAudioAttribute attribute) const override;
    double GetRatio() const;

    bool FValid = false;
    int FVersion = 0;
    std::string FVersionStr;  // "3.99"
    uint32_t FChannels = 0;
    uint32_t FSampleRate = 0;
    uint32_t FBits = 0;
    // Read only from the old layout, and used only when FHasPeakLevel is set.
    uint32_t FPeakLevel = 0;
    double FPeakLevelRatio = 0;
    int64_t FTotalSamples = 0;
    uint32_t FBitrate = 0;  // kbit/s
    double FDuration = 0;
    // The values 0 and 1000 to 6000 in steps of 1000 get a name in FCompressionModeStr; any other
    // value shows as its number.
    int FCompressionMode = 0;
    std::string FCompressionModeStr;
    uint16_t FFormatFlags = 0;
    bool FHasPeakLevel = false;
    bool FHasSeekElements = false;
    bool FWavNotStored = false;
    // Size of the whole stream, tags included, as used by GetRatio; the bit rate uses it less the
    // tags.
    int64_t FFileSize = 0;

private:
    bool Read(TStream& stream, int64_t start, int64_t tagsSize);
};

}  // namespace velmora
