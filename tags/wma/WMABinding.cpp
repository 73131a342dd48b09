/*
 * Connects the WMA tag to the container's format interface. Each override fetches the TWMATag held
 * in TTags and forwards to it or to the WMA load, save and remove functions. Only files are read
 * or saved, and audio properties are offered only after a load.
 */
#include "tags/wma/WMABinding.h"

#include "tags/core/Tags.h"
#include "tags/wma/AsfHeader.h"
#include "tags/wma/WMAMapping.h"
#include "tags/wma/WMATag.h"

namespace velmora {

namespace {

// Zero becomes no value, so fields the header lacked read as absent.
std::optional<double> NonZero(double value) {
    if (value == 0) return std::nullopt;
    return value;
}

class TWMABinding final : public TFormatBinding {
public:
    TTagType Type() const override { return ttWMA; }
    const TResultTable& Results() const override { return kWMAResults; }
    std::unique_ptr<TNativeTag> CreateNative() const override { return std::make_unique<TWMATag>(); }

    bool Loaded(const TTags& tags) const override { return tags.Native<TWMATag>().Loaded; }
    void Clear(TTags& tags) const override { tags.Native<TWMATag>().Clear(); }
    void LoadFromFile(TTags& tags, const std::string& fileName) const override {
        tags.Native<TWMATag>().LoadFromFile(fileName);
    }
    void LoadFromOpenedFile(TTags& tags, const std::string& fileName, TStream& file) const override {
        tags.Native<TWMATag>().LoadFromFile(fileName, file);
    }
    // A file that starts with the header object's GUID is an ASF file, which
    // the formats loaded before this one need not search for MPEG frames.
    void NoteFileStart(TTags& tags, std::span<const uint8_t> head) const override {
        tags.Native<TWMATag>().HeaderAtStart = StartsWithAsfHeader(head);
    }
    bool RecognisedStream(const TTags& tags) const override {
        const TWMATag& wma = tags.Native<TWMATag>();
        // A file whose head carried the header GUID counts even if loading failed.
        return wma.Loaded || wma.HeaderAtStart;
    }
    // ASF attributes are read from files only.
    void LoadFromStream(TTags&, TStream&, bool) const override {}
    void Merge(TTags& tags) const override { LoadWMATags(tags); }
    int Save(TTags& tags, const std::string& fileName, TStream* stream, bool) const override {
        // Saving into a stream is refused; only files are rewritten.
        if (stream != nullptr) return wmaresult::kUnexpected;
        return SaveWMATag(tags, fileName);
    }
    int RemoveFromFile(const std::string& fileName) const override {
        // With no tag at hand, the default settings decide whether the file time is kept.
        return WMARemoveFromFile(fileName, TWMATag::Defaults().PreserveFileDateTime);
    }
    void DeepDelete(TTags& tags, const TTag& item) const override {
        DeleteWMAAttributesOf(tags.Native<TWMATag>(), item);
    }
    int64_t Size(const TTags& tags) const override { return tags.Native<TWMATag>().CalculateTagSize(); }
    void Assign(TTags& destination, const TTags& source) const override {
        destination.Native<TWMATag>().Assign(source.Native<TWMATag>());
    }

    std::optional<double> Attribute(const TTags& tags, TAudioAttribute attribute) const override {
        const TWMATag& wma = tags.Native<TWMATag>();
        if (!wma.Loaded) return std::nullopt;
        switch (attribute) {
        case TAudioAttribute::Channels: return NonZero(wma.Channels);
        case TAudioAttribute::SamplesPerSec: return NonZero(wma.SamplesPerSec);
        case TAudioAttribute::BitsPerSample: return NonZero(wma.BitsPerSample);
        case TAudioAttribute::SampleCount: return NonZero(static_cast<double>(wma.NumberOfFrames()));
        case TAudioAttribute::BitRate: return NonZero(wma.BitRate());
        case TAudioAttribute::PlayTime: return NonZero(static_cast<double>(wma.Duration()) / 1000);
        }
        return std::nullopt;
    }
};

}  // namespace

const TFormatBinding& WMABinding() {
    // Built once on first call and shared by every caller.
    static const TWMABinding binding;
    return binding;
}

}  // namespace velmora
