#include "tags/id3v2/attributes/MPEGHeader.h"

#include "tags/core/ByteReader.h"
#include "tags/core/Text.h"

namespace velmora {

namespace {

// kbit/s by bit rate index; index 0 (free format) and 15 (bad) are handled apart.
constexpr uint16_t kBitRatesV1[3][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // layer III
};
constexpr uint16_t kBitRatesV2[2][15] = {
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},  // layer I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},       // layers II and III
};
constexpr uint32_t kSampleRates[3][3] = {
    {44100, 48000, 32000},  // version 1
    {22050, 24000, 16000},  // version 2
    {11025, 12000, 8000},   // version 2.5
};

uint32_t BitRateOf(TMPEGVersion version, TMPEGLayer layer, uint32_t index) {
    if (index == 0) return kMPEGFreeFormatBitRate;
    int layerRow = layer - tmpegl1;
    if (version == tmpegv1) return kBitRatesV1[layerRow][index];
    return kBitRatesV2[layer == tmpegl1 ? 0 : 1][index];
}

uint32_t FrameSizeOf(const TMPEGHeader& info) {
    if (info.BitRate == 0 || info.BitRate == kMPEGFreeFormatBitRate || info.SampleRate == 0) return 0;
    uint32_t padding = info.Padding ? 1 : 0;
    if (info.Layer == tmpegl1) return (12 * info.BitRate * 1000 / info.SampleRate + padding) * 4;
    return MPEGSamplesPerFrame(info) / 8 * info.BitRate * 1000 / info.SampleRate + padding;
}

// The LAME extension that follows the Xing/Info fields.
constexpr size_t kLameExtensionSize = 36;

void ReadLameExtension(TByteReader& in, TMPEGHeader& info) {
    const uint8_t* version = in.Take(9);
    size_t length = 0;
    while (length < 9 && version[length] != 0) ++length;
    info.EncoderShortVersionString = Latin1ToUtf16(version, length);
    uint8_t revision = in.U8();
    info.InfoTagRevision = revision >> 4;
    info.VBRMethod = revision & 0x0F;
    info.LowpassFilterValue = in.U8() * 100u;
    info.PeakSignalSmplitude = in.U32LE();
    info.RadioReplayGain = in.U16LE();
    info.AudiophileReplayGain = in.U16LE();
    uint8_t flags = in.U8();
    info.EncodingFlags = flags >> 4;
    info.ATHType = flags & 0x0F;
    info.ABROrMinimalBitrate = in.U8();
    uint32_t delays = in.U24BE();
    info.EncoderDelay = static_cast<uint16_t>(delays >> 12);
    info.EncoderPadding = static_cast<uint16_t>(delays & 0xFFF);
    info.Misc = in.U8();
    info.MP3Gain = in.U8();
    info.PresetAndSurroundInfo = in.U16BE();
    info.MusicLength = in.U32BE();
    info.MusicCRC = in.U16BE();
    info.CRC16OfInfoTag = in.U16LE();
}

// A Xing or Info header at in's position, with the LAME extension when the frame holds it.
void ReadXing(TByteReader& in, TMPEGHeader& info) {
    bool xing = in.Matches("Xing", 4);
    in.Skip(4);
    info.HasXing = xing;
    info.HasInfo = !xing;
    info.VBR = xing;
    uint32_t flags = in.U32BE();
    if (flags & 0x1) info.FrameCount = in.U32BE();
    if (flags & 0x2) info.Bytes = in.U32BE();
    if (flags & 0x4) in.Skip(100);
    if (flags & 0x8) info.Quality = in.U32BE();
    // All or nothing: a frame too short for the whole extension holds none of it.
    if (in.Has(kLameExtensionSize)) ReadLameExtension(in, info);
}

void ReadVBRI(TByteReader& in, TMPEGHeader& info) {
    in.Skip(4);
    info.HasVBRI = true;
    info.VBR = true;
    in.Skip(6);  // version, delay, quality
    info.Bytes = in.U32BE();
    info.FrameCount = in.U32BE();
}

}  // namespace

bool DecodeMPEGHeader(uint32_t header, TMPEGHeader& info) {
    if ((header & 0xFFE00000u) != 0xFFE00000u) return false;
    static constexpr TMPEGVersion kVersions[4] = {tmpegv25, tmpegvUnknown, tmpegv2, tmpegv1};
    static constexpr TMPEGLayer kLayers[4] = {tmpeglUnknown, tmpegl3, tmpegl2, tmpegl1};
    TMPEGVersion version = kVersions[(header >> 19) & 3];
    TMPEGLayer layer = kLayers[(header >> 17) & 3];
    uint32_t bitRateIndex = (header >> 12) & 0xF;
    uint32_t sampleRateIndex = (header >> 10) & 3;
    if (version == tmpegvUnknown || layer == tmpeglUnknown || bitRateIndex == 15 || sampleRateIndex == 3)
        return false;

    info.Header = header;
    info.Version = version;
    info.Layer = layer;
    info.CRC = ((header >> 16) & 1) == 0;
    info.BitRate = BitRateOf(version, layer, bitRateIndex);
    info.SampleRate = kSampleRates[version == tmpegv1 ? 0 : version == tmpegv2 ? 1 : 2][sampleRateIndex];
    info.Padding = (header >> 9) & 1;
    info.Private = (header >> 8) & 1;
    static constexpr TMPEGChannelMode kModes[4] = {tmpegcmStereo, tmpegcmJointStereo, tmpegcmDualChannel,
                                                   tmpegcmMono};
    info.ChannelMode = kModes[(header >> 6) & 3];
    static constexpr TMPEGModeExtension kExtensions[4] = {tmpegmeNone, tmpegmeIntensity, tmpegmeMS,
                                                          tmpegmeIntensityMS};
    info.ModeExtension = info.ChannelMode == tmpegcmJointStereo ? kExtensions[(header >> 4) & 3] : tmpegmeNone;
    info.Copyrighted = (header >> 3) & 1;
    info.Original = (header >> 2) & 1;
    static constexpr TMPEGEmphasis kEmphases[4] = {tmpegeNo, tmpege5015, tmpegeUnknown, tmpegeCCITJ17};
    info.Emphasis = kEmphases[header & 3];
    info.FrameSize = FrameSizeOf(info);
    return true;
}

uint32_t MPEGSamplesPerFrame(const TMPEGHeader& info) {
    switch (info.Layer) {
    case tmpegl1: return 384;
    case tmpegl2: return 1152;
    case tmpegl3: return info.Version == tmpegv1 ? 1152 : info.Version == tmpegvUnknown ? 0 : 576;
    default: return 0;
    }
}

uint32_t MPEGXingOffset(const TMPEGHeader& info) {
    bool mono = info.ChannelMode == tmpegcmMono;
    if (info.Version == tmpegv1) return 4 + (mono ? 17 : 32);
    return 4 + (mono ? 9 : 17);
}

bool ReadMPEGInfoFrame(const uint8_t* frame, size_t frameLength, TMPEGHeader& info) {
    TByteReader in(frame, frameLength);
    // A header cut short by the end of its frame keeps the fields read so far:
    // an Info header without the LAME extension is still an Info header.
    try {
        in.Seek(MPEGXingOffset(info));
        if (in.Matches("Xing", 4) || in.Matches("Info", 4)) {
            ReadXing(in, info);
            return true;
        }
        in.Seek(kMPEGVBRIOffset);
        if (in.Matches("VBRI", 4)) {
            ReadVBRI(in, info);
            return true;
        }
    } catch (const ETruncated&) {
        return info.HasXing || info.HasInfo || info.HasVBRI;
    }
    return false;
}

}  // namespace velmora
