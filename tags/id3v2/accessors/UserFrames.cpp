// User-defined text (TXXX) and URL (WXXX) frames: a description and the value.
#include "tags/id3v2/accessors/FrameAccess.h"

namespace velmora {

namespace {

// TXXX layout: an encoding byte, then the description, then the value list. On reading, the
// description lands in Texts[0] and each value in Texts[1] onward.
constexpr TFieldKind kUserTextLayout[] = {TFieldKind::Encoding, TFieldKind::Text, TFieldKind::TextList};
// WXXX layout: the same encoding byte and description, then the URL. On reading, the description
// is in Texts[0] and the URL in Texts[1].
constexpr TFieldKind kUserURLLayout[] = {TFieldKind::Encoding, TFieldKind::Text, TFieldKind::UserURL};

// Builds the field list that both layouts write: the description first, then each value in order.
// For example, "Mood" with ["calm", "dark"] gives Texts = ["Mood", "calm", "dark"].
TFrameFields DescribedValues(const std::u16string& description, const TStringList& values) {
    TFrameFields fields;
    fields.Texts.reserve(values.size() + 1);
    fields.Texts.push_back(description);
    fields.Texts.insert(fields.Texts.end(), values.begin(), values.end());
    return fields;
}

// Matches on the description in Texts[0], ignoring case through SameText unless caseSensitive is
// set. The index is handed unchanged to the index-based getters, and the setters treat a negative
// result as no match.
int FindByDescription(const TID3v2Frames& frames, const TFrameID& frameID, TFrameLayout layout,
                      const std::u16string& description, bool caseSensitive = false) {
    return FindFrame(frames, frameID, layout, [&](const TFrameFields& fields) {
        return caseSensitive ? fields.Texts[0] == description : SameText(fields.Texts[0], description);
    });
}

}  // namespace

bool TID3v2Frames::GetUserDefinedTextInformationMultiple(int frameIndex, std::u16string& description,
                                                         TStringList& list) const {
    TFrameFields fields;
    // Both outputs are cleared before reading, so a failed read returns false with them empty
    // rather than holding the caller's earlier values.
    description.clear();
    list.clear();
    if (!ReadFields(*this, frameIndex, kUserTextLayout, fields)) return false;
    description = fields.Texts[0];
    // Every field after the description belongs to the value list.
    list.assign(fields.Texts.begin() + 1, fields.Texts.end());
    return true;
}

bool TID3v2Frames::GetUserDefinedTextInformation(int frameIndex, std::u16string& description,
                                                 std::u16string& text) const {
    TStringList values;
    const bool found = GetUserDefinedTextInformationMultiple(frameIndex, description, values);
    // The text is joined even when nothing was found; the values are then empty.
    text = JoinValues(values);
    return found;
}

bool TID3v2Frames::SetUserDefinedTextInformationMultiple(int frameIndex, const std::u16string& description,
                                                         const TStringList& list, TID3v2TextEncoding encoding) {
    return WriteFields(*this, frameIndex, kUserTextLayout, DescribedValues(description, list), encoding);
}

bool TID3v2Frames::SetUserDefinedTextInformation(int frameIndex, const std::u16string& description,
                                                 const std::u16string& text, TID3v2TextEncoding encoding) {
    return SetUserDefinedTextInformationMultiple(frameIndex, description, TStringList{text}, encoding);
}

int TID3v2Frames::FindTXXXByDescriptionMultiple(const std::u16string& description, TStringList& list) const {
    // The index of the lookup is returned as it is for the caller to test. The getter clears the
    // list before reading, so a failed read leaves the list empty.
    const int index = FindByDescription(*this, kUserTextFrameID, kUserTextLayout, description);
    std::u16string found;
    // The stored description is thrown away, since the caller already holds the one it searched
    // for.
    GetUserDefinedTextInformationMultiple(index, found, list);
    return index;
}

int TID3v2Frames::FindTXXXByDescription(const std::u16string& description, std::u16string& text) const {
    TStringList values;
    const int index = FindTXXXByDescriptionMultiple(description, values);
    text = JoinValues(values);
    return index;
}

int TID3v2Frames::SetTXXXByDescriptionMultiple(const std::u16string& description, const TStringList& list,
                                               TID3v2TextEncoding encoding) {
    // Reusing a frame whose description matches means repeated calls with one description update
    // that frame instead of adding duplicates. Only a miss adds a new TXXX frame.
    int index = FindByDescription(*this, kUserTextFrameID, kUserTextLayout, description);
    if (index < 0) index = AddFrame(kUserTextFrameID);
    // The description is written again, so a match that ignored case takes the caller's spelling.
    // The write's result is not passed on; only the index is returned.
    SetUserDefinedTextInformationMultiple(index, description, list, encoding);
    return index;
}

int TID3v2Frames::SetTXXXByDescription(const std::u16string& description, const std::u16string& text,
                                       TID3v2TextEncoding encoding) {
    return SetTXXXByDescriptionMultiple(description, TStringList{text}, encoding);
}

std::u16string TID3v2Frames::GetUserDefinedTextInformation(const std::u16string& description,
                                                           bool caseSensitive) const {
    std::u16string found, text;
    // This is the only lookup here that lets the caller ask for a case-sensitive match.
    GetUserDefinedTextInformation(FindByDescription(*this, kUserTextFrameID, kUserTextLayout, description, caseSensitive),
                                  found, text);
    return text;
}

// The parameters give the url before the description, while the fields store the description
// first.
bool TID3v2Frames::GetUserDefinedURLLink(int frameIndex, std::u16string& url, std::u16string& description) const {
    TFrameFields fields;
    url.clear();
    description.clear();
    if (!ReadFields(*this, frameIndex, kUserURLLayout, fields)) return false;
    description = fields.Texts[0];
    url = fields.Texts[1];
    return true;
}

bool TID3v2Frames::SetUserDefinedURLLink(int frameIndex, const std::u16string& url, const std::u16string& description,
                                         TID3v2TextEncoding encoding) {
    // {url} becomes a one-item list, so Texts = [description, url], which matches kUserURLLayout.
    return WriteFields(*this, frameIndex, kUserURLLayout, DescribedValues(description, {url}), encoding);
}

int TID3v2Frames::FindUserDefinedURLLinkByDescription(const std::u16string& description, std::u16string& url) const {
    const int index = FindByDescription(*this, kUserURLFrameID, kUserURLLayout, description);
    std::u16string found;
    // As with TXXX, the url output is cleared before reading, so it ends up empty when the read
    // fails.
    GetUserDefinedURLLink(index, url, found);
    return index;
}

int TID3v2Frames::SetUserDefinedURLLinkByDescription(const std::u16string& description, const std::u16string& url,
                                                     TID3v2TextEncoding encoding) {
    int index = FindByDescription(*this, kUserURLFrameID, kUserURLLayout, description);
    // A miss adds a new WXXX frame; a match overwrites both its URL and its description.
    if (index < 0) index = AddFrame(kUserURLFrameID);
    SetUserDefinedURLLink(index, url, description, encoding);
    return index;
}

}  // namespace velmora
