/*
 * Reads a Monkey's Audio header that starts right after any leading tag, in either the old
 * single-header layout or the descriptor-plus-header layout used from version 3980, and derives
 * the sample count, play time and bit rate from it. LoadFromStream resets every field and calls
 * Read. When Read returns false or an exception is raised, it resets the fields again, so a failed
 * load leaves only defaults.
 */
#include "tags/ape/attributes/MonkeysAudioHeader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "tags/core/ByteReader.h"
#include "tags/id3v1/TrailingTags.h"
#include "tags/ape/attributes/HeaderValues.h"

namespace velmora {

namespace {

constexpr int kDescriptorVersion = 3980;  // from here on: descriptor, then header
constexpr int64_t kDescriptorSize = 52;

std::string CompressionName(int mode) {
    switch (mode) {
    case 0: return "Unknown";
    case 1000: return "Fast";
    case 2000: return "Normal";
    case 3000: return "High";
    case 4000: return "Extra High";
    case 5000: return "Insane";
    case 6000: return "BrainDead";
    default: return std::to_string(mode);
    }
}

// In the old layout, version 3800 with compression 4000 gets 73728 blocks per frame, while the
// same version with compression 2000 gets 9216.
uint32_t OldBlocksPerFrame(int version, int compression) {
    if (version >= 3950) return 294912;
    if (version >= 3900 || (version >= 3800 && compression == 4000)) return 73728;
    return 9216;
}

}  // namespace

bool TMonkey::LoadFromFile(const std::string& fileName, int64_t id3v2Size, int64_t restTagsTotalSize) {
    TFileStream file(fileName, TFileMode::Read);
    return LoadFromStream(file, id3v2Size, restTagsTotalSize);
}

bool TMonkey::LoadFromStream(TStream& stream, int64_t id3v2Size, int64_t restTagsTotalSize) {
    *this = TMonkey();
    try {
        FFileSize = stream.GetSize();
        FValid = Read(stream, id3v2Size, id3v2Size + restTagsTotalSize);
    } catch (const std::exception&) {
        FValid = false;
    }
    if (!FValid) *this = TMonkey();
    return FValid;
}

bool TMonkey::Read(TStream& stream, int64_t start, int64_t tagsSize) {
    std::vector<uint8_t> bytes = id3v1tail::ReadAt(stream, start, kDescriptorSize);
    TByteReader reader(bytes);
    if (!reader.Matches("MAC ", 4)) return false;
    reader.Skip(4);
    FVersion = reader.U16LE();
    uint32_t blocksPerFrame = 0, finalFrameBlocks = 0, totalFrames = 0;
    if (FVersion < kDescriptorVersion) {
        FCompressionMode = reader.U16LE();
        FFormatFlags = reader.U16LE();
        FChannels = reader.U16LE();
        FSampleRate = reader.U32LE();
        reader.Skip(8);  // header and terminating bytes
        totalFrames = reader.U32LE();
        finalFrameBlocks = reader.U32LE();
        FPeakLevel = reader.U32LE();
        // Flag 0x1 (8 bits) takes precedence over 0x8 (24 bits); with neither flag set, samples
        // are 16 bits.
        FBits = (FFormatFlags & 0x1) ? 8 : (FFormatFlags & 0x8) ? 24 : 16;
        FHasSeekElements = FFormatFlags & 0x4;
        FWavNotStored = FFormatFlags & 0x10;
        FHasPeakLevel = FFormatFlags & 0x20;
        // A 16-bit peak of 32768 gives 32768 / 65536 / 2 * 100 = 25.
        if (FHasPeakLevel) FPeakLevelRatio = FPeakLevel / static_cast<double>(1u << FBits) / 2 * 100;
        blocksPerFrame = OldBlocksPerFrame(FVersion, FCompressionMode);
    } else {
        reader.Skip(2);  // padding
        const uint32_t descriptorBytes = reader.U32LE();
        const uint32_t headerBytes = reader.U32LE();
        // The header follows the descriptor. A descriptor size below 52 is treated as 52, and at
        // most 24 header bytes are read.
        const int64_t headerAt = start + std::max<int64_t>(descriptorBytes, kDescriptorSize);
        std::vector<uint8_t> header = id3v1tail::ReadAt(stream, headerAt, std::min<uint32_t>(headerBytes, 24));
        TByteReader fields(header);
        FCompressionMode = fields.U16LE();
        FFormatFlags = fields.U16LE();
        blocksPerFrame = fields.U32LE();
        finalFrameBlocks = fields.U32LE();
        totalFrames = fields.U32LE();
        FBits = fields.U16LE();
        FChannels = fields.U16LE();
        FSampleRate = fields.U32LE();
    }
    char version[16];
    // Version 3990 becomes 3.99.
    std::snprintf(version, sizeof version, "%.2f", FVersion / 1000.0);
    FVersionStr = version;
    FCompressionModeStr = CompressionName(FCompressionMode);
    // The last frame holds only its final blocks.
    if (totalFrames > 0) {
        // Three frames of 294912 blocks with 1000 blocks in the final one give 2 * 294912 + 1000 =
        // 590824 samples. With no frames the count stays 0, and the check at the end fails.
        const uint64_t samples = static_cast<uint64_t>(totalFrames - 1) * blocksPerFrame + finalFrameBlocks;
        if (samples > static_cast<uint64_t>(INT64_MAX)) return false;
        FTotalSamples = static_cast<int64_t>(samples);
    }
    if (FSampleRate > 0) FDuration = static_cast<double>(FTotalSamples) / FSampleRate;
    // The audio bytes are the file size less both tag spans: 4003750 bytes over 100 s give 320.3
    // kbit/s, which becomes 321.
    FBitrate = RoundedUpKbit(static_cast<double>(FFileSize - tagsSize), FDuration);
    return FBits > 0 && FSampleRate > 0 && FTotalSamples > 0 && FChannels > 0;
}

double TMonkey::GetRatio() const {
    // Percent of the size of an uncompressed WAV of the same samples with a 44-byte header,
    // measured against the whole file, tags included.
    const double wave = static_cast<double>(FTotalSamples) * FChannels * FBits / 8 + 44;
    return FValid && wave > 0 ? static_cast<double>(FFileSize) / wave * 100 : 0;
}

std::optional<double> TMonkey::Attribute(TAudioAttribute attribute) const {
    return HeaderAttribute({FChannels, FSampleRate, FBits, FTotalSamples, static_cast<double>(FBitrate), FDuration, false},
                           attribute);
}

}  // namespace velmora
