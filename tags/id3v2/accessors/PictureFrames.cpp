// Attached pictures (APIC): MIME type, picture type, description, picture data.
#include <exception>

#include "tags/id3v2/accessors/FrameAccess.h"

namespace velmora {

namespace {

// Texts[0] is the MIME type, Texts[1] the description, and Numbers[0] the picture type.
constexpr TFieldKind kPictureLayout[] = {TFieldKind::Encoding, TFieldKind::Ansi, TFieldKind::Byte, TFieldKind::Text,
                                         TFieldKind::Rest};

// Names the positions that the picture layout fills; they are valid only after a successful read.
struct TPicture {
    TFrameFields Fields;
    const std::u16string& MIMEType() const { return Fields.Texts[0]; }
    const std::u16string& Description() const { return Fields.Texts[1]; }
    uint32_t CoverType() const { return Fields.Numbers[0]; }
};

}  // namespace

bool TID3v2Frames::GetCoverPictureInfoPointer(int frameIndex, const uint8_t*& data, size_t& dataSize,
                                              std::u16string& mimeType, std::u16string& description,
                                              uint8_t& encoding, uint32_t& coverType) const {
    TPicture picture;
    // Cleared first, so a failed read leaves a null pointer and a size of 0. The text outputs then
    // keep their old values.
    data = nullptr;
    dataSize = 0;
    if (!ReadFields(*this, frameIndex, kPictureLayout, picture.Fields)) return false;
    data = picture.Fields.Rest.data();
    dataSize = picture.Fields.Rest.size();
    mimeType = picture.MIMEType();
    description = picture.Description();
    encoding = picture.Fields.Encoding;
    coverType = picture.CoverType();
    return true;
}

bool TID3v2Frames::GetCoverPictureInfo(int frameIndex, std::u16string& mimeType, std::u16string& description,
                                       uint32_t& coverType, uint64_t& pictureSize) const {
    const uint8_t* data;
    size_t size;
    uint8_t encoding;
    const bool found = GetCoverPictureInfoPointer(frameIndex, data, size, mimeType, description, encoding, coverType);
    // This is 0 on failure because the pointer variant zeroed size. The encoding is discarded.
    pictureSize = size;
    return found;
}

bool TID3v2Frames::GetCoverPictureStream(int frameIndex, TStream& pictureStream, std::u16string& mimeType,
                                         std::u16string& description, uint32_t& coverType) const {
    const uint8_t* data;
    size_t size;
    uint8_t encoding;
    if (!GetCoverPictureInfoPointer(frameIndex, data, size, mimeType, description, encoding, coverType)) return false;
    try {
        // Stream exceptions become false; the texts and the type are already set by then.
        pictureStream.WriteBuffer(data, static_cast<int64_t>(size));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool TID3v2Frames::SetCoverPictureFromStream(int frameIndex, const std::u16string& description,
                                             TStream& pictureStream, const std::u16string& mimeType,
                                             uint32_t coverType) {
    // Checked before reading the stream, so a missing frame leaves the stream unread.
    if (Frame(frameIndex) == nullptr) return false;
    std::vector<uint8_t> bytes;
    if (!ReadWholeStream(pictureStream, bytes)) return false;
    TFrameFields fields;
    fields.Texts = {mimeType, description};
    fields.Numbers = {coverType};
    fields.Rest = bytes;
    // The text encoding comes from PictureTextEncoding, not from a parameter.
    return WriteFields(*this, frameIndex, kPictureLayout, fields, PictureTextEncoding());
}

bool TID3v2Frames::SetCoverPictureFromFile(int frameIndex, const std::u16string& description,
                                           const std::string& pictureFileName, const std::u16string& mimeType,
                                           uint32_t coverType) {
    // A file that cannot be opened throws, and this is reported as false.
    try {
        TFileStream file(pictureFileName, TFileMode::Read);
        return SetCoverPictureFromStream(frameIndex, description, file, mimeType, coverType);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace velmora
