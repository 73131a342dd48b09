/*
 * Finds an APEv2 tag at the end of a stream by stepping back past any ID3v1 trailer and Lyrics3
 * block, reading the 32-byte footer there, and checking its version and size before the items are
 * read in one call. ParseItems then walks those item bytes and hands each item to a callback as a
 * view into the vector. HeaderOrFooter builds the 32 bytes that TAPEv2Tag::Render places before
 * and after the items. ParseItems needs the Items and ItemCount that Locate fills in.
 */
#include "tags/ape/APEv2Layout.h"

#include <algorithm>
#include <cstring>

#include "tags/ape/APEv2Tag.h"
#include "tags/core/ByteReader.h"
#include "tags/id3v1/TrailingTags.h"

namespace velmora::apev2layout {

namespace {

constexpr char kPreamble[] = "APETAGEX";

// Only the first 8 bytes are compared, and a shorter vector counts as having no preamble.
bool HasPreamble(const std::vector<uint8_t>& bytes) {
    return bytes.size() >= 8 && std::memcmp(bytes.data(), kPreamble, 8) == 0;
}

// The start of what follows an APEv2 tag: a Lyrics3 v2 block, the ID3v1
// trailer, or the end of the stream.
int64_t TailStart(TStream& stream) {
    int64_t end = stream.GetSize();
    // The trailer is cut off first, so the Lyrics3 search ends where the trailer begins.
    if (id3v1tail::EndsWithTrailer(stream)) end -= id3v1tail::kTrailerSize;
    if (std::optional<int64_t> lyrics = id3v1tail::FindLyrics3Block(stream, end)) end = *lyrics;
    return end;
}

}  // namespace

int Locate(TStream& stream, TLocation& location) {
    location = TLocation();
    location.TailStart = TailStart(stream);
    if (location.TailStart < kFooterSize) return apev2result::kNoTag;
    std::vector<uint8_t> footer = id3v1tail::ReadAt(stream, location.TailStart - kFooterSize, kFooterSize);
    // The preamble is checked before the length, so a read shorter than 8 bytes reports no tag
    // (1), while 8 to 31 bytes that start with the preamble report an unreadable footer (9).
    if (!HasPreamble(footer)) return apev2result::kNoTag;
    if (footer.size() != kFooterSize) return apev2result::kFooterUnreadable;
    TByteReader reader(footer);
    reader.Skip(8);
    // The footer's layout is 8 preamble bytes, then version, size, item count and flags as 4
    // little-endian bytes each, then 8 reserved bytes, 32 in all.
    location.Version = reader.U32LE();
    location.Size = reader.U32LE();
    location.ItemCount = reader.U32LE();
    location.Flags = reader.U32LE();
    location.ReservedZero = reader.U64LE() == 0;
    // Found is set before the version and size checks, so a caller can tell that a footer exists
    // even when those checks fail.
    location.Found = true;
    if (location.Version != kVersion1 && location.Version != kVersion2) return apev2result::kBadVersion;
    // The size counts the items and the footer: both must lie in the stream.
    if (location.Size < kFooterSize || location.Size > location.TailStart) return apev2result::kDamaged;
    location.ItemsStart = location.TailStart - location.Size;
    location.TagStart = location.ItemsStart;
    // The header, when the flags announce one and the bytes bear it out, comes with the items.
    const int64_t header = (location.Flags & kHasHeader) && location.ItemsStart >= kFooterSize ? kFooterSize : 0;
    location.Items = id3v1tail::ReadAt(stream, location.ItemsStart - header, location.Size - kFooterSize + header);
    if (static_cast<int64_t>(location.Items.size()) != location.Size - kFooterSize + header)
        return apev2result::kFooterUnreadable;
    // TagStart moves back only when the bytes in front of the items really begin with the
    // preamble.
    if (header != 0 && HasPreamble(location.Items)) location.TagStart -= header;
    // The flagged header bytes are dropped whether or not they held the preamble, so Items always
    // starts at ItemsStart.
    location.Items.erase(location.Items.begin(), location.Items.begin() + header);
    return apev2result::kSuccess;
}

int ParseItems(const std::vector<uint8_t>& items, uint32_t count, const std::function<void(const TItemView&)>& take) {
    TByteReader reader(items);
    for (uint32_t i = 0; i < count; ++i) {
        // Nine bytes is the least an item can take: two 4-byte fields and the zero byte that ends
        // the key.
        if (!reader.Has(9)) return apev2result::kDamaged;
        TItemView item;
        const uint32_t valueSize = reader.U32LE();
        item.Flags = reader.U32LE();
        const uint8_t* keyStart = items.data() + reader.Position();
        const uint8_t* end = items.data() + items.size();
        // The key's end is searched up to the end of the whole buffer, not just this item.
        const uint8_t* zero = std::find(keyStart, end, 0);
        if (zero == end) return apev2result::kDamaged;
        item.Key = reader.Chars(static_cast<size_t>(zero - keyStart));
        reader.Skip(1);
        // The value size is checked against the bytes left after the key's zero byte.
        if (valueSize > reader.Left()) return apev2result::kDamaged;
        item.ValueSize = valueSize;
        item.Value = reader.Take(valueSize);
        // Each item goes to the callback before the next one is checked. Its Value points into
        // items, so it stays valid only while that vector does.
        take(item);
    }
    return apev2result::kSuccess;
}

std::vector<uint8_t> HeaderOrFooter(uint32_t tagSize, uint32_t itemCount, bool header) {
    std::vector<uint8_t> bytes(kPreamble, kPreamble + 8);
    PutU32LE(bytes, kVersion2);
    PutU32LE(bytes, tagSize);
    PutU32LE(bytes, itemCount);
    // Both blocks carry kHasHeader, only the header adds kIsHeader, and the version written is
    // always 2000.
    PutU32LE(bytes, header ? kHasHeader | kIsHeader : kHasHeader);
    PutU64LE(bytes, 0);
    return bytes;
}

}  // namespace velmora::apev2layout
