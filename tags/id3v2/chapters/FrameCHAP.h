// The chapter frame: an element ID, start and end time in milliseconds, start
// and end byte offset (stored as given; 0xFFFFFFFF conventionally means
// "unused"), then sub-frames such as the chapter's title.
#pragma once

#include <cstdint>
#include <string>

#include "tags/id3v2/chapters/FrameWithSubFrames.h"

namespace velmora {

class TID3v2FrameCHAP : public TID3v2FrameWithSubFrames {
public:
    using TID3v2FrameWithSubFrames::TID3v2FrameWithSubFrames;

    std::u16string ElementID;
    uint32_t StartTime = 0;
    uint32_t EndTime = 0;
    uint32_t StartOffset = 0;
    uint32_t EndOffset = 0;

protected:
    void ClearFields() override;
    void ReadFields(TByteReader& reader) override;
    bool WriteFields(std::vector<uint8_t>& out) const override;
    void AssignFields(const TID3v2FrameWithSubFrames& source) override;
};

}  // namespace velmora
