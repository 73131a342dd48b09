/*
 * Converts attribute values between the frame encoding and the file encoding of an ASF header
 * object. The frame encoding uses Windows Media type numbers, a 4-byte BOOL and the frame picture
 * layout. FileValue and FrameValue switch on the type: text gets exactly one NUL unit, a BOOL is
 * zero-padded or cut to its place's width, and a "WM/Picture" binary is parsed in one layout and
 * rebuilt in the other. When parsing fails, the bytes are returned as given. Both picture parsers
 * end in ParsePictureTail, which requires the declared data length to match exactly what remains.
 */
#include "tags/wma/AsfAttribute.h"

#include "tags/core/ByteReader.h"

namespace velmora {

namespace {

// Indexed by the WMT number to give the ASF number: WMT_TYPE_BOOL (3) maps to kAsfTypes[3] = 2.
// WMTTypeOf searches the table the other way.
constexpr uint16_t kAsfTypes[] = {3, 0, 1, 2, 4, 5, 6};  // by WMT type
// The frame head is an address (4), the type byte (1), an address (4), the data length (4) and an
// address (4): 4+1+4+4+4 = 17.
constexpr size_t kFramePictureHead = 17;

bool IsPictureName(const std::u16string& name) { return name == u"WM/Picture"; }

// A NUL-terminated UTF-16LE text at the reader, or nullopt when it does not end.
std::optional<std::u16string> TerminatedText(TByteReader& reader) {
    std::u16string text;
    // Only whole 16-bit units are read. A text with no NUL before the end, or a trailing odd byte,
    // gives nullopt.
    while (reader.Has(2)) {
        const char16_t unit = static_cast<char16_t>(reader.U16LE());
        if (unit == 0) return text;
        text += unit;
    }
    return std::nullopt;
}

std::optional<TWMPicture> ParsePictureTail(TByteReader& reader, TWMPicture picture, uint32_t length) {
    std::optional<std::u16string> mime = TerminatedText(reader);
    if (!mime) return std::nullopt;
    std::optional<std::u16string> description = TerminatedText(reader);
    // The data must fill the rest of the value exactly, so extra trailing bytes or a short value
    // reject the picture.
    if (!description || reader.Left() != length) return std::nullopt;
    picture.MIMEType = *mime;
    picture.Description = *description;
    picture.Data = reader.Bytes(length);
    return picture;
}

void PutTexts(std::vector<uint8_t>& out, const TWMPicture& picture) {
    for (const std::u16string* text : {&picture.MIMEType, &picture.Description}) {
        std::vector<uint8_t> bytes = Utf16LEBytes(*text, true);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    out.insert(out.end(), picture.Data.begin(), picture.Data.end());
}

}  // namespace

// Any number past WMT_TYPE_GUID, such as WMT_TYPE_UNKNOWN, maps to 1 (bytes) without indexing the
// table.
uint16_t AsfTypeOf(TWMTAttrDataType type) { return type <= WMT_TYPE_GUID ? kAsfTypes[type] : 1; }

TWMTAttrDataType WMTTypeOf(uint16_t asfType) {
    for (uint8_t type = 0; type <= WMT_TYPE_GUID; ++type)
        if (kAsfTypes[type] == asfType) return static_cast<TWMTAttrDataType>(type);
    return WMT_TYPE_UNKNOWN;
}

std::vector<uint8_t> Utf16LEBytes(const std::u16string& text, bool terminator) {
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() * 2 + 2);
    for (char16_t unit : text) PutU16LE(bytes, unit);
    if (terminator) PutU16LE(bytes, 0);
    return bytes;
}

std::u16string Utf16LEText(const uint8_t* data, size_t size) {
    std::u16string text(size / 2, u'\0');
    // Low byte first. An odd final byte is ignored because size / 2 rounds down.
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    return text;
}

std::optional<TWMPicture> ParseFramePicture(const std::vector<uint8_t>& value) {
    TByteReader reader(value);
    // The whole head is checked before reading. The three address fields are skipped unread.
    if (!reader.Has(kFramePictureHead)) return std::nullopt;
    TWMPicture picture;
    reader.Skip(4);
    picture.PictureType = reader.U8();
    reader.Skip(4);
    const uint32_t length = reader.U32LE();
    reader.Skip(4);
    return ParsePictureTail(reader, std::move(picture), length);
}

std::vector<uint8_t> BuildFramePicture(const TWMPicture& picture) {
    // The address fields only served a library of another platform: zero.
    std::vector<uint8_t> out;
    PutU32LE(out, 0);
    out.push_back(picture.PictureType);
    PutU32LE(out, 0);
    PutU32LE(out, static_cast<uint32_t>(picture.Data.size()));
    PutU32LE(out, 0);
    PutTexts(out, picture);
    return out;
}

std::optional<TWMPicture> ParseFilePicture(const std::vector<uint8_t>& value) {
    TByteReader reader(value);
    // The file head is one type byte and a 4-byte length.
    if (!reader.Has(5)) return std::nullopt;
    TWMPicture picture;
    picture.PictureType = reader.U8();
    const uint32_t length = reader.U32LE();
    return ParsePictureTail(reader, std::move(picture), length);
}

std::vector<uint8_t> BuildFilePicture(const TWMPicture& picture) {
    std::vector<uint8_t> out;
    out.push_back(picture.PictureType);
    PutU32LE(out, static_cast<uint32_t>(picture.Data.size()));
    PutTexts(out, picture);
    return out;
}

std::vector<uint8_t> FileValue(const std::u16string& name, TWMTAttrDataType type, const std::vector<uint8_t>& value,
                               TAsfPlace place) {
    switch (type) {
    case WMT_TYPE_STRING: {
        // The text without its terminating NUL unit, then one NUL unit.
        size_t length = value.size() & ~size_t(1);
        if (length >= 2 && value[length - 1] == 0 && value[length - 2] == 0) length -= 2;
        std::vector<uint8_t> bytes(value.begin(), value.begin() + static_cast<ptrdiff_t>(length));
        PutU16LE(bytes, 0);
        return bytes;
    }
    case WMT_TYPE_BOOL: {
        // 4 bytes in the extended content description, 2 in the metadata objects.
        std::vector<uint8_t> bytes = value;
        // Shrinking from 4 bytes to 2 drops the two trailing bytes; growing pads with zeros.
        bytes.resize(place == TAsfPlace::ExtendedContent ? 4 : 2, 0);
        return bytes;
    }
    case WMT_TYPE_BINARY:
        // When the value does not parse as the frame layout, it is stored unchanged.
        if (IsPictureName(name))
            if (std::optional<TWMPicture> picture = ParseFramePicture(value)) return BuildFilePicture(*picture);
        return value;
    default: return value;
    }
}

std::vector<uint8_t> FrameValue(const std::u16string& name, uint16_t asfType, const std::vector<uint8_t>& value) {
    switch (WMTTypeOf(asfType)) {
    case WMT_TYPE_STRING: {
        std::vector<uint8_t> bytes(value.begin(), value.begin() + static_cast<ptrdiff_t>(value.size() & ~size_t(1)));
        // A NUL unit is added only when the last whole unit is not already NUL. Unlike FileValue,
        // this never strips one.
        if (bytes.size() < 2 || bytes[bytes.size() - 1] != 0 || bytes[bytes.size() - 2] != 0) PutU16LE(bytes, 0);
        return bytes;
    }
    case WMT_TYPE_BOOL: {
        std::vector<uint8_t> bytes = value;
        // Frames always hold a 4-byte BOOL, so a 2-byte metadata value gains two zero bytes.
        bytes.resize(4, 0);
        return bytes;
    }
    case WMT_TYPE_BINARY:
        if (IsPictureName(name))
            if (std::optional<TWMPicture> picture = ParseFilePicture(value)) return BuildFramePicture(*picture);
        return value;
    default: return value;
    }
}

}  // namespace velmora
