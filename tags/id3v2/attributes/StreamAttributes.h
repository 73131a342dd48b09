// The audio stream attributes of a file that hosts an ID3v2 tag: an MPEG file
// with the tag in front, or a WAVE, RF64, AIFF/AIFC, DSF or DFF container that
// carries it in a chunk. The ID3v2 tag object runs this analysis while it loads.
#pragma once

#include <cstdint>
#include <optional>

#include "tags/core/FormatBinding.h"
#include "tags/core/Stream.h"
#include "tags/id3v2/attributes/AIFFAttributes.h"
#include "tags/id3v2/attributes/DFFInfo.h"
#include "tags/id3v2/attributes/DSFInfo.h"
#include "tags/id3v2/attributes/MPEGHeader.h"
#include "tags/id3v2/attributes/MPEGStream.h"
#include "tags/riff/WaveAttributes.h"

namespace velmora {

enum TSourceFileType : int32_t { sftUnknown, sftMPEG, sftWAVE, sftRF64, sftAIFF, sftDSF, sftDFF };

// What the caller knows about the tags around the audio.
struct TID3v2HostLayout {
    // Bytes from the analysis start to the end of the leading ID3v2 tag (the
    // tag's offset from the start plus its length with any footer); 0 without
    // one. MPEG frames are looked for from there.
    int64_t LeadingTagSize = 0;
    // The whole APEv2 tag (header, items, footer) before any ID3v1 tag at the end.
    int64_t APEv2TagSize = 0;
    // 128 plus the Lyrics3 v2 block when the file ends with an ID3v1 tag.
    int64_t ID3v1TagSize = 0;
    uint32_t MPEGSearchLength = kDefaultMPEGSearchLength;
};

struct TID3v2StreamAttributes {
    TSourceFileType SourceFileType = sftUnknown;
    int64_t FileSize = 0;

    TMPEGHeader MPEGInfo;
    TWaveFmt WAVInfo;
    TAIFFInformation AIFFInfo;
    TDSFInfo DSFInfo;
    TDFFInfo DFFInfo;

    double PlayTime = 0;      // seconds
    int64_t SampleCount = 0;  // per channel
    uint32_t BitRate = 0;     // kbit/s

    uint32_t Channels() const;       // MPEG: 1 for mono, 2 for the stereo modes
    uint32_t SamplesPerSec() const;  // AIFF: the COMM rate rounded
    uint32_t BitsPerSample() const;  // MPEG: 0; DFF: 1

    // The answer for TSourceAudioAttributes: a value ends its search, nullopt
    // lets it ask the next format. Values count when not 0, except that an MPEG
    // stream always answers Channels and BitsPerSample (0 when undetermined).
    std::optional<double> Attribute(TAudioAttribute attribute) const;
};

// The host kind told by the bytes at `start`: "RIFF" WAVE, "RF64", "FORM" AIFF,
// "DSD " DSF, "FRM8" with "DSD " DFF; sftUnknown for anything else (an MPEG
// file shows itself only by a frame search).
TSourceFileType ID3v2HostContainerType(TStream& stream, int64_t start);

// Analyses the stream from its current position (where the host file starts).
// Containers are read from their chunks; anything else is searched for MPEG
// frames behind the leading tag and becomes sftMPEG when one is found. Reads only
// the header bytes it needs, never raises: broken or cut headers give zeros.
// The stream's position is restored.
TID3v2StreamAttributes AnalyseID3v2HostStream(TStream& stream, const TID3v2HostLayout& layout);

}  // namespace velmora
