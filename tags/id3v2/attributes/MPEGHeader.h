// The MPEG audio frame header (ISO/IEC 11172-3, 13818-3 and the unofficial
// version 2.5) and the Xing/Info/LAME and VBRI headers carried in a first frame.
#pragma once

#include <cstdint>
#include <string>

#include "tags/core/MPEGFrame.h"

namespace velmora {

enum TMPEGChannelMode : int32_t {
    tmpegcmUnknown,
    tmpegcmMono,
    tmpegcmDualChannel,
    tmpegcmJointStereo,
    tmpegcmStereo,
};
enum TMPEGModeExtension : int32_t {
    tmpegmeUnknown,
    tmpegmeNone,
    tmpegmeIntensity,
    tmpegmeMS,
    tmpegmeIntensityMS,
};
enum TMPEGEmphasis : int32_t { tmpegeUnknown, tmpegeNo, tmpege5015, tmpegeCCITJ17 };

struct TMPEGHeader {
    int64_t Position = 0;  // stream offset of the first frame
    uint32_t Header = 0;   // the 4 header bytes, big-endian
    uint32_t FrameSize = 0;
    TMPEGVersion Version = tmpegvUnknown;
    TMPEGLayer Layer = tmpeglUnknown;
    bool CRC = false;
    uint32_t BitRate = 0;  // kbit/s
    uint32_t SampleRate = 0;
    bool Padding = false;
    bool Private = false;
    TMPEGChannelMode ChannelMode = tmpegcmUnknown;
    TMPEGModeExtension ModeExtension = tmpegmeUnknown;
    bool Copyrighted = false;
    bool Original = false;
    TMPEGEmphasis Emphasis = tmpegeUnknown;

    // From a Xing/Info (with the LAME extension) or VBRI header.
    bool VBR = false;
    int64_t FrameCount = 0;
    uint32_t Quality = 0;
    int64_t Bytes = 0;
    bool HasInfo = false;
    bool HasXing = false;
    bool HasVBRI = false;
    std::u16string EncoderShortVersionString;
    uint8_t InfoTagRevision = 0;
    uint8_t VBRMethod = 0;
    uint32_t LowpassFilterValue = 0;  // Hz
    // These three and CRC16OfInfoTag keep the file's bytes, little-endian assembled, unconverted.
    uint32_t PeakSignalSmplitude = 0;
    uint16_t RadioReplayGain = 0;
    uint16_t AudiophileReplayGain = 0;
    uint8_t EncodingFlags = 0;
    uint8_t ATHType = 0;
    uint8_t ABROrMinimalBitrate = 0;
    uint16_t EncoderDelay = 0;    // samples
    uint16_t EncoderPadding = 0;  // samples
    uint8_t Misc = 0;
    uint8_t MP3Gain = 0;
    uint16_t PresetAndSurroundInfo = 0;
    uint32_t MusicLength = 0;
    uint16_t MusicCRC = 0;
    uint16_t CRC16OfInfoTag = 0;
};

// Decodes the frame header fields of `header` (the 4 bytes big-endian) into info;
// the info-frame fields are left alone. False when the bytes are no valid header:
// no sync, a reserved version or layer, the bad bit rate index 15 or the
// reserved sample rate index.
bool DecodeMPEGHeader(uint32_t header, TMPEGHeader& info);

// 384 for layer I; 1152 for layer II and for layer III of version 1; 576 for
// layer III of versions 2 and 2.5; 0 when unknown.
uint32_t MPEGSamplesPerFrame(const TMPEGHeader& info);

// Offset of a Xing/Info header from the frame start: 4 header bytes plus the
// layer III side information.
uint32_t MPEGXingOffset(const TMPEGHeader& info);
constexpr uint32_t kMPEGVBRIOffset = 36;

// Reads a Xing/Info header (with its LAME extension) or else a VBRI header
// from the first frame's bytes (frame[0] is the header's first byte). Only the
// bytes of that frame are looked at. Returns true when one was found.
bool ReadMPEGInfoFrame(const uint8_t* frame, size_t frameLength, TMPEGHeader& info);

}  // namespace velmora
