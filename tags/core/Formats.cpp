// The formats built into the library, in the container's fixed order.
#include "tags/ape/APEv2Binding.h"
#include "tags/core/FormatBinding.h"
#include "tags/core/ScopedFormatBindings.h"
#include "tags/id3v1/ID3v1Binding.h"
#include "tags/id3v2/ID3v2Binding.h"
#include "tags/mp4/MP4Binding.h"
#include "tags/vorbis/flac/FlacBinding.h"
#include "tags/vorbis/oggtag/OggBinding.h"
#include "tags/wav/WAVBinding.h"
#include "tags/wma/WMABinding.h"

namespace velmora {

namespace {

// Set only while a TScopedFormatBindings lives (tests).
const std::vector<const TFormatBinding*>* gOverride = nullptr;

}  // namespace

std::span<const TFormatBinding* const> BuiltInFormatBindings() {
    // Built once on first call; this order is the container's fixed order.
    static const TFormatBinding* const kBindings[] = {
        &APEv2Binding(),
        &FlacBinding(),
        &ID3v1Binding(),
        &ID3v2Binding(),
        &MP4Binding(),
        &OggBinding(),
        &WAVBinding(),
        &WMABinding(),
    };
    return kBindings;
}

std::span<const TFormatBinding* const> FormatBindings() {
    // The override's span stays valid only while its TScopedFormatBindings lives.
    if (gOverride != nullptr) return *gOverride;
    return BuiltInFormatBindings();
}

const TFormatBinding* FormatBinding(TTagType type) {
    // Returns the first binding of that type; nullptr when an override leaves the type out.
    for (const TFormatBinding* binding : FormatBindings())
        if (binding->Type() == type) return binding;
    return nullptr;
}

bool StreamRecognisedByAnotherFormat(const TTags& tags, TTagType except) {
    // Asks every binding in the current list; RecognisedStream itself decides whether that format
    // loaded and recognised the stream.
    for (const TFormatBinding* binding : FormatBindings())
        if (binding->Type() != except && binding->RecognisedStream(tags)) return true;
    return false;
}

TScopedFormatBindings::TScopedFormatBindings(std::vector<const TFormatBinding*> bindings)
    : FBindings(std::move(bindings)), FPrevious(gOverride) {
    gOverride = &FBindings;
}

TScopedFormatBindings::~TScopedFormatBindings() { gOverride = FPrevious; }

}  // namespace velmora
