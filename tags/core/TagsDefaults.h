// Process-wide defaults, copied into each new TTags. An application may change
// them before it creates containers.
#pragma once

#include <cstdint>

#include "tags/core/TagTypes.h"

namespace velmora {

struct TTagsDefaults {
    bool UpperCaseFieldNamesToWrite = true;
    uint32_t PaddingToWrite = 4096;
    bool OggCalculatePlayTime = true;  // one read at the end of the file; the tools show play time
    bool ParseWavPackAudioAttributes = false;
    bool ParseMusePackAudioAttributes = false;
    bool ParseMonkeyAudioAttributes = false;
    bool ParseAudioAttributes = true;
    bool ParseCoverArts = true;
    bool MP4KeepPadding = true;
    bool ID3v2WriteUTF8Text = false;
    bool PreserveFileDateTime = false;
    TTagType TagLoadPriority[kTagPriorityCount] = {ttFlac, ttOpusVorbis, ttMP4,  ttWAV, ttID3v2,
                                                    ttAPEv2, ttID3v1,     ttWMA, ttNone};
};

TTagsDefaults& TagsDefaults();

}  // namespace velmora
