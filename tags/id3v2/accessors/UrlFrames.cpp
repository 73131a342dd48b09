// URL frames (any W ID but WXXX): the URL as Latin-1 text without terminator.
#include "tags/id3v2/accessors/FrameAccess.h"

namespace velmora {

namespace {

// A terminator some writers add anyway ends the URL on reading.
constexpr TFieldKind kURLLayout[] = {TFieldKind::Latin1};

}  // namespace

std::u16string TID3v2Frames::GetURL(int frameIndex) const {
    TFrameFields fields;
    return ReadFields(*this, frameIndex, kURLLayout, fields) ? fields.Texts[0] : std::u16string();
}

std::u16string TID3v2Frames::GetURL(const TFrameID& frameID) const { return GetURL(FrameExists(frameID)); }

bool TID3v2Frames::SetURL(int frameIndex, const std::u16string& url) {
    const std::string bytes = Utf16ToLatin1(url);
    return ReplaceData(*this, frameIndex, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

bool TID3v2Frames::SetURL(const TFrameID& frameID, const std::u16string& url) {
    if (url.empty()) {
        DeleteFrame(frameID);
        return true;
    }
    return SetURL(FrameForWriting(frameID), url);
}

}  // namespace velmora
