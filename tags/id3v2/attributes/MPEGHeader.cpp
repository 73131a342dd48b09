/*
 * Decodes a 4-byte MPEG audio header into TMPEGHeader and reads a VBR info header from the first
 * frame's bytes. DecodeMPEGHeader relies on DecodeMPEGFrame for the version, layer, rates and
 * length, and unpacks the remaining bit fields itself. ReadMPEGInfoFrame looks for Xing/Info at
 * the side-information offset, else VBRI at a fixed offset. It reads through a TByteReader whose
 * ETruncated stops a header cut short by the end of the frame.
 */
#include "tags/id3v2/attributes/MPEGHeader.h"

#include "tags/core/ByteReader.h"
#include "tags/core/Text.h"

namespace velmora {

namespace {

// The LAME extension that follows the Xing/Info fields.
constexpr size_t kLameExtensionSize = 36;

// 9 + 1 + 1 + 4 + 2 + 2 + 1 + 1 + 3 + 1 + 1 + 2 + 4 + 2 + 2 = 36 bytes, which is
// kLameExtensionSize.
void ReadLameExtension(TByteReader& in, TMPEGHeader& info) {
    const uint8_t* version = in.Take(9);
    size_t length = 0;
    while (length < 9 && version[length] != 0) ++length;
    info.EncoderShortVersionString = Latin1ToUtf16(version, length);
    uint8_t revision = in.U8();
    info.InfoTagRevision = revision >> 4;
    info.VBRMethod = revision & 0x0F;
    // The byte is in units of 100 Hz, so 195 gives 19500.
    info.LowpassFilterValue = in.U8() * 100u;
    info.PeakSignalSmplitude = in.U32LE();
    info.RadioReplayGain = in.U16LE();
    info.AudiophileReplayGain = in.U16LE();
    uint8_t flags = in.U8();
    info.EncodingFlags = flags >> 4;
    info.ATHType = flags & 0x0F;
    info.ABROrMinimalBitrate = in.U8();
    uint32_t delays = in.U24BE();
    // Two 12-bit values packed into 24 bits. For example, 0x2401D0 gives a delay of 576 and
    // padding of 464.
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
    // "Xing" marks VBR; "Info" uses the same layout and leaves VBR false.
    bool xing = in.Matches("Xing", 4);
    in.Skip(4);
    info.HasXing = xing;
    info.HasInfo = !xing;
    info.VBR = xing;
    // The flags choose which optional fields follow, in this order: frames, bytes, the 100-byte
    // table, quality. An absent field leaves its value untouched.
    uint32_t flags = in.U32BE();
    if (flags & 0x1) info.FrameCount = in.U32BE();
    if (flags & 0x2) info.Bytes = in.U32BE();
    if (flags & 0x4) in.Skip(100);
    if (flags & 0x8) info.Quality = in.U32BE();
    // All or nothing: a frame too short for the whole extension holds none of it.
    if (in.Has(kLameExtensionSize)) ReadLameExtension(in, info);
}

void ReadVBRI(TByteReader& in, TMPEGHeader& info) {
    // Skips the "VBRI" tag. VBRI stores bytes before the frame count, the reverse of Xing.
    in.Skip(4);
    info.HasVBRI = true;
    info.VBR = true;
    in.Skip(6);  // version, delay, quality
    info.Bytes = in.U32BE();
    info.FrameCount = in.U32BE();
}

}  // namespace

bool DecodeMPEGHeader(uint32_t header, TMPEGHeader& info) {
    TMPEGFrame frame;
    if (!DecodeMPEGFrame(header, frame)) return false;
    info.Header = header;
    info.Version = frame.Version;
    info.Layer = frame.Layer;
    // A protection bit of 0 means a CRC follows the header.
    info.CRC = ((header >> 16) & 1) == 0;
    info.BitRate = frame.BitRate;
    info.SampleRate = frame.SampleRate;
    info.Padding = frame.Padding;
    info.Private = (header >> 8) & 1;
    static constexpr TMPEGChannelMode kModes[4] = {tmpegcmStereo, tmpegcmJointStereo, tmpegcmDualChannel,
                                                   tmpegcmMono};
    info.ChannelMode = kModes[(header >> 6) & 3];
    static constexpr TMPEGModeExtension kExtensions[4] = {tmpegmeNone, tmpegmeIntensity, tmpegmeMS,
                                                          tmpegmeIntensityMS};
    // The mode extension bits count only in joint stereo; every other mode gets tmpegmeNone.
    info.ModeExtension = info.ChannelMode == tmpegcmJointStereo ? kExtensions[(header >> 4) & 3] : tmpegmeNone;
    info.Copyrighted = (header >> 3) & 1;
    info.Original = (header >> 2) & 1;
    static constexpr TMPEGEmphasis kEmphases[4] = {tmpegeNo, tmpege5015, tmpegeUnknown, tmpegeCCITJ17};
    // Index 2 is reserved and maps to tmpegeUnknown.
    info.Emphasis = kEmphases[header & 3];
    info.FrameSize = frame.Length;
    return true;
}

uint32_t MPEGSamplesPerFrame(const TMPEGHeader& info) { return MPEGSamplesPerFrame(info.Version, info.Layer); }

uint32_t MPEGXingOffset(const TMPEGHeader& info) {
    bool mono = info.ChannelMode == tmpegcmMono;
    // For example, stereo MPEG-1 gives 36 and mono MPEG-2 or 2.5 gives 13.
    if (info.Version == tmpegv1) return 4 + (mono ? 17 : 32);
    return 4 + (mono ? 9 : 17);
}

bool ReadMPEGInfoFrame(const uint8_t* frame, size_t frameLength, TMPEGHeader& info) {
    TByteReader in(frame, frameLength);
    // A header cut short by the end of its frame keeps the fields read so far:
    // an Info header without the LAME extension is still an Info header.
    try {
        // Xing/Info is tried first. VBRI is looked for only when neither tag sits at that offset.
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
        // True only if the tag was recognized before the bytes ran out; a frame too short to reach
        // a tag gives false.
        return info.HasXing || info.HasInfo || info.HasVBRI;
    }
    return false;
}

}  // namespace velmora
