/*
 * Reads a Musepack header placed right after any leading tag. When the first six bytes there are
 * MPCKSH, the SV8 stream header packet is parsed; otherwise the fixed 32-byte header of versions 4
 * to 7.1 is read. The readers only fill fields. The bit rate, duration, ratio and names are
 * derived from those fields on each call and read as 0 or empty while FValid is false. A failed
 * load resets every field except FTagsSize.
 */
#include "tags/ape/attributes/MusepackHeader.h"

#include <cstdio>

#include "tags/core/ByteReader.h"
#include "tags/id3v1/TrailingTags.h"
#include "tags/ape/attributes/HeaderValues.h"

namespace velmora {

namespace {

constexpr uint32_t kSampleRates[4] = {44100, 48000, 37800, 32000};
constexpr uint32_t kSV7 = 0x072B504D;   // "MP+" and 7
constexpr uint32_t kSV71 = 0x172B504D;  // "MP+" and 0x17
constexpr int kSamplesPerFrame = 1152;

// A number of 7 bits per byte, most significant first, while the top bit is set.
uint64_t VariableLength(TByteReader& reader) {
    // The bytes 0x81 0x05 give (1 << 7) | 5 = 133; a number longer than nine bytes raises
    // ETruncated.
    uint64_t value = 0;
    for (int i = 0; i < 9; ++i) {
        const uint8_t byte = reader.U8();
        value = (value << 7) | (byte & 0x7F);
        if (!(byte & 0x80)) return value;
    }
    throw ETruncated();  // longer than any real field
}

int ProfileOf(uint8_t byte10) {
    static constexpr int kProfiles[16] = {0, 12, 0, 0, 0, 9, 10, 11, 1, 2, 3, 4, 5, 6, 7, 8};
    return kProfiles[byte10 >> 4];
}

std::string EncoderOf(uint8_t e) {
    if (e == 0) return {};
    // An encoder byte of 110 gives 1.1 Release, 116 gives 1.16 Beta and 105 gives 1.05 --Alpha--.
    char text[32];
    if (e % 10 == 0) std::snprintf(text, sizeof text, "%u.%u Release", e / 100u, e / 10u % 10u);
    else if (e % 2 == 0) std::snprintf(text, sizeof text, "%u.%.2u Beta", e / 100u, e % 100u);
    else std::snprintf(text, sizeof text, "%u.%.2u --Alpha--", e / 100u, e % 100u);
    return text;
}

}  // namespace

bool TMPEGplus::LoadFromFile(const std::string& fileName, int64_t id3v2Size, int64_t restTagsTotalSize) {
    TFileStream file(fileName, TFileMode::Read);
    return LoadFromStream(file, id3v2Size, restTagsTotalSize);
}

bool TMPEGplus::LoadFromStream(TStream& stream, int64_t id3v2Size, int64_t restTagsTotalSize) {
    *this = TMPEGplus();
    FTagsSize = id3v2Size + restTagsTotalSize;
    try {
        FFileSize = stream.GetSize();
        std::vector<uint8_t> magic = id3v1tail::ReadAt(stream, id3v2Size, 6);
        if (magic.size() == 6 && std::equal(magic.begin(), magic.end(), "MPCKSH")) FValid = ReadSV8(stream, id3v2Size);
        else FValid = ReadSV4To7(stream, id3v2Size);
    } catch (const std::exception&) {
        FValid = false;
    }
    if (!FValid) {
        const int64_t tagsSize = FTagsSize;
        *this = TMPEGplus();
        FTagsSize = tagsSize;
    }
    return FValid;
}

bool TMPEGplus::ReadSV8(TStream& stream, int64_t start) {
    FSV8 = true;
    FStreamVersion = 8;
    std::vector<uint8_t> bytes = id3v1tail::ReadAt(stream, start + 6, 64);
    TByteReader packet(bytes);
    VariableLength(packet);  // the packet's size
    packet.Skip(4);          // its checksum
    FStreamVersion = packet.U8();
    FSampleCount = static_cast<int64_t>(VariableLength(packet) & 0x7FFFFFFFFFFFFFFF);
    VariableLength(packet);  // samples of silence at the beginning
    // Bits 5 and 6 of this byte index kSampleRates, and the top four bits of the next byte plus
    // one give the channel count.
    FSampleRate = kSampleRates[(packet.U8() >> 5) & 3];
    FChannelCount = (packet.U8() >> 4) + 1u;
    return true;
}

bool TMPEGplus::ReadSV4To7(TStream& stream, int64_t start) {
    std::vector<uint8_t> bytes = id3v1tail::ReadAt(stream, start, 32);
    if (bytes.size() != 32) return false;
    TByteReader header(bytes);
    const uint32_t first = header.U32LE();
    const uint32_t second = header.U32LE();
    if (first == kSV7) FStreamVersion = 7;
    else if (first == kSV71) FStreamVersion = 71;
    else {
        // When neither SV7 signature matches, bits 1 to 4 of the second byte select version 4, 5
        // or 6, and any other value rejects the header.
        switch ((bytes[1] >> 1) & 0x0F) {
        case 3: FStreamVersion = 4; break;
        case 7: FStreamVersion = 5; break;
        case 11: FStreamVersion = 6; break;
        default: return false;
        }
    }
    FSampleRate = kSampleRates[bytes[10] & 3];
    const bool sv7 = FStreamVersion == 7 || FStreamVersion == 71;
    // Mode 2 names Joint Stereo and mode 1 Stereo. SV7 takes the mode from bit 0x40 of byte 11,
    // and older versions from any of the low seven bits of byte 2.
    FChannelModeID = sv7 ? ((bytes[11] & 0x40) ? 2 : 1) : ((bytes[2] & 0x7F) ? 2 : 1);
    FChannelCount = 2;
    // Version 4 keeps the frame count in the upper 16 bits of the second word. Versions 4 and 5
    // carry a bit rate in the top nine bits of the first word.
    FFrameCount = FStreamVersion == 4 ? second >> 16 : second;
    FBitRate = FStreamVersion <= 5 ? first >> 23 : 0;
    if (sv7) FProfileID = ProfileOf(bytes[10]);
    FEncoder = EncoderOf(bytes[27]);
    FSampleCount = static_cast<int64_t>(FFrameCount) * kSamplesPerFrame;
    // Versions 4 to 6 have no profile, so for them only a non-zero encoder byte makes the header
    // valid.
    return FFileSize > 0 && (FProfileID != 0 || !FEncoder.empty());
}

double TMPEGplus::GetDuration() const {
    if (!FValid || FSampleRate == 0) return 0;
    return static_cast<double>(FSampleCount) / FSampleRate;
}

uint32_t TMPEGplus::GetBitRate() const {
    if (!FValid) return 0;
    const double audioBytes = static_cast<double>(FFileSize - FTagsSize);
    // Versions 4 and 5 use their header field when it is non-zero, and the others compute the rate
    // from frames: at 44100 Hz, 1000000 audio bytes in 1000 frames give 44.1 * 8000000 / 1000 /
    // 1152 = 306.25, which becomes 306.
    if (FSV8) return RoundedUpKbit(audioBytes, GetDuration());
    if (FBitRate != 0) return FBitRate;
    if (FFrameCount == 0 || audioBytes <= 0) return 0;
    const double rate = RoundHalfEven(FSampleRate / 1000.0 * audioBytes * 8 / FFrameCount / kSamplesPerFrame);
    return rate < 4294967295.0 ? static_cast<uint32_t>(rate) : 0;
}

bool TMPEGplus::GetCorrupted() const {
    const uint32_t rate = GetBitRate();
    // SV8 is never reported as corrupted; earlier versions are when their bit rate is 2 or less or
    // above 480.
    return FValid && !FSV8 && (rate <= 2 || rate > 480);
}

std::string TMPEGplus::GetProfile() const {
    static const char* const kNames[] = {"Unknown", "Thumb", "Radio", "Standard", "Xtreme",
                                         "Insane", "BrainDead", "--quality 9", "--quality 10",
                                         "--quality 0", "--quality 1", "Telephone", "Experimental"};
    // SV8 has no profile and gets an empty string, and an index out of range reads as Unknown.
    if (FSV8) return {};
    return FProfileID >= 0 && FProfileID <= 12 ? kNames[FProfileID] : kNames[0];
}

std::string TMPEGplus::GetChannelMode() const {
    static const char* const kNames[] = {"Unknown", "Stereo", "Joint Stereo"};
    if (FSV8) return {};
    return FChannelModeID >= 0 && FChannelModeID <= 2 ? kNames[FChannelModeID] : kNames[0];
}

std::string TMPEGplus::GetVersionString() const {
    switch (FStreamVersion) {
    case 4: return "4.0";
    case 5: return "5.0";
    case 6: return "6.0";
    case 7: return "7.0";
    case 71: return "7.1";
    default: return std::to_string(FStreamVersion);
    }
}

double TMPEGplus::GetRatio() const {
    // The uncompressed size assumes 16-bit samples plus a 44-byte header and is compared with the
    // audio bytes only, tags left out.
    const double wave = static_cast<double>(FSampleCount) * FChannelCount * 2 + 44;
    return FValid && wave > 0 ? static_cast<double>(FFileSize - FTagsSize) / wave * 100 : 0;
}

std::optional<double> TMPEGplus::Attribute(TAudioAttribute attribute) const {
    return HeaderAttribute({FChannelCount, FSampleRate, 0, FSampleCount, static_cast<double>(GetBitRate()), GetDuration(), true},
                           attribute);
}

}  // namespace velmora
