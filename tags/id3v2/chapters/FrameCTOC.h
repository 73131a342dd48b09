// The table-of-contents frame: an element ID, flags (top level, ordered), the
// element IDs of its children (chapters or further tables), then sub-frames
// such as the table's title.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tags/id3v2/chapters/FrameWithSubFrames.h"

namespace velmora {

class TID3v2FrameCTOC : public TID3v2FrameWithSubFrames {
public:
    using TID3v2FrameWithSubFrames::TID3v2FrameWithSubFrames;

    // The entry count on disk is one byte.
    static constexpr size_t kMaxChildren = 255;

    std::u16string ElementID;
    uint8_t CTOCFlags = 0;  // bit 1 top level, bit 0 ordered
    std::vector<std::u16string> ChildElementIDs;

    // CTOCFlags becomes 2 for top level plus 1 for ordered.
    void SetFlagBits(bool topLevel, bool ordered);
    bool TopLevelBit() const { return CTOCFlags & 0x02; }
    bool OrderedBit() const { return CTOCFlags & 0x01; }

    // Appends a child ID; false, with the list unchanged, when it is full.
    bool AddChapter(const std::u16string& elementID);
    // Removes every child ID equal to elementID; true when one was removed.
    bool DeleteChapter(const std::u16string& elementID);

protected:
    void ClearFields() override;
    void ReadFields(TByteReader& reader) override;
    // False with more children than the count byte can state.
    bool WriteFields(std::vector<uint8_t>& out) const override;
    void AssignFields(const TID3v2FrameWithSubFrames& source) override;
};

}  // namespace velmora
