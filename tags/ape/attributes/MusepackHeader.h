// The header of a Musepack stream: stream versions 4 to 7.1, and 8.
#pragma once

#include <cstdint>
#include <string>

#include "tags/core/AudioAttributes.h"
#include "tags/core/Stream.h"

namespace velmora {

class TMPEGplus : public TStreamHeaderAttributes {
public:
    // id3v2Size: bytes of a tag in front of the stream; restTagsTotalSize:
    // bytes of the tags at the end. Both are left out of the bit rate.
    bool LoadFromStream(TStream& stream, int64_t id3v2Size, int64_t restTagsTotalSize);
    bool LoadFromFile(const std::string& fileName, int64_t id3v2Size, int64_t restTagsTotalSize);

    bool Valid() const { return FValid; }
    std::optional<double> Attribute(TAudioAttribute attribute) const override;
    uint32_t GetBitRate() const;
    double GetDuration() const;
    bool GetCorrupted() const;
    std::string GetProfile() const;
    std::string GetChannelMode() const;
    std::string GetVersionString() const;
    double GetRatio() const;

    bool FValid = false;
    int FChannelModeID = 0;
    int64_t FFileSize = 0;
    uint32_t FFrameCount = 0;
    uint32_t FSampleRate = 0;
    uint32_t FBitRate = 0;  // the header's bit rate field (versions 4 and 5)
    int FStreamVersion = 0; // 4, 5, 6, 7, 71 or 8
    int FProfileID = 0;
    int64_t FTagsSize = 0;
    std::string FEncoder;
    int64_t FSampleCount = 0;
    uint32_t FChannelCount = 0;
    bool FSV8 = false;

private:
    bool ReadSV8(TStream& stream, int64_t start);
    bool ReadSV4To7(TStream& stream, int64_t start);
};

}  // namespace velmora
