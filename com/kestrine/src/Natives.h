// The native tag objects of a container that the flat interface reaches
// beyond the universal list.
#pragma once

#include "tags/core/Tags.h"
#include "tags/id3v1/ID3v1Tag.h"
#include "tags/id3v2/ID3v2Tag.h"

namespace kestrine {

inline velmora::TID3v2Tag& ID3v2Of(velmora::TTags& tags) { return tags.Native<velmora::TID3v2Tag>(); }
inline velmora::TID3v1Tag& ID3v1Of(velmora::TTags& tags) { return tags.Native<velmora::TID3v1Tag>(); }

// What the file's MP4 tag says of an item of the list beyond its value: the
// name and mean of a freeform item, the data type of the item's first value
// (-1 when the MP4 tag holds no such item).
struct TMP4ItemDetails {
    std::u16string NameValue;
    std::u16string MeanValue;
    int32_t DataType = -1;
};
TMP4ItemDetails MP4DetailsOf(const velmora::TTags& tags, const std::u16string& itemName);

// Whether the format of a tag type holds a loaded tag (ttLyrics2: a Lyrics3
// block beside the ID3v1 trailer, ttMP4Xtra: the MP4 tag).
bool FormatLoaded(velmora::TTags& tags, velmora::TTagType type);

}  // namespace kestrine
