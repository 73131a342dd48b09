#include "Natives.h"

#include "tags/core/FormatBinding.h"

namespace kestrine {

using namespace velmora;

bool FormatLoaded(TTags& tags, TTagType type) {
    switch (type) {
    case ttNone:
    case ttAutomatic: return tags.Loaded;
    case ttLyrics2: return ID3v1Of(tags).Loaded && !ID3v1Of(tags).LyricsFrames.empty();
    case ttMP4Xtra: return FormatLoaded(tags, ttMP4);
    default: {
        const TFormatBinding* binding = FormatBinding(type);
        return binding != nullptr && binding->Loaded(tags);
    }
    }
}

}  // namespace kestrine
