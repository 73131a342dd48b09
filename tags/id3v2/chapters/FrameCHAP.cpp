/*
 * Reads and writes the CHAP fields in data order: the zero-ended element ID, then four big-endian
 * 32-bit values for start time, end time, start offset and end offset. The base class handles the
 * sub-frames that follow.
 */
#include "tags/id3v2/chapters/FrameCHAP.h"

namespace velmora {

void TID3v2FrameCHAP::ClearFields() {
    ElementID.clear();
    StartTime = EndTime = StartOffset = EndOffset = 0;
}

void TID3v2FrameCHAP::ReadFields(TByteReader& reader) {
    ElementID = ReadElementID(reader);
    StartTime = reader.U32BE();
    EndTime = reader.U32BE();
    StartOffset = reader.U32BE();
    EndOffset = reader.U32BE();
}

bool TID3v2FrameCHAP::WriteFields(std::vector<uint8_t>& out) const {
    PutElementID(out, ElementID);
    PutU32BE(out, StartTime);
    PutU32BE(out, EndTime);
    PutU32BE(out, StartOffset);
    PutU32BE(out, EndOffset);
    return true;
}

void TID3v2FrameCHAP::AssignFields(const TID3v2FrameWithSubFrames& source) {
    // The downcast relies on the base Assign, which calls AssignFields only when both frames have
    // the same dynamic type.
    const auto& chapter = static_cast<const TID3v2FrameCHAP&>(source);
    ElementID = chapter.ElementID;
    StartTime = chapter.StartTime;
    EndTime = chapter.EndTime;
    StartOffset = chapter.StartOffset;
    EndOffset = chapter.EndOffset;
}

}  // namespace velmora
