// The frame list operations that concern chapter frames.

#include "tags/id3v2/Frames.h"
#include "tags/id3v2/chapters/FrameCHAP.h"

namespace velmora {

bool TID3v2Frames::SetAllFrameDataStreams() {
    bool all = true;
    for (const auto& frame : Frames) {
        auto* withSubFrames = dynamic_cast<TID3v2FrameWithSubFrames*>(frame.get());
        if (!withSubFrames) continue;
        // Inner frames first: their data is part of this one's.
        all = withSubFrames->SubFrames.SetAllFrameDataStreams() && all;
        all = withSubFrames->SetData() && all;
    }
    return all;
}

int TID3v2Frames::FindChapterElementID(const std::u16string& chapterElementID) const {
    for (int i = 0; i < FrameCount(); ++i) {
        const auto* chapter = dynamic_cast<const TID3v2FrameCHAP*>(Frames[static_cast<size_t>(i)].get());
        if (chapter && chapter->ElementID == chapterElementID) return i;
    }
    return -1;
}

}  // namespace velmora
