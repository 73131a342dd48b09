// Which class a frame of a given ID becomes when it is added to a list.
#pragma once

#include <memory>

#include "tags/id3v2/Frame.h"
#include "tags/id3v2/FrameId.h"

namespace velmora {

class TID3v2Frames;

// CHAP a TID3v2FrameCHAP, CTOC a TID3v2FrameCTOC, any other ID a plain frame.
std::unique_ptr<TID3v2Frame> NewID3v2Frame(TID3v2Frames* parent, const TFrameID& frameID);

}  // namespace velmora
