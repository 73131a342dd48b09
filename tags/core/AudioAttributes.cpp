#include "tags/core/AudioAttributes.h"

#include "tags/core/Tags.h"

namespace velmora {

// Walks the merge priority; the first format that answers decides.
double TSourceAudioAttributes::Ask(TAudioAttribute attribute) const {
    for (TTagType type : Parent->TagLoadPriority) {
        const TFormatBinding* binding = FormatBinding(type);
        if (binding == nullptr) continue;
        if (auto value = binding->Attribute(*Parent, attribute)) return *value;
    }
    return 0;
}

uint32_t TSourceAudioAttributes::Channels() const { return static_cast<uint32_t>(Ask(TAudioAttribute::Channels)); }
uint32_t TSourceAudioAttributes::SamplesPerSec() const {
    return static_cast<uint32_t>(Ask(TAudioAttribute::SamplesPerSec));
}
uint32_t TSourceAudioAttributes::BitsPerSample() const {
    return static_cast<uint32_t>(Ask(TAudioAttribute::BitsPerSample));
}
int64_t TSourceAudioAttributes::SampleCount() const { return static_cast<int64_t>(Ask(TAudioAttribute::SampleCount)); }
uint32_t TSourceAudioAttributes::BitRate() const { return static_cast<uint32_t>(Ask(TAudioAttribute::BitRate)); }

// Play time follows a fixed order of sources rather than the merge priority.
double TSourceAudioAttributes::PlayTime() const {
    static constexpr TTagType kOrder[] = {ttFlac, ttOpusVorbis, ttWAV, ttMP4, ttID3v2, ttWMA};
    for (TTagType type : kOrder) {
        const TFormatBinding* binding = FormatBinding(type);
        if (binding == nullptr) continue;
        auto value = binding->Attribute(*Parent, TAudioAttribute::PlayTime);
        if (value && *value != 0) return *value;
    }
    return 0;
}

}  // namespace velmora
