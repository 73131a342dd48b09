// The metadata of a native or Ogg FLAC stream as it lies in the file: every
// block with its body, and where the audio begins.
#pragma once

#include <cstdint>
#include <vector>

#include "tags/core/Stream.h"
#include "tags/vorbis/flac/FlacTag.h"
#include "tags/vorbis/ogg/OggHeaderPackets.h"

namespace velmora {

struct TFlacBlock {
    uint8_t Type = 0;
    bool Last = false;
    std::vector<uint8_t> Body;
};

struct TFlacLayout {
    TFlacStreamType Type = fstUnknown;
    TStreamStart Start = TStreamStart::Unread;
    int64_t ID3v2Size = 0;
    int64_t FileSize = 0;
    std::vector<uint8_t> StreamInfo;  // its 34-byte body
    bool StreamInfoLast = false;
    std::vector<TFlacBlock> Blocks;  // after STREAMINFO, in file order
    // The blocks ran to one flagged last, within the file, each of a legal
    // type: only then is the audio offset known and may the file be written.
    bool Complete = false;
    int64_t AudioOffset = -1;
    // Ogg FLAC: the stream's first page and the pages of its metadata packets.
    TOggStreamStart OggStart;
    TOggHeaderPackets OggHeader;
};

// Reads the layout, in chunks; returns 0, 1 (STREAMINFO is the only block), 7 (Ogg FLAC
// of another mapping version) or 8 (not FLAC).
int ReadFlacLayout(TStream& stream, TFlacLayout& layout);

// Ogg FLAC's first packet: 0x7F "FLAC", version, header packet count, "fLaC", STREAMINFO.
constexpr size_t kOggFlacFirstPacketSize = 51;
constexpr size_t kOggFlacPacketCountOffset = 7;
constexpr size_t kOggFlacStreamInfoOffset = 13;  // its block header

}  // namespace velmora
