// One ASF attribute as the header objects store it, and the value encodings
// of the attribute list: the Windows Media type numbering of the frames, the
// ASF numbering of the file, and the "WM/Picture" layouts of both.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

// The frame's type, in the Windows Media numbering.
enum TWMTAttrDataType : uint8_t {
    WMT_TYPE_DWORD = 0,
    WMT_TYPE_STRING = 1,
    WMT_TYPE_BINARY = 2,
    WMT_TYPE_BOOL = 3,
    WMT_TYPE_QWORD = 4,
    WMT_TYPE_WORD = 5,
    WMT_TYPE_GUID = 6,
    WMT_TYPE_UNKNOWN = 7,
};

// The header object that holds an attribute.
enum class TAsfPlace : uint8_t { None, ContentDescription, ExtendedContent, Metadata, MetadataLibrary };

// The ASF type numbering (0 text, 1 bytes, 2 BOOL, 3 DWORD, 4 QWORD, 5 WORD, 6 GUID).
uint16_t AsfTypeOf(TWMTAttrDataType type);
TWMTAttrDataType WMTTypeOf(uint16_t asfType);  // WMT_TYPE_UNKNOWN for other numbers

// An attribute as stored: the value in the file's encoding.
struct TAsfAttribute {
    std::u16string Name;
    uint16_t AsfType = 0;
    std::vector<uint8_t> Value;
    uint16_t Stream = 0;
    uint16_t Language = 0;
    TAsfPlace Place = TAsfPlace::None;
    int FileOrder = -1;  // position in the header as read, -1 for new ones

    bool operator==(const TAsfAttribute& other) const {
        return Name == other.Name && AsfType == other.AsfType && Value == other.Value && Stream == other.Stream &&
               Language == other.Language;
    }
};

// A frame's value (Windows Media encoding) to the file's encoding for a place,
// and back. A text gains or loses nothing but its terminating NUL; a BOOL is
// 4 bytes in frames and in the extended content description, 2 in the
// metadata objects; a "WM/Picture" value changes between the two picture
// layouts when it is one.
std::vector<uint8_t> FileValue(const std::u16string& name, TWMTAttrDataType type, const std::vector<uint8_t>& value,
                               TAsfPlace place);
std::vector<uint8_t> FrameValue(const std::u16string& name, uint16_t asfType, const std::vector<uint8_t>& value);

// The picture of a "WM/Picture" value.
struct TWMPicture {
    uint8_t PictureType = 0;
    std::u16string MIMEType;
    std::u16string Description;
    std::vector<uint8_t> Data;
};
// The frame layout: a 17-byte head (address, type, address, data length,
// address), the two NUL-terminated UTF-16 texts and the data, exactly.
std::optional<TWMPicture> ParseFramePicture(const std::vector<uint8_t>& value);
std::vector<uint8_t> BuildFramePicture(const TWMPicture& picture);
// The file layout: type, data length, the two texts and the data, exactly.
std::optional<TWMPicture> ParseFilePicture(const std::vector<uint8_t>& value);
std::vector<uint8_t> BuildFilePicture(const TWMPicture& picture);

// UTF-16LE bytes and back; the text stops at the first NUL unit when asked.
std::vector<uint8_t> Utf16LEBytes(const std::u16string& text, bool terminator);
std::u16string Utf16LEText(const uint8_t* data, size_t size);

}  // namespace velmora
