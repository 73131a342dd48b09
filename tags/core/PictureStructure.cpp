/*
 * Reads and writes the FLAC picture structure, and moves its fields between that structure and a
 * container picture. ReadPictureStructure fills a TFlacTagCoverArtInfo whose PictureData points
 * into the caller's bytes, so those bytes must outlive the info. FillCoverArt then copies the
 * image into a TCoverArt, or takes it over. CoverArtInfoOf goes the other way, and
 * BuildPictureStructure serializes the fields and image for writing.
 */
#include "tags/core/PictureStructure.h"

#include "tags/core/ByteReader.h"
#include "tags/core/TagItem.h"

namespace velmora {

namespace {

// Reads a 32-bit big-endian byte count, then that many UTF-8 bytes. A count past the end raises
// ETruncated, which ReadPictureStructure turns into false.
std::u16string LengthPrefixedText(TByteReader& reader) {
    uint32_t length = reader.U32BE();
    return Utf8ToUtf16(reader.Take(length), length);
}

void PutLengthPrefixedText(std::vector<uint8_t>& out, const std::u16string& text) {
    std::string utf8 = Utf16ToUtf8(text);
    // The prefix counts UTF-8 bytes, not UTF-16 units: "é" is one unit but is written with length
    // 2.
    PutU32BE(out, static_cast<uint32_t>(utf8.size()));
    PutChars(out, utf8);
}

}  // namespace

bool ReadPictureStructure(const uint8_t* data, size_t size, TFlacTagCoverArtInfo& info) {
    TByteReader reader(data, size);
    // Fields are stored as they are read, so after a false return info may already hold the
    // leading fields.
    try {
        info.PictureType = reader.U32BE();
        info.MIMEType = LengthPrefixedText(reader);
        info.Description = LengthPrefixedText(reader);
        info.Width = reader.U32BE();
        info.Height = reader.U32BE();
        info.ColorDepth = reader.U32BE();
        info.NoOfColors = reader.U32BE();
        info.SizeOfPictureData = reader.U32BE();
        info.PictureData = reader.Take(info.SizeOfPictureData);
        return true;
    } catch (const ETruncated&) {
        return false;
    }
}

std::vector<uint8_t> BuildPictureStructure(const TFlacTagCoverArtInfo& info, const uint8_t* picture, size_t size) {
    std::vector<uint8_t> out;
    out.reserve(size + 64);
    PutU32BE(out, info.PictureType);
    PutLengthPrefixedText(out, info.MIMEType);
    PutLengthPrefixedText(out, info.Description);
    PutU32BE(out, info.Width);
    PutU32BE(out, info.Height);
    PutU32BE(out, info.ColorDepth);
    PutU32BE(out, info.NoOfColors);
    // The length comes from size; info.PictureData and info.SizeOfPictureData are not used here.
    PutU32BE(out, static_cast<uint32_t>(size));
    out.insert(out.end(), picture, picture + size);
    return out;
}

void FillCoverArt(TCoverArt& picture, const TFlacTagCoverArtInfo& info) {
    picture.CoverType = info.PictureType;
    picture.MIMEType = info.MIMEType;
    picture.Description = info.Description;
    picture.Width = info.Width;
    picture.Height = info.Height;
    picture.ColorDepth = info.ColorDepth;
    picture.NoOfColors = info.NoOfColors;
    picture.Stream.Bytes().assign(info.PictureData, info.PictureData + info.SizeOfPictureData);
    picture.Stream.SetPosition(0);
    picture.PictureFormat = PicturePointerType(info.PictureData, info.SizeOfPictureData);
}

void FillCoverArt(TCoverArt& picture, const TFlacTagCoverArtInfo& info, std::vector<uint8_t>&& image) {
    TFlacTagCoverArtInfo fields = info;
    // With the pointer emptied, the first overload copies no bytes. The format must be taken from
    // image before the move below empties it.
    fields.PictureData = nullptr;
    fields.SizeOfPictureData = 0;
    FillCoverArt(picture, fields);
    picture.PictureFormat = PicturePointerType(image.data(), static_cast<int64_t>(image.size()));
    picture.Stream.Bytes() = std::move(image);
    picture.Stream.SetPosition(0);
}

TFlacTagCoverArtInfo CoverArtInfoOf(const TCoverArt& picture) {
    TFlacTagCoverArtInfo info;
    info.PictureType = picture.CoverType;
    info.MIMEType = picture.MIMEType;
    info.Description = picture.Description;
    info.Width = picture.Width;
    info.Height = picture.Height;
    info.ColorDepth = picture.ColorDepth;
    info.NoOfColors = picture.NoOfColors;
    // Points into the picture's own buffer, so the info is valid only while that buffer is neither
    // changed nor freed.
    info.PictureData = picture.Stream.Bytes().data();
    info.SizeOfPictureData = static_cast<uint32_t>(picture.Stream.Bytes().size());
    return info;
}

}  // namespace velmora
