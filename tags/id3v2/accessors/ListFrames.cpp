// Involved people lists (TIPL, TMCL): text fields alternating role and person.
#include "tags/id3v2/accessors/FrameAccess.h"

namespace velmora {

// Pairs the flat role and person values into "role=person" lines. An odd last role gets an empty
// person, so guitar, A, drums gives guitar=A and drums=.
bool TID3v2Frames::GetListFrame(int frameIndex, TStringList& list) const {
    TStringList fields;
    const bool found = GetTextMultiple(frameIndex, fields);
    list.clear();
    for (size_t i = 0; i < fields.size(); i += 2)
        list.push_back(fields[i] + u"=" + (i + 1 < fields.size() ? fields[i + 1] : std::u16string()));
    return found;
}

bool TID3v2Frames::GetListFrame(const TFrameID& frameID, TStringList& list) const {
    return GetListFrame(FrameExists(frameID), list);
}

std::u16string TID3v2Frames::GetListFrameText(int frameIndex) const {
    TStringList list;
    GetListFrame(frameIndex, list);
    std::u16string text = JoinValues(list);
    // Lines are joined by CR LF, then trimmed when TrimsText is on.
    return TrimsText() ? TrimControl(text) : text;
}

std::u16string TID3v2Frames::GetListFrameText(const TFrameID& frameID) const {
    return GetListFrameText(FrameExists(frameID));
}

bool TID3v2Frames::SetListFrame(int frameIndex, const TStringList& list, TID3v2TextEncoding encoding) {
    TStringList fields;
    for (const std::u16string& line : list) {
        // Splits at the first '=' only, so a=b=c gives a and b=c. A line without '=' gets an empty
        // person.
        const size_t equals = line.find(u'=');
        fields.push_back(line.substr(0, equals));
        fields.push_back(equals == std::u16string::npos ? std::u16string() : line.substr(equals + 1));
    }
    return SetTextMultiple(frameIndex, fields, encoding);
}

bool TID3v2Frames::SetListFrame(const TFrameID& frameID, const TStringList& list, TID3v2TextEncoding encoding) {
    // A list with nothing to write deletes the frame by ID and reports success.
    if (AllEmpty(list)) {
        DeleteFrame(frameID);
        return true;
    }
    return SetListFrame(FrameForWriting(frameID), list, encoding);
}

}  // namespace velmora
