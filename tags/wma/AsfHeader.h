// The ASF header object: its child objects (and those of the header
// extension), the attributes of the four objects that carry them, and the
// properties of the file and its streams. Reading touches the header only;
// the data and index objects after it are never read.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tags/core/Stream.h"
#include "tags/wma/AsfAttribute.h"
#include "tags/wma/AsfGuid.h"

namespace velmora {

constexpr size_t kAsfObjectHeaderSize = 24;  // GUID and 64-bit size
constexpr size_t kAsfHeaderObjectHead = 30;  // plus the object count and two reserved bytes
constexpr size_t kAsfExtensionHead = 22;     // reserved GUID, reserved word, data size

struct TAsfObject {
    TAsfGuid ID{};
    size_t Offset = 0;  // in the header's bytes
    size_t Size = 0;
    size_t Body() const { return Offset + kAsfObjectHeaderSize; }
    size_t End() const { return Offset + Size; }
};

struct TAsfStreamInfo {
    TAsfGuid Type{};
    uint16_t Number = 0;
    // Audio streams: the start of their WAVEFORMATEX.
    uint16_t FormatTag = 0;
    uint16_t Channels = 0;
    uint32_t SamplesPerSec = 0;
    uint32_t AvgBytesPerSec = 0;
    uint16_t BitsPerSample = 0;
};

struct TAsfHeader {
    std::vector<uint8_t> Bytes;            // the whole header object
    std::vector<TAsfObject> Objects;       // its children
    int ExtensionIndex = -1;               // the header extension among them
    std::vector<TAsfObject> Extension;     // the header extension's children
    bool Whole = true;                     // every object lies inside its parent
    std::vector<TAsfAttribute> Attributes;  // in header order
    bool AttributesWhole = true;           // every attribute lay inside its object

    // File properties.
    bool HaveFileProperties = false;
    uint64_t FileSizeField = 0;
    uint64_t PlayDuration = 0;  // 100 ns
    uint64_t Preroll = 0;       // ms
    uint32_t Flags = 0;         // 1 broadcast, 2 seekable
    uint32_t MaxBitrate = 0;
    std::vector<TAsfStreamInfo> Streams;
    std::u16string CodecName, CodecDescription;  // of the first codec
    bool Encrypted = false;

    const TAsfObject* Find(const TAsfGuid& id) const;
    const TAsfObject* FindInExtension(const TAsfGuid& id) const;
};

// Whether bytes at the start of a file begin with the header object's GUID.
bool StartsWithAsfHeader(std::span<const uint8_t> head);

// Reads the header object at the start of the stream. Returns false when the
// stream does not start with one or it runs past the end of the stream.
bool ReadAsfHeader(TStream& stream, TAsfHeader& header);

// The object data of the attribute objects, from attributes in their order.
std::vector<uint8_t> ContentDescriptionData(const std::vector<const TAsfAttribute*>& attributes);
std::vector<uint8_t> ExtendedContentData(const std::vector<const TAsfAttribute*>& attributes);
std::vector<uint8_t> MetadataData(const std::vector<const TAsfAttribute*>& attributes);
// A whole object: GUID, size, data.
std::vector<uint8_t> AsfObject(const TAsfGuid& id, const std::vector<uint8_t>& data);

// The five fields of the content description, in their order.
extern const char16_t* const kContentDescriptionNames[5];

}  // namespace velmora
