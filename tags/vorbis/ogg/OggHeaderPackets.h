// Finding a logical stream's header packets: the first page of each stream
// at the start of an Ogg file, then the packets that follow a stream's first
// one, with the pages that carry them.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tags/vorbis/ogg/OggPageReader.h"

namespace velmora {

using TOggPacket = std::vector<uint8_t>;

struct TOggStreamStart {
    uint32_t Serial = 0;
    TOggPage Page;          // the stream's first page
    TOggPacket FirstPacket;  // the identification packet (as far as that page holds it)
    bool FirstPacketEnds = false;  // the packet ends on that page
};

// Reads the first pages of the logical streams, which open an Ogg file; the
// reader is left at the first page of any other kind.
std::vector<TOggStreamStart> ReadStreamStarts(TOggPageReader& reader);

struct TOggPageRef {
    int64_t Position = 0;
    size_t Size = 0;
    uint32_t PageNumber = 0;
    uint8_t TypeFlag = 0;
};

struct TOggHeaderPackets {
    uint32_t Serial = 0;
    std::vector<TOggPacket> Packets;  // whole packets after the first one, in order
    std::vector<TOggPageRef> Pages;   // this stream's pages that carry them
    bool Complete = false;    // the packets asked for were all found whole
    bool StartsPage = false;  // the first of them begins its page
    bool EndsPage = false;    // the last of them ends its page
    bool Contiguous = true;   // no page of another stream lies among Pages
    int64_t End = 0;          // the stream position after the last page read
};

// Collects the packets of the stream that follow its first packet, until
// enough(packets) is true or the pages run out. firstPacketEnds tells
// whether the stream's first page ended its packet.
using TEnoughPackets = std::function<bool(const std::vector<TOggPacket>&)>;
TOggHeaderPackets ReadHeaderPackets(TOggPageReader& reader, const TOggStreamStart& stream, const TEnoughPackets& enough);

}  // namespace velmora
