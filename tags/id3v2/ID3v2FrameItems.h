// The universal items one frame loads as. Loading adds them to the container;
// saving compares them with the container's items to tell a frame whose
// items are unchanged (left exactly as it is) from one to write anew.
#pragma once

#include <string>
#include <vector>

#include "tags/core/TagItem.h"
#include "tags/id3v2/Frames.h"

namespace velmora {

// An item's fields as the ID3v2 mapping reads and writes them.
struct TID3v2Item {
    std::u16string Name{};
    std::u16string Value{};
    std::u16string Language{};     // content frames (COMM, USLT) only
    std::u16string Description{};  // content frames, TXXX and WXXX
    TExtTagType ExtTagType = ettUnknown;
    bool operator==(const TID3v2Item&) const = default;
};

// The items of the frame at index, read by the version of the list's tag:
// none for a frame that no universal name stands for (pictures, private
// frames, anything unknown); two for a number with its total ("3/12").
std::vector<TID3v2Item> ID3v2FrameItems(const TID3v2Frames& frames, int index);

// A TCON text with its numeric references, "(17)" or "17", turned into names.
std::u16string ID3v2DecodeGenre(const std::u16string& text);

}  // namespace velmora
