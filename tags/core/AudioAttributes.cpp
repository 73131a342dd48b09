#include "tags/core/AudioAttributes.h"

#include "tags/core/NumericCast.h"
#include "tags/core/Tags.h"

namespace velmora {

// The stream's own header first, then the merge priority; the first that answers decides.
double TSourceAudioAttributes::Ask(TAudioAttribute attribute) const {
    if (StreamHeader)
        if (auto value = StreamHeader->Attribute(attribute)) return *value;
    for (TTagType type : Parent->TagLoadPriority) {
        const TFormatBinding* binding = FormatBinding(type);
        if (binding == nullptr) continue;
        if (auto value = binding->Attribute(*Parent, attribute)) return *value;
    }
    return 0;
}

// The formats answer in doubles; a value beyond the integer's range saturates.
uint32_t TSourceAudioAttributes::Channels() const { return ClampToInteger<uint32_t>(Ask(TAudioAttribute::Channels)); }
uint32_t TSourceAudioAttributes::SamplesPerSec() const {
    return ClampToInteger<uint32_t>(Ask(TAudioAttribute::SamplesPerSec));
}
uint32_t TSourceAudioAttributes::BitsPerSample() const {
    return ClampToInteger<uint32_t>(Ask(TAudioAttribute::BitsPerSample));
}
int64_t TSourceAudioAttributes::SampleCount() const { return ClampToInteger<int64_t>(Ask(TAudioAttribute::SampleCount)); }
uint32_t TSourceAudioAttributes::BitRate() const { return ClampToInteger<uint32_t>(Ask(TAudioAttribute::BitRate)); }

// Play time follows a fixed order of sources rather than the merge priority:
// ID3v2 answers before WMA for an MPEG stream, after it for a WAVE, RF64,
// AIFF, DSF or DFF container.
double TSourceAudioAttributes::PlayTime() const {
    static constexpr struct {
        TTagType Type;
        bool Late;
    } kOrder[] = {{ttFlac, false}, {ttOpusVorbis, false}, {ttWAV, false}, {ttMP4, false},
                  {ttID3v2, false}, {ttWMA, false},       {ttID3v2, true}};
    if (StreamHeader) {
        auto value = StreamHeader->Attribute(TAudioAttribute::PlayTime);
        if (value && *value != 0) return *value;
    }
    for (const auto& source : kOrder) {
        const TFormatBinding* binding = FormatBinding(source.Type);
        if (binding == nullptr || binding->PlayTimeComesLate(*Parent) != source.Late) continue;
        auto value = binding->Attribute(*Parent, TAudioAttribute::PlayTime);
        if (value && *value != 0) return *value;
    }
    return 0;
}

}  // namespace velmora
