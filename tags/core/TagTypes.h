// Enumerations shared by every part of the library, the programs and the
// flat interface. The numbering is part of the interface: never reorder.
#pragma once

#include <cstdint>

namespace velmora {

enum TTagType : int32_t {
    ttNone = 0,
    ttAutomatic = 1,
    ttAPEv2 = 2,
    ttFlac = 3,
    ttID3v1 = 4,
    ttID3v2 = 5,
    ttMP4 = 6,
    ttOpusVorbis = 7,
    ttWAV = 8,
    ttWMA = 9,
    ttMP4Xtra = 10,
    ttLyrics2 = 11,
    ttMKV = 12,
};
constexpr int kTagTypeCount = 13;

// A set of tag types: bit n stands for TTagType n.
using TTagTypes = uint32_t;
constexpr TTagTypes TagTypeBit(TTagType type) { return TTagTypes(1) << type; }

enum TAudioFormat : int32_t {
    afUnknown = 0,
    afMonkeysAudio = 1,
    afFLAC = 2,
    afOggFLAC = 3,
    afMPEG = 4,
    afMP4 = 5,
    afOpus = 6,
    afVorbis = 7,
    afTheora = 8,
    afWAV = 9,
    afRF64 = 10,
    afAIFF = 11,
    afAIFC = 12,
    afDFF = 13,
    afDSF = 14,
    afOptimFROG = 15,
    afMusepack = 16,
    afWavPack = 17,
};

enum TTagPictureFormat : int32_t {
    tpfUnknown = 0,
    tpfJPEG = 1,
    tpfPNG = 2,
    tpfBMP = 3,
    tpfGIF = 4,
    tpfTIFF = 5,
};

enum TExtTagType : int32_t {
    ettUnknown = 0,
    ettTXXX = 1,
    ettWXXX = 2,
};

// The load merge order; the first entry wins.
constexpr int kTagPriorityCount = 9;
using TTagPriority = TTagType[kTagPriorityCount];

// Names as they appear in the code ("ttID3v2", "afFLAC").
const char* TagTypeName(TTagType type);
const char* AudioFormatName(TAudioFormat format);

}  // namespace velmora
