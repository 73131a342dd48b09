// Byte builders for hand-made host files (MPEG frames with Xing/LAME and VBRI
// headers, RIFF, IFF, DSF and DSDIFF chunks) and helpers that run the analysis.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tags/core/ByteReader.h"
#include "tags/core/Stream.h"
#include "tags/id3v2/attributes/StreamAttributes.h"

namespace velmora::test {

using TBytes = std::vector<uint8_t>;

// Only the characters are copied; no terminating zero is added.
inline TBytes Ascii(const std::string& text) { return {text.begin(), text.end()}; }

inline TBytes Cat(std::initializer_list<TBytes> parts) {
    TBytes out;
    for (const TBytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

inline TBytes LE16(uint16_t v) { TBytes b; PutU16LE(b, v); return b; }
inline TBytes LE32(uint32_t v) { TBytes b; PutU32LE(b, v); return b; }
inline TBytes LE64(uint64_t v) { TBytes b; PutU64LE(b, v); return b; }
inline TBytes BE16(uint16_t v) { TBytes b; PutU16BE(b, v); return b; }
inline TBytes BE32(uint32_t v) { TBytes b; PutU32BE(b, v); return b; }
inline TBytes BE64(uint64_t v) { TBytes b; PutU64BE(b, v); return b; }

// RIFF chunk: little-endian 32-bit size, pad byte after odd sizes.
inline TBytes RiffChunk(const std::string& id, const TBytes& body, int64_t declared = -1) {
    // A non-negative declared value writes a size that differs from the body. The pad byte still
    // follows the real body length: a 17-byte body gives 8 + 17 + 1 = 26 bytes.
    TBytes out = Cat({Ascii(id), LE32(static_cast<uint32_t>(declared < 0 ? body.size() : declared)), body});
    if (body.size() & 1) out.push_back(0);
    return out;
}
// IFF (AIFF) chunk: big-endian 32-bit size.
inline TBytes IffChunk(const std::string& id, const TBytes& body) {
    TBytes out = Cat({Ascii(id), BE32(static_cast<uint32_t>(body.size())), body});
    if (body.size() & 1) out.push_back(0);
    return out;
}
// DSDIFF chunk: big-endian 64-bit size.
inline TBytes DsdiffChunk(const std::string& id, const TBytes& body, int64_t declared = -1) {
    TBytes out = Cat({Ascii(id), BE64(static_cast<uint64_t>(declared < 0 ? body.size() : declared)), body});
    if (body.size() & 1) out.push_back(0);
    return out;
}

inline TBytes Riff(const std::string& magic, const TBytes& chunks) {
    // The size field counts "WAVE" plus the chunks, hence the + 4. Only the leading magic varies.
    return Cat({Ascii(magic), LE32(static_cast<uint32_t>(chunks.size() + 4)), Ascii("WAVE"), chunks});
}

// fmt chunk body: the 16 common bytes, then `extra` (cbSize and beyond).
inline TBytes WaveFmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, const TBytes& extra = {}) {
    // align is channels times the bytes per sample, rounded up. For 2 channels at 16 bits, align
    // is 4 and the byte rate at 44100 Hz is 176400.
    uint16_t align = static_cast<uint16_t>(channels * ((bits + 7) / 8));
    return Cat({LE16(tag), LE16(channels), LE32(rate), LE32(rate * align), LE16(align), LE16(bits), extra});
}

// The 80-bit extended form of a positive whole number.
inline TBytes Extended(uint32_t value) {
    TBytes out(10, 0);
    // __builtin_clz is undefined for 0, so zero returns ten zero bytes.
    if (value == 0) return out;
    // shift is the count of leading zeros. The mantissa's top set bit moves to bit 63, and the
    // exponent is the bias 16383 plus that bit's index. For 44100, shift is 16, the exponent is
    // 0x400E and the mantissa is 0xAC44000000000000.
    int shift = __builtin_clz(value);
    uint64_t mantissa = static_cast<uint64_t>(value) << (32 + shift);
    uint16_t exponent = static_cast<uint16_t>(16383 + 31 - shift);
    out[0] = static_cast<uint8_t>(exponent >> 8);
    out[1] = static_cast<uint8_t>(exponent);
    for (int i = 0; i < 8; ++i) out[2 + i] = static_cast<uint8_t>(mantissa >> (56 - 8 * i));
    return out;
}

inline TBytes AiffFile(uint16_t channels, uint32_t frames, uint16_t bits, uint32_t rate, int64_t soundBytes) {
    TBytes comm = Cat({BE16(channels), BE32(frames), BE16(bits), Extended(rate)});
    // SSND starts with a zero offset and a zero block size, then soundBytes of zeros.
    TBytes ssnd = Cat({BE32(0), BE32(0), TBytes(static_cast<size_t>(soundBytes), 0)});
    TBytes chunks = Cat({IffChunk("COMM", comm), IffChunk("SSND", ssnd)});
    return Cat({Ascii("FORM"), BE32(static_cast<uint32_t>(chunks.size() + 4)), Ascii("AIFF"), chunks});
}

// A DSF file: "DSD " (28 bytes), "fmt " (52 bytes), "data" with dataBytes of silence.
inline TBytes DsfFile(uint32_t channels, uint32_t rate, uint64_t samples, uint32_t dataBytes) {
    // 52 bytes: id, size, version 1, format id 0, channel type (1 for mono, else 2), channels,
    // rate, 1 bit per sample, sample count, block size 4096 and a reserved zero.
    TBytes fmt = Cat({Ascii("fmt "), LE64(52), LE32(1), LE32(0), LE32(channels == 1 ? 1 : 2), LE32(channels),
                      LE32(rate), LE32(1), LE64(samples), LE32(4096), LE32(0)});
    // The data chunk's size includes its own 12-byte header.
    TBytes data = Cat({Ascii("data"), LE64(12 + uint64_t(dataBytes)), TBytes(dataBytes, 0x69)});
    uint64_t total = 28 + fmt.size() + data.size();
    // The DSD chunk is 28 bytes: id, its size, the total file size and a zero metadata pointer.
    return Cat({Ascii("DSD "), LE64(28), LE64(total), LE64(0), fmt, data});
}

// The PROP chunk of a DFF file.
inline TBytes DffProperties(uint32_t rate, uint16_t channels, const std::string& compression) {
    TBytes ids;
    // The first channel is SLFT and every later one is SRGT, so six channels give SLFT and five
    // SRGT.
    for (uint16_t i = 0; i < channels; ++i) ids = Cat({ids, Ascii(i == 0 ? "SLFT" : "SRGT")});
    std::string name = compression == "DSD " ? "not compressed" : "DST Encoded";
    // The body is the 4-byte type, a length byte and the name. "not compressed" makes 19 bytes, so
    // DsdiffChunk adds a pad byte.
    TBytes cmpr = Cat({Ascii(compression), TBytes{static_cast<uint8_t>(name.size())}, Ascii(name)});
    return DsdiffChunk("PROP", Cat({Ascii("SND "), DsdiffChunk("FS  ", BE32(rate)),
                                    DsdiffChunk("CHNL", Cat({BE16(channels), ids})), DsdiffChunk("CMPR", cmpr),
                                    DsdiffChunk("ABSS", TBytes(8, 0)), DsdiffChunk("LSCO", BE16(0))}));
}

inline TBytes DffForm(const TBytes& chunks) {
    return Cat({Ascii("FRM8"), BE64(chunks.size() + 4), Ascii("DSD "), chunks});
}

inline TBytes DffFile(uint32_t rate, uint16_t channels, uint32_t soundBytes) {
    return DffForm(Cat({DsdiffChunk("FVER", BE32(0x01050000)), DffProperties(rate, channels, "DSD "),
                        DsdiffChunk("DSD ", TBytes(soundBytes, 0x69))}));
}

inline TBytes DstFile(uint32_t rate, uint16_t channels, uint32_t frames, uint16_t frameRate, uint32_t frameBytes) {
    // FRTE holds the frame count and rate (18 bytes as a chunk). Each DSTF adds 12 + frameBytes
    // bytes, plus a pad byte when frameBytes is odd.
    TBytes sound = DsdiffChunk("FRTE", Cat({BE32(frames), BE16(frameRate)}));
    for (uint32_t i = 0; i < frames; ++i) sound = Cat({sound, DsdiffChunk("DSTF", TBytes(frameBytes, 0x5A))});
    return DffForm(Cat({DsdiffChunk("FVER", BE32(0x01050000)), DffProperties(rate, channels, "DST "),
                        DsdiffChunk("DST ", sound)}));
}

// MPEG header from its fields: version bits (3 = 1, 2 = 2, 0 = 2.5), layer
// bits (1 = III, 2 = II, 3 = I), bit rate index, sample rate index, channel
// mode bits (3 = mono), padding; no CRC.
inline uint32_t MpegHeader(int version, int layer, int bitRateIndex, int rateIndex, int mode, bool padding = false) {
    // 0xFFE00000 is the 11 sync bits. Bit 16 set means no CRC follows the header.
    return 0xFFE00000u | (uint32_t(version) << 19) | (uint32_t(layer) << 17) | (1u << 16) |
           (uint32_t(bitRateIndex) << 12) | (uint32_t(rateIndex) << 10) | (padding ? 1u << 9 : 0) |
           (uint32_t(mode) << 6);
}

inline uint32_t FrameSizeOf(uint32_t header) {
    TMPEGHeader info;
    // Gives 0 when the header does not decode, and for free format, which decodes with a FrameSize
    // of 0.
    return DecodeMPEGHeader(header, info) ? info.FrameSize : 0;
}

// A frame of `header` filled with `fill` after the 4 header bytes (400 bytes
// for a free-format header, whose length the header does not tell).
inline TBytes MpegFrame(uint32_t header, uint8_t fill = 0) {
    uint32_t size = FrameSizeOf(header);
    TBytes frame(size == 0 ? 400 : size, fill);
    // The header is written big-endian into the first four bytes.
    for (int i = 0; i < 4; ++i) frame[i] = static_cast<uint8_t>(header >> (24 - 8 * i));
    return frame;
}

struct TXing {
    std::string Tag = "Xing";  // or "Info"
    // Bit 1 adds the frame count, 2 the byte count, 4 a 100-byte table and 8 the quality field.
    uint32_t Flags = 0x0F;     // frames, bytes, table, quality
    uint32_t Frames = 0;
    uint32_t Bytes = 0;
    bool Lame = true;
    uint16_t Delay = 0;
    uint16_t Padding = 0;
};

inline TBytes XingFrame(uint32_t header, const TXing& xing) {
    TBytes frame = MpegFrame(header);
    TMPEGHeader info;
    DecodeMPEGHeader(header, info);
    TBytes body = Cat({Ascii(xing.Tag), BE32(xing.Flags)});
    if (xing.Flags & 1) body = Cat({body, BE32(xing.Frames)});
    if (xing.Flags & 2) body = Cat({body, BE32(xing.Bytes)});
    if (xing.Flags & 4) body = Cat({body, TBytes(100, 7)});
    // The quality field is always 57, whatever the other fields are.
    if (xing.Flags & 8) body = Cat({body, BE32(57)});
    if (xing.Lame) {
        // Delay takes the high 12 bits and Padding the low 12 bits of three bytes. Delay 576 with
        // Padding 1000 gives 0x24 0x03 0xE8.
        uint32_t delays = (uint32_t(xing.Delay) << 12) | xing.Padding;
        // After the version text come the two bytes the tests read back as revision 2, method 4
        // and lowpass 8500, then the flags and rate bytes (read as 1 and 0x80), and then the delay
        // bytes.
        body = Cat({body, Ascii("LAME3.100"), TBytes{0x24, 0x55}, TBytes(8, 0), TBytes{0x10, 0x80},
                    TBytes{uint8_t(delays >> 16), uint8_t(delays >> 8), uint8_t(delays)}, TBytes(12, 0)});
    }
    size_t at = MPEGXingOffset(info);
    // The body is cut at the frame's end. In a 52-byte frame the Xing fields fit but the LAME part
    // does not.
    std::copy(body.begin(), body.begin() + std::min(body.size(), frame.size() - at), frame.begin() + at);
    return frame;
}

inline TBytes VbriFrame(uint32_t header, uint32_t frames, uint32_t bytes) {
    TBytes frame = MpegFrame(header);
    // Version 1, delay, quality 75, then the byte count and frame count, written at
    // kMPEGVBRIOffset whatever the layer or mode.
    TBytes body = Cat({Ascii("VBRI"), BE16(1), BE16(0x0481), BE16(75), BE32(bytes), BE32(frames)});
    std::copy(body.begin(), body.end(), frame.begin() + kMPEGVBRIOffset);
    return frame;
}

// A count of zero or less gives an empty vector.
inline TBytes Repeat(const TBytes& part, int count) {
    TBytes out;
    for (int i = 0; i < count; ++i) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// An empty ID3v2.4 tag of `total` bytes (header plus padding).
inline TBytes Id3v2Tag(uint32_t total) {
    // "ID3" with major version 4, revision 0 and no flags.
    TBytes tag = Cat({Ascii("ID3"), TBytes{4, 0, 0}});
    // The size field excludes the 10-byte header and is sync-safe; total should be at least 10.
    PutSyncSafe32(tag, total - 10);
    tag.resize(total, 0);
    return tag;
}

// With the default layout the analysis is told of no leading or trailing tags.
inline TID3v2StreamAttributes Analyse(const TBytes& bytes, TID3v2HostLayout layout = {}) {
    TMemoryStream stream(bytes);
    return AnalyseID3v2HostStream(stream, layout);
}

}  // namespace velmora::test
