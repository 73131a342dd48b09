// One item of an APEv2 tag: a key and a value of text, binary data or an
// external link. An item read from a file keeps its key bytes and flags, so
// that writing it back unchanged reproduces it byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tags/core/Stream.h"
#include "tags/core/Text.h"

namespace velmora {

class TAPEv2Tag;

enum TAPEv2FrameFormat : int32_t {
    ffUnknown = 0,
    ffText = 1,
    ffBinary = 2,
    // An external link or an item of the reserved type: never mapped, written
    // back as it was read.
    ffExternal = 3,
};

enum TAPEv2PictureFormat : int32_t { pfUnknown = 0, pfJPEG = 1, pfPNG = 2, pfBMP = 3, pfGIF = 4 };

// The parts of a cover value: a description, a zero byte, the picture.
struct TAPEv2CoverArt {
    std::u16string Description;
    TAPEv2PictureFormat Format = pfUnknown;
    const uint8_t* Data = nullptr;  // inside the item's value
    size_t Size = 0;
};

class TAPEv2Frame {
public:
    TAPEv2Frame(TAPEv2Tag* parent, std::u16string name) : Name(std::move(name)), Parent(parent) {}

    std::u16string Name;
    TAPEv2FrameFormat Format = ffUnknown;
    TMemoryStream Stream;  // the raw value bytes
    TAPEv2Tag* const Parent;
    bool AlreadyParsed = false;

    int Index() const;

    // Text: the value as UTF-8 (ANSI when it is not UTF-8, or is empty as
    // UTF-8), trailing blanks and control characters removed. A binary item
    // reads "BINARY " and its size.
    std::u16string GetText();
    std::u16string GetTextANSI();
    bool SetText(const std::u16string& text);
    // "name=value" entries as pairs of CR LF ended lines.
    bool SetList(const TStringList& list);
    bool GetList(TStringList& list);
    // The several values of one item, which APEv2 separates by zero bytes;
    // each trimmed like GetText, empty ones left out.
    TStringList GetValues();
    void SetValues(const TStringList& values);

    // A binary item holding a description, a zero byte and a picture: one
    // named as a cover ("Cover Art (Front)", "Cover Art (Back)", ...), or one
    // whose description is followed by an image signature.
    bool IsCoverArt() const;
    // Splits a cover value; false when it holds no picture.
    bool GetCoverArt(TAPEv2CoverArt& cover) const;
    void SetCoverArt(TStream& picture, const std::u16string& description);

    void Clear();
    bool Assign(const TAPEv2Frame* source);

    const std::vector<uint8_t>& Value() const { return Stream.Bytes(); }
    void SetValue(std::vector<uint8_t> bytes);

    // The key and flags as read from the file; written back while Name is
    // unchanged (and, for the flags, the format too).
    void SetLoadedKey(std::string keyBytes, uint32_t flags);
    // The key bytes to write: the loaded ones while Name is unchanged,
    // otherwise UTF-8 (ANSI when that is empty), upper-cased over ASCII when asked.
    std::string KeyBytes(bool upperCase) const;
    uint32_t FlagsToWrite() const;

private:
    std::string FLoadedKeyBytes;
    std::u16string FLoadedName;
    uint32_t FLoadedFlags = 0;
    TAPEv2FrameFormat FLoadedFormat = ffUnknown;
    bool FFromFile = false;
};

// The text that a UTF-8 value (or key) holds: UTF-8 when the bytes are
// well-formed and give a non-empty text, otherwise the ANSI code page.
std::u16string APEv2DecodeText(const uint8_t* data, size_t size);
// The description a cover value can hold: up to its first zero character.
std::u16string APEv2CoverDescription(const std::u16string& description);
// "106 Byte", "1.50 KB": a size for people.
std::u16string APEv2ReadableSize(uint64_t size);
// The image format whose signature begins at data (pfUnknown when none).
TAPEv2PictureFormat APEv2PictureSignature(const uint8_t* data, size_t size);

}  // namespace velmora
