/*
 * Keeps the CTOC fields and the list of child element IDs, and moves them to and from the data as
 * element ID, flag byte, one-byte child count and the child IDs.
 */
#include "tags/id3v2/chapters/FrameCTOC.h"

#include <algorithm>

namespace velmora {

void TID3v2FrameCTOC::SetFlagBits(bool topLevel, bool ordered) {
    // Top level and ordered gives 3; ordered alone gives 1.
    CTOCFlags = static_cast<uint8_t>((topLevel ? 0x02 : 0) | (ordered ? 0x01 : 0));
}

bool TID3v2FrameCTOC::AddChapter(const std::u16string& elementID) {
    if (ChildElementIDs.size() >= kMaxChildren) return false;
    ChildElementIDs.push_back(elementID);
    return true;
}

bool TID3v2FrameCTOC::DeleteChapter(const std::u16string& elementID) {
    // std::erase removes every duplicate and returns how many went, so the result is true when at
    // least one was present.
    return std::erase(ChildElementIDs, elementID) > 0;
}

void TID3v2FrameCTOC::ClearFields() {
    ElementID.clear();
    CTOCFlags = 0;
    ChildElementIDs.clear();
}

void TID3v2FrameCTOC::ReadFields(TByteReader& reader) {
    ElementID = ReadElementID(reader);
    CTOCFlags = reader.U8();
    // Each child takes at least its zero byte: a count beyond the data ends
    // the read, it never sizes anything.
    for (uint8_t count = reader.U8(); count > 0; --count) ChildElementIDs.push_back(ReadElementID(reader));
}

bool TID3v2FrameCTOC::WriteFields(std::vector<uint8_t>& out) const {
    // ChildElementIDs is public and can grow past the limit without AddChapter. Writing then fails
    // before any byte is appended, instead of emitting a count byte that wraps (256 children would
    // read back as 0).
    if (ChildElementIDs.size() > kMaxChildren) return false;
    PutElementID(out, ElementID);
    out.push_back(CTOCFlags);
    out.push_back(static_cast<uint8_t>(ChildElementIDs.size()));
    for (const std::u16string& child : ChildElementIDs) PutElementID(out, child);
    return true;
}

void TID3v2FrameCTOC::AssignFields(const TID3v2FrameWithSubFrames& source) {
    // As in CHAP, the cast relies on the base class calling this only for a source of the same
    // dynamic type.
    const auto& toc = static_cast<const TID3v2FrameCTOC&>(source);
    ElementID = toc.ElementID;
    CTOCFlags = toc.CTOCFlags;
    ChildElementIDs = toc.ChildElementIDs;
}

}  // namespace velmora
