/*
 * Implements the container's text items and picture items, and the helpers that map between
 * picture types, descriptions, MIME types and image signatures. An item finds its index by
 * searching its parent's list by pointer, and Delete and Remove pass that index to the parent. A
 * picture's format is judged from a MIME type, or from its leading bytes by FormatFromSignature,
 * which the pointer and stream variants share.
 */
#include "tags/core/TagItem.h"

#include "tags/core/Tags.h"

namespace velmora {

namespace {

// Indexed by picture type number, so the order must not change; the 21 entries cover types 0 to
// 20.
constexpr const char* kPictureTypeTexts[] = {
    "Other",
    "32x32 pixels 'file icon' (PNG only)",
    "Other file icon",
    "Cover (front)",
    "Cover (back)",
    "Leaflet page",
    "Media (e.g. label side of CD)",
    "Lead artist/lead performer/soloist",
    "Artist/performer",
    "Conductor",
    "Band/Orchestra",
    "Composer",
    "Lyricist/text writer",
    "Recording Location",
    "During recording",
    "During performance",
    "Movie/video screen capture",
    "A bright coloured fish",
    "Illustration",
    "Band/artist logotype",
    "Publisher/Studio logotype",
};

const std::u16string kCrLf = u"\r\n";

}  // namespace

// TTag

int TTag::GetIndex() const {
    // A linear search by pointer identity; -1 means the item is not in its parent's list.
    for (size_t i = 0; i < Parent->Tags.size(); ++i)
        if (Parent->Tags[i].get() == this) return static_cast<int>(i);
    return -1;
}

void TTag::Clear() {
    Name.clear();
    Value.clear();
    Language.clear();
    Description.clear();
}

bool TTag::Assign(const TTag* tag) {
    Clear();
    // A null source leaves the item cleared and still returns true.
    if (tag != nullptr) {
        Name = tag->Name;
        Value = tag->Value;
        Language = tag->Language;
        Description = tag->Description;
    }
    return true;
}

bool TTag::Delete() { return Parent->Delete(GetIndex()); }

void TTag::Remove() { Parent->Remove(GetIndex()); }

bool TTag::SetAsList(const TStringList& list) {
    std::u16string value;
    for (const auto& entry : list) {
        size_t eq = entry.find(u'=');
        // Each entry becomes a name line and a value line, each ending in CRLF. For example,
        // {"a=1", "b"} gives "a\r\n1\r\nb\r\n\r\n", since an entry without '=' gets an empty
        // value.
        value += entry.substr(0, eq) + kCrLf;
        value += (eq == std::u16string::npos ? std::u16string() : entry.substr(eq + 1)) + kCrLf;
    }
    Value = value;
    return true;
}

bool TTag::GetList(TStringList& list) const {
    list.clear();
    TStringList lines = SplitLines(Value);
    // Lines are taken in pairs as name and value; an unpaired last line is dropped.
    for (size_t i = 0; i + 1 < lines.size(); i += 2) list.push_back(lines[i] + u"=" + lines[i + 1]);
    return true;
}

// TCoverArt

int TCoverArt::GetIndex() const {
    for (size_t i = 0; i < Parent->CoverArts.size(); ++i)
        if (Parent->CoverArts[i].get() == this) return static_cast<int>(i);
    return -1;
}

void TCoverArt::Clear() {
    Name.clear();
    Description.clear();
    MIMEType.clear();
    Stream.Clear();
    CoverType = 0;
    PictureFormat = tpfUnknown;
    Width = Height = ColorDepth = NoOfColors = 0;
}

bool TCoverArt::Assign(const TCoverArt* coverArt) {
    Clear();
    if (coverArt != nullptr) {
        Name = coverArt->Name;
        // The picture bytes are copied into this item's own buffer, and its position is reset to
        // 0.
        Stream.Bytes() = coverArt->Stream.Bytes();
        Stream.SetPosition(0);
        CoverType = coverArt->CoverType;
        Description = coverArt->Description;
        MIMEType = coverArt->MIMEType;
        PictureFormat = coverArt->PictureFormat;
        Width = coverArt->Width;
        Height = coverArt->Height;
        ColorDepth = coverArt->ColorDepth;
        NoOfColors = coverArt->NoOfColors;
    }
    return true;
}

bool TCoverArt::Delete() { return Parent->DeleteCoverArt(GetIndex()); }

// Helpers

TTagPictureFormat PictureFormatFromMIMEType(const std::u16string& mimeType) {
    // Both "image/jpeg" and "image/jpg" give JPEG. No MIME type maps to TIFF, although the
    // signature test detects it.
    if (SameText(mimeType, u"image/jpeg") || SameText(mimeType, u"image/jpg")) return tpfJPEG;
    if (SameText(mimeType, u"image/png")) return tpfPNG;
    if (SameText(mimeType, u"image/bmp")) return tpfBMP;
    if (SameText(mimeType, u"image/gif")) return tpfGIF;
    return tpfUnknown;
}

uint32_t PictureTypeFromDescription(const std::u16string& text) {
    for (uint32_t i = 0; i < std::size(kPictureTypeTexts); ++i)
        if (SameText(Ascii(kPictureTypeTexts[i]), text)) return i;
    return 0;
}

const char* PictureTypeText(uint32_t pictureType) {
    // A number past the table gives an empty string.
    return pictureType < std::size(kPictureTypeTexts) ? kPictureTypeTexts[pictureType] : "";
}

namespace {

// The signature tests shared by the pointer and stream variants.
TTagPictureFormat FormatFromSignature(const uint8_t* b, size_t size) {
    if (size >= 2) {
        // Two bytes decide GIF, BMP, PNG and JPEG; TIFF needs four bytes, in either byte order.
        if (b[0] == 0x47 && b[1] == 0x49) return tpfGIF;
        if (b[0] == 0x42 && b[1] == 0x4D) return tpfBMP;
        if (b[0] == 0x89 && b[1] == 0x50) return tpfPNG;
        if (b[0] == 0xFF && b[1] == 0xD8) return tpfJPEG;
    }
    if (size >= 4) {
        if (b[0] == 0x49 && b[1] == 0x49 && b[2] == 0x2A && b[3] == 0x00) return tpfTIFF;
        if (b[0] == 0x4D && b[1] == 0x4D && b[2] == 0x00 && b[3] == 0x2A) return tpfTIFF;
    }
    return tpfUnknown;
}

}  // namespace

TTagPictureFormat PicturePointerType(const void* picture, int64_t dataSize) {
    // Only the first 2 or 4 bytes are tested: a 3-byte block is checked on 2, and a block of 2
    // bytes or fewer gives tpfUnknown.
    if (picture == nullptr || dataSize <= 2) return tpfUnknown;
    return FormatFromSignature(static_cast<const uint8_t*>(picture), dataSize >= 4 ? 4 : 2);
}

TTagPictureFormat PictureStreamType(TStream* pictureStream) {
    if (pictureStream == nullptr) return tpfUnknown;
    TTagPictureFormat format = tpfUnknown;
    try {
        if (pictureStream->GetSize() == 0) return tpfUnknown;
        uint8_t head[4] = {};
        pictureStream->SetPosition(0);
        // Read may return fewer bytes than asked, and got then limits which tests can match. The
        // second read of 4 bytes is only for TIFF, since the 2-byte tests have already failed.
        int32_t got = pictureStream->Read(head, 2);
        format = FormatFromSignature(head, static_cast<size_t>(got));
        if (format == tpfUnknown) {
            pictureStream->SetPosition(0);
            got = pictureStream->Read(head, 4);
            format = FormatFromSignature(head, static_cast<size_t>(got));
        }
        // The stream is left at position 0 after a test, and after a failure too where a seek
        // still works. An empty stream returns before any seek, so its position is left as it was.
        pictureStream->SetPosition(0);
    } catch (const std::exception&) {
        try {
            pictureStream->SetPosition(0);
        } catch (const std::exception&) {
            // The stream is unusable; its position no longer matters.
        }
        return tpfUnknown;
    }
    return format;
}

std::u16string MIMETypeFromPictureFormat(TTagPictureFormat format) {
    switch (format) {
    case tpfJPEG: return u"image/jpeg";
    case tpfPNG: return u"image/png";
    case tpfBMP: return u"image/bmp";
    case tpfGIF: return u"image/gif";
    // TIFF is not listed, so it gives an empty MIME type, unlike in MIMETypeFromSignature below.
    default: return {};
    }
}

std::u16string MIMETypeFromSignature(const uint8_t* bytes, size_t size) {
    switch (FormatFromSignature(bytes, size)) {
    case tpfJPEG: return u"image/jpeg";
    case tpfPNG: return u"image/png";
    case tpfGIF: return u"image/gif";
    case tpfBMP: return u"image/bmp";
    case tpfTIFF: return u"image/tiff";
    default: return {};
    }
}

}  // namespace velmora
