/*
 * Reads a DSDIFF file's header into TDFFInfo. It checks the FRM8 container with the "DSD " form
 * type, then walks the top-level chunks for the version, the PROP/SND properties (rate, channels,
 * compression) and the DSD or DST sound chunk. Derive then computes the sample count, play time,
 * bit rate and ratio. Each load resets every field first; the file and stream overloads turn
 * thrown errors into false.
 */
#include "tags/id3v2/attributes/DFFInfo.h"

#include <algorithm>

#include "tags/core/ByteReader.h"
#include "tags/core/NumericCast.h"
#include "tags/core/Text.h"
#include "tags/riff/ChunkWalker.h"
#include "tags/core/StreamTiming.h"

namespace velmora {

namespace {

// 4 + 8 + 4 bytes.
constexpr int64_t kFormHeader = 16;  // "FRM8", 8-byte size, "DSD "
// FRTE leads a DST chunk; a few chunks of slack, but never a walk over the frames.
constexpr int kDSTHeaderChunks = 4;

// The first byte is the major version and the second the minor. Only major 1 with minor 0, 3, 4 or
// 5 gets a name; anything else gives empty.
std::u16string VersionText(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < 2 || bytes[0] != 1) return {};
    switch (bytes[1]) {
    case 0: return u"1.0";
    case 3: return u"1.3";
    case 4: return u"1.4";
    case 5: return u"1.5";
    default: return {};
    }
}

}  // namespace

bool TDFFInfo::LoadFromFile(const std::string& fileName) {
    ResetData();
    try {
        TFileStream file(fileName, TFileMode::Read);
        return LoadFromStream(file);
    } catch (const EStreamError&) {
        return false;
    }
}

bool TDFFInfo::LoadFromStream(TStream& stream) {
    ResetData();
    try {
        TBlockReader in(stream);
        // Reading starts at the stream's current position, not at 0.
        return LoadFromStream(in, stream.Position());
    } catch (const std::exception&) {
        // A stream that fails to read is no readable DFF file.
        return false;
    }
}

bool TDFFInfo::LoadFromStream(TBlockReader& in, int64_t start) {
    ResetData();
    std::vector<uint8_t> head = in.Bytes(start, kFormHeader);
    if (head.size() != kFormHeader || !in.Matches(start, "FRM8") || !in.Matches(start + 12, "DSD ")) return false;
    // The 8-byte big-endian form size counts from start + 12, just after the size field.
    int64_t formEnd = BoundedEnd(start + 12, TByteReader(head.data() + 4, 8).U64BE(), in.Size());

    bool haveProperties = false;
    bool haveSound = false;
    bool compressed = false;
    WalkChunks(in, start + kFormHeader, formEnd, TChunkLayout::DSDIFF, [&](const TChunk& chunk) {
        if (chunk.ID == "FVER") {
            FormatVersion = VersionText(ChunkBytes(in, chunk, 4));
        } else if (chunk.ID == "PROP" && in.Matches(chunk.Body, "SND ") && chunk.Size >= 4) {
            haveProperties = true;
            WalkChunks(in, chunk.Body + 4, chunk.Body + chunk.Size, TChunkLayout::DSDIFF, [&](const TChunk& property) {
                // Each property is read for at most its first 4 bytes: FS needs all four for the
                // rate, and CHNL needs its first two for the channel count.
                std::vector<uint8_t> bytes = ChunkBytes(in, property, 4);
                TByteReader reader(bytes);
                if (property.ID == "FS  " && reader.Has(4)) SampleRate = reader.U32BE();
                if (property.ID == "CHNL" && reader.Has(2)) ChannelNumber = reader.U16BE();
                // Any other compression type leaves CompressionName empty.
                if (property.ID == "CMPR" && reader.Matches("DSD ", 4)) CompressionName = u"Not Compressed";
                if (property.ID == "CMPR" && reader.Matches("DST ", 4)) CompressionName = u"DST Encoded";
                return true;
            });
        } else if (chunk.ID == "DSD ") {
            haveSound = true;
            SoundDataLength = chunk.Size;
        } else if (chunk.ID == "DST ") {
            haveSound = true;
            compressed = true;
            SoundDataLength = chunk.Size;
            // Only up to kDSTHeaderChunks sub-chunks are looked at in search of FRTE. Its first 6
            // bytes are a 4-byte frame count and a 2-byte frame rate.
            int seen = 0;
            WalkChunks(in, chunk.Body, chunk.Body + chunk.Size, TChunkLayout::DSDIFF, [&](const TChunk& part) {
                if (part.ID == "FRTE") {
                    std::vector<uint8_t> bytes = ChunkBytes(in, part, 6);
                    if (bytes.size() == 6) {
                        TByteReader reader(bytes);
                        DSTFramesCount = reader.U32BE();
                        DSTFramesRate = reader.U16BE();
                    }
                    return false;
                }
                return ++seen < kDSTHeaderChunks;
            });
        }
        // The sound chunk follows the properties; what comes after it (comments,
        // an "ID3 " chunk) says nothing about the audio.
        return !(haveProperties && haveSound);
    });
    // Runs even when no properties or sound chunk turned up. The load still returns true once the
    // form header matched, with those fields left zero.
    Derive(compressed);
    return true;
}

void TDFFInfo::Derive(bool compressed) {
    // Without a channel count nothing can be derived, and the divisions below would divide by
    // zero.
    if (ChannelNumber == 0) return;
    const double channels = ChannelNumber;
    if (compressed) {
        if (DSTFramesRate == 0) return;
        // For example, 22500 DST frames at 75 per second give 300 s. The sample count is then the
        // rate times that time, rounded half to even.
        PlayTime = static_cast<double>(DSTFramesCount) / DSTFramesRate;
        SampleCount = ClampToInteger<int64_t>(RoundHalfEven(SampleRate * PlayTime));
    } else {
        // Uncompressed DSD: one bit per sample and channel.
        SampleCount = SoundDataLength * 8 / ChannelNumber;
        if (SampleRate > 0) PlayTime = static_cast<double>(SampleCount) / SampleRate;
    }
    if (PlayTime > 0) {
        // This is the undecoded stream's bytes per second over 125. At 2,822,400 Hz with 2
        // channels that is 705600 / 125 = 5644.8, so 5645.
        double rate = RoundHalfEven(SampleCount * channels / 8 / PlayTime / 125);
        // Results not below 2^32 - 1 become 0.
        BitRate = rate < 4294967295.0 ? static_cast<uint32_t>(rate) : 0;
    }
    // Sound data over its size at one bit per sample. This comes to about 1 for uncompressed data
    // and below 1 when DST shrinks the chunk.
    if (SampleCount > 0) Ratio = SoundDataLength / (channels / 8 * SampleCount);
}

}  // namespace velmora
