// Where an Ogg file keeps its tag: the logical streams, the one whose
// comment header is the tag, and that header's packets and pages.
#pragma once

#include <cstdint>
#include <vector>

#include "tags/core/Stream.h"
#include "tags/vorbis/comment/VorbisComment.h"
#include "tags/vorbis/oggtag/OggStreams.h"

namespace velmora {

struct TOggTagLayout {
    int64_t ID3v2Size = 0;
    std::vector<TOggStreamStart> Starts;
    TOggStreamChoice Choice;
    TOggFormat Format = ofUnknown;  // of the tag stream
    TOggHeaderPackets Header;       // the tag stream's packets after its first
};

// Reads the stream's layout: the comment packet, and for saving the setup
// packet that shares its pages (Vorbis, Theora). False when the stream holds
// no Ogg page or no Vorbis, Opus or Theora stream.
bool ReadOggTagLayout(TStream& stream, bool forSaving, TOggTagLayout& layout);

// What follows the comments in a comment packet.
struct TCommentPacketTail {
    std::vector<uint8_t> Kept;  // Opus data that editors keep (its first byte is odd)
    size_t Padding = 0;         // zero bytes, or data that may be dropped
};

// Reads a comment packet of the format into the list. False when the packet
// is not one or a length in it runs past its end (the items before stay).
bool ReadCommentPacket(const std::vector<uint8_t>& packet, TOggFormat format, TVorbisCommentList& list,
                       TCommentPacketTail& tail);
// The comment packet for the list, without padding; fileVendor is the vendor
// of the packet it replaces.
std::vector<uint8_t> BuildCommentPacket(const TVorbisCommentList& list, TOggFormat format,
                                        const std::u16string& fileVendor, const TCommentPacketTail& tail);

}  // namespace velmora
