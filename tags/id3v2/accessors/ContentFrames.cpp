// Content frames (COMM, USLT): a language, a description and the content.
#include "tags/id3v2/accessors/FrameAccess.h"

namespace velmora {

namespace {

// The fields land in Texts in order: language at 0, description at 1 and content at 2; the
// encoding byte takes no slot.
constexpr TFieldKind kContentLayout[] = {TFieldKind::Encoding, TFieldKind::Language, TFieldKind::Text,
                                         TFieldKind::Text};

const TFrameID kCommentID("COMM");

// Matches COMM frames whose description field compares SameText with the given one and returns
// that frame's index; a negative result means no match, as SetCommentByDescription relies on.
int FindComment(const TID3v2Frames& frames, const std::u16string& description) {
    return FindFrame(frames, kCommentID, kContentLayout,
                     [&](const TFrameFields& fields) { return SameText(fields.Texts[1], description); });
}

}  // namespace

// The outputs are cleared before the read, so any failure returns false with three empty strings.
bool TID3v2Frames::GetContent(int frameIndex, std::u16string& content, std::u16string& languageID,
                              std::u16string& description) const {
    TFrameFields fields;
    content.clear();
    languageID.clear();
    description.clear();
    if (!ReadFields(*this, frameIndex, kContentLayout, fields)) return false;
    languageID = fields.Texts[0];
    description = fields.Texts[1];
    content = fields.Texts[2];
    return true;
}

bool TID3v2Frames::GetContent(const TFrameID& frameID, std::u16string& content, std::u16string& languageID,
                              std::u16string& description) const {
    return GetContent(FrameExists(frameID), content, languageID, description);
}

bool TID3v2Frames::SetContent(int frameIndex, const std::u16string& content, const std::u16string& languageID,
                              const std::u16string& description, TID3v2TextEncoding encoding) {
    TFrameFields fields;
    fields.Texts = {languageID, description, content};
    return WriteFields(*this, frameIndex, kContentLayout, fields, encoding);
}

bool TID3v2Frames::SetContent(const TFrameID& frameID, const std::u16string& content, const std::u16string& languageID,
                              const std::u16string& description, TID3v2TextEncoding encoding) {
    // Reuses the frame FrameExists finds for the ID, or adds one when there is none.
    return SetContent(FrameForWriting(frameID), content, languageID, description, encoding);
}

bool TID3v2Frames::GetComment(int frameIndex, std::u16string& comment, std::u16string& languageID,
                              std::u16string& description) const {
    return GetContent(frameIndex, comment, languageID, description);
}

bool TID3v2Frames::SetComment(int frameIndex, const std::u16string& comment, const std::u16string& languageID,
                              const std::u16string& description) {
    // Comments and lyrics are always written as teUnicode, whatever encoding they were read with.
    return SetContent(frameIndex, comment, languageID, description, teUnicode);
}

int TID3v2Frames::FindCommentByDescription(const std::u16string& description, std::u16string& languageID,
                                           std::u16string& comment) const {
    // With no match the outputs still come back empty, because GetContent clears them before it
    // fails. The description read back is discarded, since it already matched.
    const int index = FindComment(*this, description);
    std::u16string found;
    GetContent(index, comment, languageID, found);
    return index;
}

int TID3v2Frames::SetCommentByDescription(const std::u16string& description, const std::u16string& comment,
                                          const std::u16string& languageID) {
    // A new COMM frame is added when none matches, and the index is returned either way;
    // SetComment's result is ignored.
    int index = FindComment(*this, description);
    if (index < 0) index = AddFrame(kCommentID);
    SetComment(index, comment, languageID, description);
    return index;
}

bool TID3v2Frames::GetLyrics(int frameIndex, std::u16string& lyrics, std::u16string& languageID,
                             std::u16string& description) const {
    return GetContent(frameIndex, lyrics, languageID, description);
}

bool TID3v2Frames::SetLyrics(int frameIndex, const std::u16string& lyrics, const std::u16string& languageID,
                             const std::u16string& description) {
    return SetContent(frameIndex, lyrics, languageID, description, teUnicode);
}

}  // namespace velmora
