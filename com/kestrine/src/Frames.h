// The ID3v2 frame list that frame and chapter functions address, and the
// chapter frames found in it.
#pragma once

#include <string>

#include "Instance.h"
#include "tags/id3v2/chapters/FrameCHAP.h"
#include "tags/id3v2/chapters/FrameCTOC.h"

namespace kestrine {

// The tag's own frames, or the sub-frames of the chapter chosen with
// Velmora_SetFramesContext; null when that chapter is gone.
velmora::TID3v2Frames* ContextFrames(TInstance& in);

// The CHAP or CTOC frame of a list with that element ID; null when none.
velmora::TID3v2FrameWithSubFrames* FindElement(velmora::TID3v2Frames& frames, const std::u16string& elementID);

velmora::TID3v2Frame* FrameAt(velmora::TID3v2Frames& frames, int32_t index);

}  // namespace kestrine
