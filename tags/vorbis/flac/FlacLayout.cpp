/*
 * Works out how a native or Ogg FLAC file's metadata lies on disk by reading through a 4096-byte
 * read-ahead buffer. ReadFlacLayout resets the layout, skips any ID3v2 tag and checks for "fLaC"
 * or "OggS" before handing the buffer to ReadNative or ReadOgg. ReadNative reads block headers and
 * bodies until one is flagged last. ReadOgg picks the Ogg FLAC stream, takes STREAMINFO from its
 * first packet and treats each later header packet as one block. Complete and AudioOffset are set
 * only when the metadata reached a proper end.
 */
#include "tags/vorbis/flac/FlacLayout.h"

#include <cstring>
#include <memory>

#include "tags/core/Tags.h"
#include "tags/vorbis/common/ReadAhead.h"

namespace velmora {

namespace {

// The STREAMINFO body length: a shorter first block means the stream is not FLAC, and the Ogg path
// copies exactly this many bytes.
constexpr size_t kStreamInfoSize = 34;

bool IsLegalType(uint8_t type) { return type != fbtInvalid; }

// The blocks after "fLaC", read on from where input stands.
int ReadNative(TReadAhead& input, TFlacLayout& layout) {
    bool first = true;
    while (true) {
        // Cut short or broken after STREAMINFO: what came before stands, the layout is not complete.
        const int broken = first ? flacresult::kNotFlac : flacresult::kSuccess;
        // Failing before STREAMINFO is read means the stream is not FLAC; failing later returns
        // success with Complete left false.
        if (!input.Fill(4)) return broken;
        const uint8_t* header = input.Data();
        // Byte 0 holds the last flag in its top bit and the type in its low 7 bits; bytes 1 to 3
        // hold a big-endian 24-bit length, so 0x84 00 01 00 is a last VORBIS_COMMENT block of 256
        // bytes.
        const uint8_t type = header[0] & 0x7F;
        const bool last = header[0] & 0x80;
        const uint32_t length = uint32_t(header[1]) << 16 | uint32_t(header[2]) << 8 | header[3];
        if (first && (type != fbtStreamInfo || length < kStreamInfoSize)) return flacresult::kNotFlac;
        // The block is checked against the file size before Fill, so a corrupt length cannot make
        // the buffer read past the end of the file.
        if (!IsLegalType(type) || input.Position() + 4 + length > layout.FileSize || !input.Fill(4 + length))
            return broken;
        std::vector<uint8_t> body(input.Data() + 4, input.Data() + 4 + length);
        input.Advance(4 + length);
        if (first) {
            layout.StreamInfo = std::move(body);
            layout.StreamInfoLast = last;
            first = false;
        } else {
            layout.Blocks.push_back({type, last, std::move(body)});
        }
        if (last) {
            layout.Complete = true;
            layout.AudioOffset = input.Position();
            // STREAMINFO flagged last leaves Blocks empty, which is reported as the
            // only-STREAMINFO result.
            return layout.Blocks.empty() ? flacresult::kOnlyStreamInfo : flacresult::kSuccess;
        }
    }
}

bool IsOggFlacStart(const TOggStreamStart& start) {
    return start.FirstPacket.size() >= 5 && std::memcmp(start.FirstPacket.data(), "\x7F" "FLAC", 5) == 0;
}

int ReadOgg(TReadAhead&& input, TFlacLayout& layout) {
    TOggPageReader reader(std::move(input));
    std::vector<TOggStreamStart> starts = ReadStreamStarts(reader);
    const TOggStreamStart* flac = nullptr;
    for (const TOggStreamStart& start : starts)
        if (IsOggFlacStart(start)) flac = &start;
    if (flac == nullptr) return flacresult::kNotFlac;
    const TOggPacket& first = flac->FirstPacket;
    // The first packet holds the mapping version at byte 5, "fLaC" at 9, the STREAMINFO header at
    // 13 and its 34-byte body, 51 bytes in all.
    if (first.size() < kOggFlacFirstPacketSize) return flacresult::kNotFlac;
    if (first[5] != 1) return flacresult::kUnsupportedVersion;
    const uint8_t* info = first.data() + kOggFlacStreamInfoOffset;
    if (std::memcmp(first.data() + 9, "fLaC", 4) != 0 || (info[0] & 0x7F) != fbtStreamInfo) return flacresult::kNotFlac;
    layout.Type = fstOggFlac;
    layout.OggStart = *flac;
    layout.StreamInfo.assign(info + 4, info + 4 + kStreamInfoSize);
    layout.StreamInfoLast = info[0] & 0x80;
    if (layout.StreamInfoLast) {
        layout.Complete = true;
        layout.AudioOffset = reader.Position();
        return flacresult::kOnlyStreamInfo;
    }
    // Header packets are read until the latest one has the last-block flag in its first byte.
    layout.OggHeader = ReadHeaderPackets(reader, *flac, [](const std::vector<TOggPacket>& packets) {
        return !packets.back().empty() && (packets.back()[0] & 0x80);
    });
    for (const TOggPacket& packet : layout.OggHeader.Packets) {
        // Each packet is one metadata block, header and body.
        if (packet.size() < 4) return flacresult::kSuccess;
        const uint32_t length = uint32_t(packet[1]) << 16 | uint32_t(packet[2]) << 8 | packet[3];
        const uint8_t type = packet[0] & 0x7F;
        if (packet.size() != 4 + size_t(length) || !IsLegalType(type) || type == fbtStreamInfo)
            return flacresult::kSuccess;
        layout.Blocks.push_back({type, static_cast<bool>(packet[0] & 0x80), {packet.begin() + 4, packet.end()}});
    }
    if (layout.OggHeader.Complete) {
        layout.Complete = true;
        layout.AudioOffset = layout.OggHeader.End;
    }
    return flacresult::kSuccess;
}

}  // namespace

int ReadFlacLayout(TStream& stream, TFlacLayout& layout) {
    layout = TFlacLayout();
    TReadAhead input(stream, 0, 4096);
    if (!input.Fill(1)) return flacresult::kCannotOpen;  // empty
    // The signatures are checked after the ID3v2 tag, whose size is kept so a save can write the
    // tag back ahead of the metadata.
    layout.ID3v2Size = input.SkipID3v2();
    const bool native = input.Fill(4) && std::memcmp(input.Data(), "fLaC", 4) == 0;
    const bool ogg = !native && input.Fill(4) && std::memcmp(input.Data(), "OggS", 4) == 0;
    // Recorded before the not-FLAC return, so a failed load still tells callers whether the stream
    // began with an Ogg page.
    layout.Start = ogg ? TStreamStart::OggPage : TStreamStart::Other;
    if (!native && !ogg) return flacresult::kNotFlac;
    // ReadNative needs the file size to bound each block length.
    layout.FileSize = stream.GetSize();
    if (native) {
        layout.Type = fstNativeFlac;
        input.Advance(4);
        return ReadNative(input, layout);
    }
    return ReadOgg(std::move(input), layout);
}

}  // namespace velmora
