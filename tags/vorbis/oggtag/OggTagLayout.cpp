/*
 * Locates the tag stream and its header packets, and converts between a comment packet's bytes and
 * a comment list. ReadOggTagLayout skips a leading ID3v2 block, reads every stream's first packet,
 * picks the tag stream, then collects that stream's following header packets until enough are
 * held. ReadCommentPacket and BuildCommentPacket work on the first of those packets.
 */
#include "tags/vorbis/oggtag/OggTagLayout.h"

#include <cstring>

#include "tags/core/Tags.h"
#include "tags/vorbis/comment/CommentBlock.h"

namespace velmora {

bool ReadOggTagLayout(TStream& stream, bool forSaving, TOggTagLayout& layout) {
    TOggPageReader reader(stream, 0);
    layout.ID3v2Size = reader.SkipID3v2();
    layout.Starts = ReadStreamStarts(reader);
    layout.Choice = ChooseOggStreams(layout.Starts);
    if (!layout.Choice.Tag) return false;
    const TOggStreamStart& tagStream = layout.Starts[*layout.Choice.Tag];
    layout.Format = OggFormatOfPacket(tagStream.FirstPacket);
    // Saving a Vorbis or Theora tag needs two packets, the comment packet and the one after it;
    // Opus saving, and all loading, need only the comment packet.
    const size_t wanted = forSaving && layout.Format != ofOpus ? 2 : 1;
    layout.Header = ReadHeaderPackets(reader, tagStream, [wanted](const std::vector<TOggPacket>& packets) {
        return packets.size() >= wanted;
    });
    return true;
}

bool ReadCommentPacket(const std::vector<uint8_t>& packet, TOggFormat format, TVorbisCommentList& list,
                       TCommentPacketTail& tail) {
    size_t magicSize = 0;
    const uint8_t* magic = CommentMagic(format, magicSize);
    if (magic == nullptr || packet.size() < magicSize || std::memcmp(packet.data(), magic, magicSize) != 0) return false;
    TByteReader reader(packet.data() + magicSize, packet.size() - magicSize);
    if (!ReadCommentBlock(reader, list, TCommentReader::Ogg)) return false;
    if (format == ofVorbis) {
        // Vorbis ends the comments with a framing byte; without it the packet counts as damaged.
        if (!reader.Has(1)) return false;  // the framing bit
        reader.Skip(1);
    }
    // An Opus tail whose first byte is odd is kept whole for rewriting; anything else left over,
    // including every Vorbis or Theora tail, only counts as padding.
    if (format == ofOpus && reader.Has(1) && (reader.Take(0)[0] & 1)) {
        const uint8_t* rest = reader.Take(reader.Left());
        tail.Kept.assign(rest, rest + (packet.data() + packet.size() - rest));
    } else {
        tail.Padding = reader.Left();
    }
    return true;
}

std::vector<uint8_t> BuildCommentPacket(const TVorbisCommentList& list, TOggFormat format,
                                        const std::u16string& fileVendor, const TCommentPacketTail& tail) {
    size_t magicSize = 0;
    const uint8_t* magic = CommentMagic(format, magicSize);
    std::vector<uint8_t> packet(magic, magic + magicSize);
    const std::vector<uint8_t> block = BuildCommentBlock(list, list.VendorToWrite(fileVendor, u"Unknown vendor"), false);
    packet.insert(packet.end(), block.begin(), block.end());
    // The framing byte comes first, then any kept Opus tail; padding is never written here.
    if (format == ofVorbis) packet.push_back(1);
    packet.insert(packet.end(), tail.Kept.begin(), tail.Kept.end());
    return packet;
}

}  // namespace velmora
