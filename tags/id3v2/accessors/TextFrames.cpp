// Text frames (any T ID but TXXX): an encoding byte and one or more values.
#include "tags/id3v2/accessors/FrameAccess.h"

namespace velmora {

namespace {

// The encoding byte, then every value to the end of the data.
constexpr TFieldKind kTextLayout[] = {TFieldKind::Encoding, TFieldKind::TextList};

}  // namespace

// The list is cleared first. An encoding byte with nothing after it gives an empty list and true.
bool TID3v2Frames::GetTextMultiple(int frameIndex, TStringList& list, bool nativeText) const {
    TFrameFields fields;
    list.clear();
    if (!ReadFields(*this, frameIndex, kTextLayout, fields, nativeText)) return false;
    list = std::move(fields.Texts);
    return true;
}

bool TID3v2Frames::GetTextMultiple(const TFrameID& frameID, TStringList& list, bool nativeText) const {
    return GetTextMultiple(FrameExists(frameID), list, nativeText);
}

std::u16string TID3v2Frames::GetText(int frameIndex, bool nativeText) const {
    TStringList values;
    GetTextMultiple(frameIndex, values, nativeText);
    // Values are joined by CR LF, giving an empty text when the read fails, then trimmed when
    // TrimsText is on.
    std::u16string text = JoinValues(values);
    return TrimsText() ? TrimControl(text) : text;
}

std::u16string TID3v2Frames::GetText(const TFrameID& frameID, bool nativeText) const {
    return GetText(FrameExists(frameID), nativeText);
}

bool TID3v2Frames::SetTextMultiple(int frameIndex, const TStringList& list, TID3v2TextEncoding encoding) {
    TFrameFields fields;
    fields.Texts = list;
    // Under UTF-16, each value is written with its own byte order mark.
    return WriteFields(*this, frameIndex, kTextLayout, fields, encoding);
}

bool TID3v2Frames::SetTextMultiple(const TFrameID& frameID, const TStringList& list, TID3v2TextEncoding encoding) {
    // Nothing to write deletes the frame by ID and reports success.
    if (AllEmpty(list)) {
        DeleteFrame(frameID);
        return true;
    }
    return SetTextMultiple(FrameForWriting(frameID), list, encoding);
}

bool TID3v2Frames::SetText(int frameIndex, const std::u16string& text, TID3v2TextEncoding encoding) {
    return SetTextMultiple(frameIndex, TStringList{text}, encoding);
}

bool TID3v2Frames::SetText(const TFrameID& frameID, const std::u16string& text, TID3v2TextEncoding encoding) {
    // Goes through the list path, so an empty text deletes the frame by ID, while the index
    // variant writes a single empty value.
    return SetTextMultiple(frameID, TStringList{text}, encoding);
}

// Always written in the ANSI encoding, whatever encoding the frame held before.
bool TID3v2Frames::SetRawText(int frameIndex, const std::u16string& text) { return SetText(frameIndex, text, teANSI); }

bool TID3v2Frames::SetRawText(const TFrameID& frameID, const std::u16string& text) {
    return SetText(frameID, text, teANSI);
}

}  // namespace velmora
