// The edits that write or strip a tag in each kind of host file at offset 0:
// chunked containers (RIFF WAVE, RF64, AIFF/AIFC, DFF) with their size fields
// kept consistent, DSF with its header, and plain files with the tag in front.
#pragma once

#include <cstdint>

#include "tags/id3v2/ID3v2Hosts.h"
#include "tags/id3v2/ID3v2Rewrite.h"
#include "tags/id3v2/ID3v2TagImage.h"

namespace velmora {
struct TID3v2BytesAsRead;
}

namespace velmora::id3v2host {

// Whether a tag of newLength bytes goes in place of one of oldLength bytes:
// it must fit, and the padding left over must stay within paddingToWrite.
bool FitsInPlace(int64_t oldLength, const TID3v2TagImage& image, uint32_t paddingToWrite);

// The in-place edit writing image over the old tag of oldLength bytes at
// offset, whose bytes are `old`: only the bytes that differ from them are
// written (none when nothing changed).
TID3v2Edit InPlaceEdit(const std::vector<uint8_t>& old, int64_t offset, int64_t oldLength, const TID3v2TagImage& image);

TID3v2Edit PlanChunkListSave(TBlockReader& in, const TChunkList& list, const TID3v2TagImage& image,
                             uint32_t paddingToWrite);
TID3v2Edit PlanChunkListRemoval(TBlockReader& in, const TChunkList& list);
TID3v2Edit PlanDSFSave(TBlockReader& in, const TDSFLayout& layout, const TID3v2TagImage& image,
                       uint32_t paddingToWrite);
TID3v2Edit PlanDSFRemoval(TBlockReader& in, const TDSFLayout& layout);

// By the kind of the host file: the edit that writes the tag, or strips it
// (Error 2 when there is no tag). A removal asked for strips every tag at the
// start of a plain file; a save of a tag without frame data only the tag it
// replaces. asRead, when given and not empty, is the tag at the start of the
// file as its load read it: finding exactly those bytes there, the plan knows
// where the old tag ends without parsing it again.
TID3v2Edit PlanTagSave(TStream& stream, const TID3v2TagImage& image, uint32_t paddingToWrite,
                       const TID3v2BytesAsRead* asRead = nullptr);
TID3v2Edit PlanTagRemoval(TStream& stream, bool everyLeadingTag = true);

}  // namespace velmora::id3v2host
