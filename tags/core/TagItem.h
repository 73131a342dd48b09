// One universal item and one picture of a TTags container.
#pragma once

#include <cstdint>
#include <string>

#include "tags/core/Stream.h"
#include "tags/core/TagTypes.h"
#include "tags/core/Text.h"

namespace velmora {

class TTags;

// The native field a loaded item came from, in the terms of the format that
// loaded it (an ID3v2 frame's serial number, for instance). That format's
// save writes the item back into the same field and leaves the field as it
// is while the item is unchanged, so several fields of one name each keep
// their own value. Other formats ignore it.
struct TItemSource {
    TTagType Format = ttNone;
    uint64_t Field = 0;
    bool operator==(const TItemSource&) const = default;
};

class TTag {
public:
    explicit TTag(TTags* parent) : Parent(parent) {}

    std::u16string Name;
    std::u16string Value;        // list-valued items hold the encoded list
    std::u16string SortWith;     // carried along; no mapping reads or writes it
    std::u16string Language;
    std::u16string Description;
    TExtTagType ExtTagType = ettUnknown;
    TItemSource Source;  // none for an item the caller added
    TTags* const Parent;
    bool AlreadyParsed = false;

    int GetIndex() const;
    void Clear();                 // keeps SortWith, ExtTagType and Source
    bool Assign(const TTag* tag); // copies name, value, language and description
    bool Delete();                // deep deletion through the parent; destroys this item
    void Remove();                // out of the parent's list only; destroys this item

    // "name=value" entries to and from the CR LF encoding of pairs.
    bool SetAsList(const TStringList& list);
    bool GetList(TStringList& list) const;
};

class TCoverArt {
public:
    explicit TCoverArt(TTags* parent) : Parent(parent) {}

    std::u16string Name;
    TMemoryStream Stream;
    std::u16string Description;
    uint32_t CoverType = 0;  // ID3v2 APIC picture type numbering
    std::u16string MIMEType;
    TTagPictureFormat PictureFormat = tpfUnknown;
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t ColorDepth = 0;
    uint32_t NoOfColors = 0;
    TTags* const Parent;
    bool AlreadyParsed = false;

    int GetIndex() const;
    void Clear();
    bool Assign(const TCoverArt* coverArt);
    bool Delete();  // destroys this picture
};

// Picture helpers shared by the mappings.
TTagPictureFormat PictureFormatFromMIMEType(const std::u16string& mimeType);
uint32_t PictureTypeFromDescription(const std::u16string& text);
const char* PictureTypeText(uint32_t pictureType);  // "" above 20
TTagPictureFormat PicturePointerType(const void* picture, int64_t dataSize);
TTagPictureFormat PictureStreamType(TStream* pictureStream);
// The MIME type of a picture format ("" for unknown and TIFF).
std::u16string MIMETypeFromPictureFormat(TTagPictureFormat format);
// The MIME type that a file's first bytes call for ("" when unknown).
std::u16string MIMETypeFromSignature(const uint8_t* bytes, size_t size);

}  // namespace velmora
