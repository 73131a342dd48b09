/*
 * Finds CHAP and CTOC frames by their element ID and resolves which frame list the frame and
 * chapter functions address. FindElement scans only a list's own frames, not their sub-frames.
 * ContextFrames uses it to turn the instance's stored context ID into that chapter's sub-frame
 * list. When the ID is empty, it falls back to the tag's own ID3v2 frames.
 */
#include "Frames.h"

#include "Natives.h"

namespace kestrine {

using namespace velmora;

namespace {

const std::u16string* ElementIDOf(const TID3v2Frame& frame) {
    if (const auto* chapter = dynamic_cast<const TID3v2FrameCHAP*>(&frame)) return &chapter->ElementID;
    if (const auto* table = dynamic_cast<const TID3v2FrameCTOC*>(&frame)) return &table->ElementID;
    return nullptr;
}

}  // namespace

TID3v2FrameWithSubFrames* FindElement(TID3v2Frames& frames, const std::u16string& elementID) {
    for (auto& frame : frames.Frames) {
        const std::u16string* id = ElementIDOf(*frame);
        if (id != nullptr && *id == elementID) return static_cast<TID3v2FrameWithSubFrames*>(frame.get());
    }
    return nullptr;
}

TID3v2Frames* ContextFrames(TInstance& in) {
    TID3v2Frames& tag = ID3v2Of(in.Tags);
    if (in.FramesContext.empty()) return &tag;
    TID3v2FrameWithSubFrames* owner = FindElement(tag, in.FramesContext);
    return owner != nullptr ? &owner->SubFrames : nullptr;
}

TID3v2Frame* FrameAt(TID3v2Frames& frames, int32_t index) { return index >= 0 ? frames.Frame(index) : nullptr; }

}  // namespace kestrine
