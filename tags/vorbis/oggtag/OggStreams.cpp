/*
 * Recognizes Ogg logical streams by the magic at the start of their first packet and reads the
 * Opus and Vorbis identification headers. ChooseOggStreams classifies each stream's first packet
 * with OggFormatOfPacket to pick the tag stream and the audio stream. CommentMagic then gives the
 * prefix that a comment packet of the chosen format must start with.
 */
#include "tags/vorbis/oggtag/OggStreams.h"

#include <cstring>

#include "tags/core/ByteReader.h"

namespace velmora {

namespace {

// False for a packet shorter than the magic, so memcmp never reads past its end.
bool StartsWith(const TOggPacket& packet, const void* magic, size_t size) {
    return packet.size() >= size && std::memcmp(packet.data(), magic, size) == 0;
}

const uint8_t kVorbisId[] = {0x01, 'v', 'o', 'r', 'b', 'i', 's'};
const uint8_t kTheoraId[] = {0x80, 't', 'h', 'e', 'o', 'r', 'a'};
const uint8_t kOpusId[] = {'O', 'p', 'u', 's', 'H', 'e', 'a', 'd'};
const uint8_t kVorbisComment[] = {0x03, 'v', 'o', 'r', 'b', 'i', 's'};
const uint8_t kTheoraComment[] = {0x81, 't', 'h', 'e', 'o', 'r', 'a'};
const uint8_t kOpusComment[] = {'O', 'p', 'u', 's', 'T', 'a', 'g', 's'};

}  // namespace

// Only identification packets match; comment packets carry different magics and give ofUnknown.
TOggFormat OggFormatOfPacket(const TOggPacket& packet) {
    if (StartsWith(packet, kVorbisId, sizeof kVorbisId)) return ofVorbis;
    if (StartsWith(packet, kOpusId, sizeof kOpusId)) return ofOpus;
    if (StartsWith(packet, kTheoraId, sizeof kTheoraId)) return ofTheora;
    return ofUnknown;
}

bool ReadOpusHeader(const TOggPacket& packet, TOpusHeader& header) {
    if (!StartsWith(packet, kOpusId, sizeof kOpusId)) return false;
    TByteReader reader(packet);
    // A packet cut short makes the reader throw ETruncated, which gives false; fields read before
    // the cut stay written in header.
    try {
        // Past the 8-byte magic every multibyte field is little-endian; the output gain is the
        // same 16 bits taken as signed.
        reader.Skip(8);
        header.BitstreamVersion = reader.U8();
        header.ChannelCount = reader.U8();
        header.PreSkip = reader.U16LE();
        header.SampleRate = reader.U32LE();
        header.OutputGain = static_cast<int16_t>(reader.U16LE());
        header.MappingFamily = reader.U8();
        return true;
    } catch (const ETruncated&) {
        return false;
    }
}

bool ReadVorbisHeader(const TOggPacket& packet, TVorbisHeader& header) {
    if (!StartsWith(packet, kVorbisId, sizeof kVorbisId)) return false;
    TByteReader reader(packet);
    try {
        // The Vorbis magic is 7 bytes; the bit rates are taken as signed, so a value can come out
        // zero or negative, and ReadBitRate uses the nominal one only when positive.
        reader.Skip(7);
        header.BitstreamVersion = reader.U32LE();
        header.ChannelMode = reader.U8();
        header.SampleRate = reader.U32LE();
        header.BitRateMaximal = static_cast<int32_t>(reader.U32LE());
        header.BitRateNominal = static_cast<int32_t>(reader.U32LE());
        header.BitRateMinimal = static_cast<int32_t>(reader.U32LE());
        header.BlockSize = reader.U8();
        header.StopFlag = reader.U8();
        return true;
    } catch (const ETruncated&) {
        return false;
    }
}

const uint8_t* CommentMagic(TOggFormat format, size_t& size) {
    switch (format) {
    case ofVorbis: size = sizeof kVorbisComment; return kVorbisComment;
    case ofOpus: size = sizeof kOpusComment; return kOpusComment;
    case ofTheora: size = sizeof kTheoraComment; return kTheoraComment;
    // An unknown format gives size 0 and null, which ReadCommentPacket treats as no match.
    default: size = 0; return nullptr;
    }
}

// Each slot keeps the first stream of its kind. Streams [Theora, Vorbis] give Tag 0 and Audio 1,
// while [Opus] gives 0 for both. With no known stream, both stay empty and the layout read fails.
TOggStreamChoice ChooseOggStreams(const std::vector<TOggStreamStart>& starts) {
    TOggStreamChoice choice;
    for (size_t i = 0; i < starts.size(); ++i) {
        TOggFormat format = OggFormatOfPacket(starts[i].FirstPacket);
        if (format == ofTheora && !choice.Tag) choice.Tag = i;
        if ((format == ofVorbis || format == ofOpus) && !choice.Audio) choice.Audio = i;
    }
    if (!choice.Tag) choice.Tag = choice.Audio;
    return choice;
}

}  // namespace velmora
