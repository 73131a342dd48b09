// Length (TLEN) and time stamp frames (TDRC, TDRL, TDOR and the like).
#include <string>

#include "tags/id3v2/accessors/DateText.h"
#include "tags/id3v2/accessors/FrameAccess.h"

namespace velmora {

bool TID3v2Frames::SetTLEN(int frameIndex, uint64_t milliseconds) {
    return SetText(frameIndex, Ascii(std::to_string(milliseconds)), teANSI);
}

TID3v2DateTime TID3v2Frames::GetTime(int frameIndex) const {
    TStringList values;
    GetTextMultiple(frameIndex, values);
    return ParseTimeStamp(values.empty() ? std::u16string() : TrimControl(values[0]));
}

TID3v2DateTime TID3v2Frames::GetTime(const TFrameID& frameID) const { return GetTime(FrameExists(frameID)); }

// Digits only, so the plain single-byte encoding holds them in every version.
bool TID3v2Frames::SetTime(int frameIndex, const TID3v2DateTime& dateTime) {
    return SetText(frameIndex, FormatTimeStamp(dateTime), teANSI);
}

bool TID3v2Frames::SetTime(const TFrameID& frameID, const TID3v2DateTime& dateTime) {
    return SetTime(FrameForWriting(frameID), dateTime);
}

}  // namespace velmora
