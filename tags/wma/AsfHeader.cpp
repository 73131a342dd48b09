/*
 * Parses the ASF header object in memory and builds the bytes of attribute objects to write back.
 * ReadAsfHeader loads the whole header into Bytes and splits it, and the first header extension,
 * into child objects with ReadChildren. It then hands each known object's body to a reader through
 * Guarded, so a cut-short object keeps what was read. One order counter numbers attributes across
 * all four attribute objects, and the *Data functions lay fields out in the order the readers take
 * them.
 */
#include "tags/wma/AsfHeader.h"

#include <algorithm>
#include <cstring>

#include "tags/core/ByteReader.h"

namespace velmora {

// The order matches the object's five length fields: ReadContentDescription names the i-th value
// by index i, and ContentDescriptionData writes values back in this order.
const char16_t* const kContentDescriptionNames[5] = {u"Title", u"Author", u"Copyright", u"Description", u"Rating"};

namespace {

TAsfGuid GuidAt(const uint8_t* bytes) {
    TAsfGuid guid;
    std::memcpy(guid.data(), bytes, 16);
    return guid;
}

// The child objects between from and end; false when one runs past end.
bool ReadChildren(const std::vector<uint8_t>& bytes, size_t from, size_t end, std::vector<TAsfObject>& objects) {
    // Walks objects by their size fields. Fewer than 24 leftover bytes end the loop and make the
    // result false: from 30 to end 100 with one object of size 50, position stops at 80 and 80 !=
    // 100.
    size_t position = from;
    while (end - position >= kAsfObjectHeaderSize) {
        TByteReader reader(bytes.data() + position, end - position);
        TAsfObject object;
        object.ID = GuidAt(reader.Take(16));
        const uint64_t size = reader.U64LE();
        // A size below 24 would not advance position, and one past end would overrun the parent;
        // objects pushed before this stay in objects.
        if (size < kAsfObjectHeaderSize || size > end - position) return false;
        object.Offset = position;
        object.Size = static_cast<size_t>(size);
        objects.push_back(object);
        position += object.Size;
    }
    return position == end;
}

// UTF-16LE text up to its first NUL unit, decoded in place.
std::u16string TextOf(const uint8_t* data, size_t size) {
    // Counts whole 16-bit units up to the first zero unit; an odd trailing byte is ignored.
    size_t units = 0;
    while (units < size / 2 && (data[2 * units] | data[2 * units + 1]) != 0) ++units;
    return Utf16LEText(data, 2 * units);
}

void ReadContentDescription(TByteReader reader, TAsfHeader& header, int& order) {
    uint16_t lengths[5];
    for (uint16_t& length : lengths) length = reader.U16LE();
    for (int i = 0; i < 5; ++i) {
        // A value past the body stops the object and marks the list damaged; values already taken
        // stay.
        if (!reader.Has(lengths[i])) {
            header.AttributesWhole = false;
            return;
        }
        TAsfAttribute attribute;
        attribute.Name = kContentDescriptionNames[i];
        attribute.Value = reader.Bytes(lengths[i]);
        attribute.Place = TAsfPlace::ContentDescription;
        // order advances for empty fields too, so all five slots are numbered.
        attribute.FileOrder = order++;
        // An empty field (no text before its first NUL unit) is no attribute.
        const bool empty = lengths[i] < 2 || (attribute.Value[0] | attribute.Value[1]) == 0;
        if (!empty) header.Attributes.push_back(std::move(attribute));
    }
}

void ReadExtendedContent(TByteReader reader, TAsfHeader& header, int& order) {
    const uint16_t count = reader.U16LE();
    for (uint16_t i = 0; i < count; ++i) {
        if (!reader.Has(2)) break;
        const uint16_t nameLength = reader.U16LE();
        if (!reader.Has(static_cast<size_t>(nameLength) + 4)) break;
        TAsfAttribute attribute;
        attribute.Name = TextOf(reader.Take(nameLength), nameLength);
        attribute.AsfType = reader.U16LE();
        const uint16_t valueLength = reader.U16LE();
        if (!reader.Has(valueLength)) break;
        attribute.Value = reader.Bytes(valueLength);
        attribute.Place = TAsfPlace::ExtendedContent;
        attribute.FileOrder = order++;
        header.Attributes.push_back(std::move(attribute));
        if (i + 1 == count) return;
    }
    // Reached with a nonzero count only through a break, since reading every entry returns above.
    if (count != 0) header.AttributesWhole = false;
}

void ReadMetadata(TByteReader reader, TAsfPlace place, TAsfHeader& header, int& order) {
    const uint16_t count = reader.U16LE();
    for (uint16_t i = 0; i < count; ++i) {
        // Twelve fixed bytes: language, stream, name length, type and a 32-bit value length; name
        // and value are checked together after them.
        if (!reader.Has(12)) break;
        TAsfAttribute attribute;
        attribute.Language = reader.U16LE();
        attribute.Stream = reader.U16LE();
        const uint16_t nameLength = reader.U16LE();
        attribute.AsfType = reader.U16LE();
        const uint32_t valueLength = reader.U32LE();
        if (!reader.Has(static_cast<size_t>(nameLength) + valueLength)) break;
        attribute.Name = TextOf(reader.Take(nameLength), nameLength);
        attribute.Value = reader.Bytes(valueLength);
        attribute.Place = place;
        attribute.FileOrder = order++;
        header.Attributes.push_back(std::move(attribute));
        if (i + 1 == count) return;
    }
    if (count != 0) header.AttributesWhole = false;
}

void ReadFileProperties(TByteReader reader, TAsfHeader& header) {
    // Body offsets: file size at 16 (object offset 40), play duration at 40, preroll at 56, flags
    // at 64, max bitrate at 76.
    reader.Skip(16);  // file ID
    header.FileSizeField = reader.U64LE();
    reader.Skip(16);  // creation date, data packets
    header.PlayDuration = reader.U64LE();
    reader.Skip(8);  // send duration
    header.Preroll = reader.U64LE();
    header.Flags = reader.U32LE();
    reader.Skip(8);  // packet sizes
    header.MaxBitrate = reader.U32LE();
    // Set last, so a body cut short leaves it false.
    header.HaveFileProperties = true;
}

void ReadStreamProperties(TByteReader reader, TAsfHeader& header) {
    TAsfStreamInfo stream;
    stream.Type = GuidAt(reader.Take(16));
    reader.Skip(24);  // error correction type, time offset
    const uint32_t specificLength = reader.U32LE();
    reader.Skip(4);
    // Only the low seven bits are the stream number: 0x8002 gives 2.
    stream.Number = reader.U16LE() & 0x7F;
    reader.Skip(4);
    // Audio fields need the 16 bytes read here; other streams keep zeros.
    if (stream.Type == asfguid::kAudioMedia && specificLength >= 16 && reader.Has(16)) {
        stream.FormatTag = reader.U16LE();
        stream.Channels = reader.U16LE();
        stream.SamplesPerSec = reader.U32LE();
        stream.AvgBytesPerSec = reader.U32LE();
        reader.Skip(2);  // block align
        stream.BitsPerSample = reader.U16LE();
    }
    header.Streams.push_back(stream);
}

void ReadCodecList(TByteReader reader, TAsfHeader& header) {
    reader.Skip(16);
    // A count of zero leaves both names empty; only the first entry is read.
    if (reader.U32LE() == 0) return;
    reader.Skip(2);  // codec type
    for (std::u16string* text : {&header.CodecName, &header.CodecDescription}) {
        // Lengths count UTF-16 units, so each string takes twice its length in bytes.
        const size_t characters = reader.U16LE();
        *text = TextOf(reader.Take(characters * 2), characters * 2);
    }
}

// Runs one object's reader; a damaged object leaves what it read so far.
template <class TRead>
void Guarded(const std::vector<uint8_t>& bytes, const TAsfObject& object, TRead read) {
    // The reader spans the body only; an ETruncated is swallowed so the rest of the header is
    // still read.
    try {
        read(TByteReader(bytes.data() + object.Body(), object.Size - kAsfObjectHeaderSize));
    } catch (const ETruncated&) {
    }
}

}  // namespace

// First child with the GUID, or null.
const TAsfObject* TAsfHeader::Find(const TAsfGuid& id) const {
    for (const TAsfObject& object : Objects)
        if (object.ID == id) return &object;
    return nullptr;
}

const TAsfObject* TAsfHeader::FindInExtension(const TAsfGuid& id) const {
    for (const TAsfObject& object : Extension)
        if (object.ID == id) return &object;
    return nullptr;
}

bool StartsWithAsfHeader(std::span<const uint8_t> head) {
    // Spans shorter than 16 bytes are rejected.
    return head.size() >= asfguid::kHeader.size() && std::equal(asfguid::kHeader.begin(), asfguid::kHeader.end(), head.begin());
}

bool ReadAsfHeader(TStream& stream, TAsfHeader& header) {
    header = TAsfHeader{};
    const int64_t streamSize = stream.GetSize();
    uint8_t head[kAsfHeaderObjectHead];
    stream.SetPosition(0);
    if (stream.Read(head, sizeof head) != static_cast<int32_t>(sizeof head)) return false;
    if (GuidAt(head) != asfguid::kHeader) return false;
    const uint64_t size = TByteReader(head + 16, 8).U64LE();
    // The size must cover the head and fit the stream: a 5,000-byte header in a 4,000-byte stream
    // fails.
    if (size < kAsfHeaderObjectHead || size > static_cast<uint64_t>(streamSize)) return false;
    header.Bytes.assign(head, head + sizeof head);
    header.Bytes.resize(static_cast<size_t>(size));
    stream.ReadBuffer(header.Bytes.data() + kAsfHeaderObjectHead, static_cast<int64_t>(size - kAsfHeaderObjectHead));

    const std::vector<uint8_t>& bytes = header.Bytes;
    header.Whole = ReadChildren(bytes, kAsfHeaderObjectHead, bytes.size(), header.Objects);
    // Extension metadata is read in the second loop, so it is numbered after every top-level
    // attribute.
    int order = 0;
    for (size_t i = 0; i < header.Objects.size(); ++i) {
        const TAsfObject& object = header.Objects[i];
        // Only the first header extension is split into children.
        if (object.ID == asfguid::kHeaderExtension && header.ExtensionIndex < 0) {
            header.ExtensionIndex = static_cast<int>(i);
            bool whole = object.Size >= kAsfObjectHeaderSize + kAsfExtensionHead;
            if (whole) {
                // The data size sits 18 bytes into the body, after a GUID and a word, and must
                // reach the object's end exactly: size 146 gives from = Offset + 46 and needs 100.
                const uint32_t dataSize = TByteReader(bytes.data() + object.Body() + 18, 4).U32LE();
                const size_t from = object.Body() + kAsfExtensionHead;
                whole = dataSize == object.End() - from &&
                        ReadChildren(bytes, from, from + dataSize, header.Extension);
            }
            if (!whole) header.Whole = false;
        }
        if (object.ID == asfguid::kContentDescription)
            Guarded(bytes, object, [&](TByteReader r) { ReadContentDescription(r, header, order); });
        else if (object.ID == asfguid::kExtendedContentDescription)
            Guarded(bytes, object, [&](TByteReader r) { ReadExtendedContent(r, header, order); });
        else if (object.ID == asfguid::kFileProperties)
            Guarded(bytes, object, [&](TByteReader r) { ReadFileProperties(r, header); });
        else if (object.ID == asfguid::kStreamProperties)
            Guarded(bytes, object, [&](TByteReader r) { ReadStreamProperties(r, header); });
        else if (object.ID == asfguid::kCodecList)
            Guarded(bytes, object, [&](TByteReader r) { ReadCodecList(r, header); });
        else if (object.ID == asfguid::kContentEncryption || object.ID == asfguid::kExtendedContentEncryption)
            header.Encrypted = true;
    }
    for (const TAsfObject& object : header.Extension) {
        if (object.ID == asfguid::kMetadata)
            Guarded(bytes, object, [&](TByteReader r) { ReadMetadata(r, TAsfPlace::Metadata, header, order); });
        else if (object.ID == asfguid::kMetadataLibrary)
            Guarded(bytes, object, [&](TByteReader r) { ReadMetadata(r, TAsfPlace::MetadataLibrary, header, order); });
    }
    // True even when Whole or AttributesWhole is false; callers check those.
    return true;
}

std::vector<uint8_t> AsfObject(const TAsfGuid& id, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out(id.begin(), id.end());
    // The size counts the 24-byte object header: 10 data bytes give 34.
    PutU64LE(out, kAsfObjectHeaderSize + data.size());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::vector<uint8_t> ContentDescriptionData(const std::vector<const TAsfAttribute*>& attributes) {
    std::vector<uint8_t> values[5];
    // Of attributes sharing a field name the last wins; fields with none get length 0.
    for (const TAsfAttribute* attribute : attributes)
        for (int i = 0; i < 5; ++i)
            if (attribute->Name == kContentDescriptionNames[i]) values[i] = attribute->Value;
    std::vector<uint8_t> data;
    for (const auto& value : values) PutU16LE(data, static_cast<uint16_t>(value.size()));
    for (const auto& value : values) data.insert(data.end(), value.begin(), value.end());
    return data;
}

std::vector<uint8_t> ExtendedContentData(const std::vector<const TAsfAttribute*>& attributes) {
    std::vector<uint8_t> data;
    // Entries keep the attributes' order, in the layout ReadExtendedContent reads.
    PutU16LE(data, static_cast<uint16_t>(attributes.size()));
    for (const TAsfAttribute* attribute : attributes) {
        const std::vector<uint8_t> name = Utf16LEBytes(attribute->Name, true);
        PutU16LE(data, static_cast<uint16_t>(name.size()));
        data.insert(data.end(), name.begin(), name.end());
        PutU16LE(data, attribute->AsfType);
        PutU16LE(data, static_cast<uint16_t>(attribute->Value.size()));
        data.insert(data.end(), attribute->Value.begin(), attribute->Value.end());
    }
    return data;
}

std::vector<uint8_t> MetadataData(const std::vector<const TAsfAttribute*>& attributes) {
    std::vector<uint8_t> data;
    PutU16LE(data, static_cast<uint16_t>(attributes.size()));
    for (const TAsfAttribute* attribute : attributes) {
        const std::vector<uint8_t> name = Utf16LEBytes(attribute->Name, true);
        // The twelve fixed bytes precede name and value, as ReadMetadata expects; the value length
        // is 32-bit here.
        PutU16LE(data, attribute->Language);
        PutU16LE(data, attribute->Stream);
        PutU16LE(data, static_cast<uint16_t>(name.size()));
        PutU16LE(data, attribute->AsfType);
        PutU32LE(data, static_cast<uint32_t>(attribute->Value.size()));
        data.insert(data.end(), name.begin(), name.end());
        data.insert(data.end(), attribute->Value.begin(), attribute->Value.end());
    }
    return data;
}

}  // namespace velmora
