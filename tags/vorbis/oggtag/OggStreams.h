// The identification packets of the Ogg streams this library reads, and which
// of a file's logical streams carries the tag and which the audio.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tags/vorbis/ogg/OggHeaderPackets.h"

namespace velmora {

enum TOggFormat : int32_t { ofUnknown = 0, ofVorbis = 1, ofOpus = 2, ofTheora = 3 };

struct TOpusHeader {
    uint8_t BitstreamVersion = 0;
    uint8_t ChannelCount = 0;
    uint16_t PreSkip = 0;
    uint32_t SampleRate = 0;  // of the input; informational
    int16_t OutputGain = 0;
    uint8_t MappingFamily = 0;
};

struct TVorbisHeader {
    uint32_t BitstreamVersion = 0;
    uint8_t ChannelMode = 0;  // the channel count
    uint32_t SampleRate = 0;
    int32_t BitRateMaximal = 0;
    int32_t BitRateNominal = 0;
    int32_t BitRateMinimal = 0;
    uint8_t BlockSize = 0;
    uint8_t StopFlag = 0;
};

// What an identification packet says about its stream.
TOggFormat OggFormatOfPacket(const TOggPacket& packet);
bool ReadOpusHeader(const TOggPacket& packet, TOpusHeader& header);
bool ReadVorbisHeader(const TOggPacket& packet, TVorbisHeader& header);

// The comment packet's magic for a format, and its size.
const uint8_t* CommentMagic(TOggFormat format, size_t& size);

struct TOggStreamChoice {
    std::optional<size_t> Tag;    // the stream whose comments are the file's tag
    std::optional<size_t> Audio;  // the Vorbis or Opus stream that gives the audio attributes
};
// A video stream's comments are the tag of a Theora file; otherwise the first
// Vorbis or Opus stream's.
TOggStreamChoice ChooseOggStreams(const std::vector<TOggStreamStart>& starts);

}  // namespace velmora
