// The Vorbis comment block as stored: vendor, item count, items, each with a
// 32-bit little-endian length. The body of a FLAC VORBIS_COMMENT block, and
// the Ogg comment packets after their magic.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tags/core/ByteReader.h"
#include "tags/vorbis/comment/VorbisComment.h"

namespace velmora {

// Which owner reads: Ogg marks "METADATA_BLOCK_PICTURE" and "COVERART" items
// as pictures; FLAC holds every item as text.
enum class TCommentReader { Flac, Ogg };

// Sets the vendor and appends the items. Items without "=" are dropped. Every
// length is bounded by the bytes left: false when one runs past them (the
// items before it stay), true for a whole block. The reader ends after the
// last item.
bool ReadCommentBlock(TByteReader& reader, TVorbisCommentList& list, TCommentReader owner);

// The vendor given, the count and the items in list order. Items made in memory whose names no reader could split off again
// are left out, and so are empty text values when skipEmptyValues.
std::vector<uint8_t> BuildCommentBlock(const TVorbisCommentList& list, const std::u16string& vendor,
                                       bool skipEmptyValues);

}  // namespace velmora
