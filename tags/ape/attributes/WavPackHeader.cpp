/*
 * Reads a WavPack header from a stream into the public fields. LoadFromStream peeks at the first
 * four bytes and rewinds, then hands the stream to ReadVersion4 for a "wvpk" block or to
 * ReadVersion3 for a RIFF/WAVE file. Both readers fill the channels, rate, bits, samples,
 * duration, encoder text and bit rate, and the bit rates leave FTagSize out of the file size. An
 * exception or a failed read resets every field except FTagSize and returns false. Attribute,
 * ChannelMode and Ratio only read the filled fields.
 */
#include "tags/ape/attributes/WavPackHeader.h"

#include "tags/ape/attributes/HeaderValues.h"
#include "tags/core/ByteReader.h"
#include "tags/id3v1/TrailingTags.h"

namespace velmora {

namespace {

// Indexed by five bits of the block flags. ReadVersion4 maps indexes 15 to 31 to 44100 Hz, so the
// rate it sets is never zero.
constexpr uint32_t kSampleRates[15] = {6000,  8000,  9600,  11025, 12000, 16000, 22050, 24000,
                                       32000, 44100, 48000, 64000, 88200, 96000, 192000};
constexpr uint32_t kUnknownSamples = 0xFFFFFFFFu;
// How many bytes after the 32-byte block header ReadVersion4 reads and then scans for the mode
// marker.
constexpr size_t kModeSearch = 4096;

}  // namespace

// Clears every field by assigning a fresh object, then puts FTagSize back.
void TWAVPackfile::Reset() {
    const int64_t tagSize = FTagSize;
    *this = TWAVPackfile();
    FTagSize = tagSize;
}

bool TWAVPackfile::LoadFromFile(const std::string& fileName, int64_t tagSize) {
    TFileStream file(fileName, TFileMode::Read);
    return LoadFromStream(file, tagSize);
}

bool TWAVPackfile::LoadFromStream(TStream& stream, int64_t tagSize) {
    // Set before Reset, which keeps it, so the value given here survives the clearing of every
    // other field.
    FTagSize = tagSize;
    Reset();
    try {
        FFileSize = stream.GetSize();
        const int64_t start = stream.Position();
        // Peek at the marker and rewind, so that each reader starts at the same offset and reads
        // the marker itself.
        std::vector<uint8_t> marker = stream.ReadBytes(4);
        stream.SetPosition(start);
        if (marker.size() != 4) return false;
        // A stream with neither marker leaves FValid false and is reported as no WavPack.
        if (std::equal(marker.begin(), marker.end(), "wvpk")) FValid = ReadVersion4(stream);
        else if (std::equal(marker.begin(), marker.end(), "RIFF")) FValid = ReadVersion3(stream);
    } catch (const std::exception&) {
        // Any exception while reading marks the header invalid, and the Reset below clears
        // whatever was half filled.
        FValid = false;
    }
    if (!FValid) Reset();
    return FValid;
}

bool TWAVPackfile::ReadVersion4(TStream& stream) {
    std::vector<uint8_t> bytes = stream.ReadBytes(32 + kModeSearch);
    TByteReader block(bytes);
    block.Skip(8);  // marker and block size
    // The high byte of the 16-bit version field; for example, 0x0410 gives 4.
    FVersion = block.U16LE() >> 8;
    block.Skip(2);  // track and index
    const uint32_t totalSamples = block.U32LE();
    block.Skip(4);  // block index
    FBSamples = block.U32LE();
    const uint32_t flags = block.U32LE();
    block.Skip(4);  // checksum

    // Flag bit 2 set means one channel, otherwise two. The low two bits are bytes per sample minus
    // one, so a value of 1 gives 16 bits.
    FChannels = (flags & 4) ? 1 : 2;
    FBits = ((flags & 3) + 1) * 8;
    const uint32_t rateIndex = (flags >> 23) & 31;
    FSampleRate = rateIndex < 15 ? kSampleRates[rateIndex] : 44100;
    FEncoder = (flags & 8) ? "hybrid lossy" : "lossless";
    // A stream written without knowing its length says so; it has no duration.
    FSamples = totalSamples == kUnknownSamples ? 0 : totalSamples;
    FDuration = static_cast<double>(FSamples) / FSampleRate;
    // Example: a 5,000,000-byte file with a 20,000-byte tag and 100 s of audio gives 4,980,000 × 8
    // / 100 / 1000 = 398.4 kbit/s. A zero duration leaves the bit rate at 0.
    if (FDuration > 0) FBitrate = static_cast<double>(FFileSize - FTagSize) * 8 / FDuration / 1000;

    // Scans the bytes after the header for the first two-byte pattern, and the byte after it picks
    // the mode suffix. The first match ends the scan even when its mode byte is none of the four
    // listed. No match leaves the encoder text as set above.
    const uint8_t* search = bytes.data() + block.Position();
    const size_t count = block.Left();
    // Both bounds keep i + 2 inside what was read, since count is short when the stream ended
    // early.
    for (size_t i = 0; i + 2 < count && i < kModeSearch - 2; ++i) {
        if (search[i] != 0x65 || search[i + 1] != 0x02) continue;
        switch (search[i + 2]) {
        case 8: FEncoder += " (high)"; break;
        case 0: FEncoder += " (normal)"; break;
        case 2: FEncoder += " (fast)"; break;
        case 6: FEncoder += " (very fast)"; break;
        default: break;
        }
        break;
    }
    return true;
}

bool TWAVPackfile::ReadVersion3(TStream& stream) {
    const int64_t start = stream.Position();
    std::vector<uint8_t> riff = id3v1tail::ReadAt(stream, start, 12);
    // A short read or a form type other than WAVE fails the load.
    if (riff.size() != 12 || !std::equal(riff.begin() + 8, riff.end(), "WAVE")) return false;
    bool haveFormat = false;
    int64_t position = start + 12;
    // Walks the chunks by their 8-byte headers until a header no longer fits in the file. Each
    // chunk's size moves position on to the next header.
    while (position + 8 <= FFileSize) {
        std::vector<uint8_t> header = id3v1tail::ReadAt(stream, position, 8);
        if (header.size() != 8) return false;
        TByteReader chunk(header);
        const std::string id = chunk.Chars(4);
        const uint32_t size = chunk.U32LE();
        position += 8;
        // A fmt chunk under 16 bytes is skipped like any unknown chunk.
        if (id == "fmt " && size >= 16) {
            std::vector<uint8_t> format = id3v1tail::ReadAt(stream, position, 16);
            TByteReader fmt(format);
            FFormatTag = fmt.U16LE();
            FChannels = fmt.U16LE();
            FSampleRate = fmt.U32LE();
            const uint32_t bytesPerSecond = fmt.U32LE();
            fmt.Skip(2);
            FBits = fmt.U16LE();
            // Bytes per second to kbit/s: × 8 / 1000 is / 125, so 176,400 gives 1411.2. A later
            // data chunk with a duration replaces this value.
            FBitrate = bytesPerSecond / 125.0;
            haveFormat = true;
        } else if (id == "data" && haveFormat) {
            std::vector<uint8_t> bytes = id3v1tail::ReadAt(stream, position, 20);
            TByteReader wv(bytes);
            // Data that does not start with the WavPack marker still counts as valid, with the fmt
            // values standing.
            if (!wv.Matches("wvpk", 4)) return true;
            wv.Skip(4);
            const uint32_t headerSize = wv.U32LE();
            FVersion = wv.U16LE();
            const uint16_t bits = wv.U16LE();
            const uint16_t flags = wv.U16LE();
            wv.Skip(2);  // shift
            FSamples = wv.U32LE();
            // The low flag bit set means mono.
            FChannels = 2 - (flags & 1);
            if (bits != 0) {
                if (flags & 0x400) {
                    FEncoder = std::string("hybrid") + ((flags & 0x80) ? " lossless" : " lossy");
                    if (flags & 0x8000) FEncoder += " (high)";
                } else {
                    // For example, bits 5 gives "8-bit lossy". Flag 0x10 then adds " high", while
                    // 0x02 alone adds " fast".
                    FEncoder = std::to_string(bits + 3) + "-bit lossy";
                    if (flags & 0x12) FEncoder += (flags & 0x10) ? " high" : " fast";
                }
            } else {
                FEncoder = !(flags & 0x10)    ? "lossless (fast mode)"
                           : (flags & 0x8000) ? "lossless (high mode)"
                                              : "lossless";
            }
            // Guards the division below against a fmt chunk whose rate is zero.
            if (FSampleRate == 0) FSampleRate = 44100;
            FDuration = static_cast<double>(FSamples) / FSampleRate;
            if (FDuration > 0)
                FBitrate = static_cast<double>(FFileSize - FTagSize - headerSize) * 8 / (FDuration * 1000);
            return true;
        }
        position += size;
    }
    // No WavPack data was reached, so the load is valid only if a fmt chunk was read, and then it
    // has no sample count or duration.
    return haveFormat;
}

std::optional<double> TWAVPackfile::Attribute(TAudioAttribute attribute) const {
    return HeaderAttribute({FChannels, FSampleRate, FBits, FSamples, FBitrate, FDuration, false}, attribute);
}

std::string TWAVPackfile::ChannelMode() const {
    // Any count other than 1 or 2, zero included, is reported as Surround.
    return FChannels == 1 ? "Mono" : FChannels == 2 ? "Stereo" : "Surround";
}

double TWAVPackfile::Ratio() const {
    // Size of the same audio as an uncompressed WAV. For example, 2 channels × 2 bytes × 1,000,000
    // samples + 44 = 4,000,044 bytes, and a 2,000,022-byte file then gives 50.
    const double wave = FChannels * (FBits / 8.0) * static_cast<double>(FSamples) + 44;
    // An invalid header or a zero-sized wave gives 0 instead of a division.
    return FValid && wave > 0 ? static_cast<double>(FFileSize) / wave * 100 : 0;
}

}  // namespace velmora
