// The formats built into the library, in the container's fixed order.
#include "tags/core/FormatBinding.h"
#include "tags/id3v1/ID3v1Binding.h"

namespace velmora {

std::span<const TFormatBinding* const> FormatBindings() {
    static const TFormatBinding* const kBindings[] = {
        &ID3v1Binding(),
    };
    return kBindings;
}

const TFormatBinding* FormatBinding(TTagType type) {
    for (const TFormatBinding* binding : FormatBindings())
        if (binding->Type() == type) return binding;
    return nullptr;
}

}  // namespace velmora
