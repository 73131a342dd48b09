/*
 * Picks the frame class from its four-character ID and stamps that ID on the new frame, so CHAP
 * and CTOC frames get field and sub-frame handling while every other ID stays a plain frame.
 */
#include "tags/id3v2/chapters/FrameFactory.h"

#include "tags/id3v2/chapters/FrameCHAP.h"
#include "tags/id3v2/chapters/FrameCTOC.h"

namespace velmora {

std::unique_ptr<TID3v2Frame> NewID3v2Frame(TID3v2Frames* parent, const TFrameID& frameID) {
    std::unique_ptr<TID3v2Frame> frame;
    if (frameID == TFrameID("CHAP"))
        frame = std::make_unique<TID3v2FrameCHAP>(parent);
    else if (frameID == TFrameID("CTOC"))
        frame = std::make_unique<TID3v2FrameCTOC>(parent);
    else
        frame = std::make_unique<TID3v2Frame>(parent);
    // The ID is set after construction for every class, so the constructors do not need it.
    frame->ID = frameID;
    return frame;
}

}  // namespace velmora
