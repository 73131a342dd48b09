/*
 * Connects the container to the WAV format: each override forwards to the TWAVTag in the
 * container's native slot or to the WAV save, remove and mapping functions, and one binding object
 * is shared by every caller.
 */
#include "tags/wav/WAVBinding.h"

#include "tags/core/Tags.h"
#include "tags/wav/WAVMapping.h"
#include "tags/wav/WAVTag.h"

namespace velmora {

namespace {

// An attribute of 0 is reported as absent instead of as zero.
std::optional<double> NonZero(double value) {
    if (value == 0) return std::nullopt;
    return value;
}

class TWAVBinding final : public TFormatBinding {
public:
    TTagType Type() const override { return ttWAV; }
    const TResultTable& Results() const override { return kID3v2Results; }
    std::unique_ptr<TNativeTag> CreateNative() const override { return std::make_unique<TWAVTag>(); }

    bool Loaded(const TTags& tags) const override { return tags.Native<TWAVTag>().Loaded; }
    void Clear(TTags& tags) const override { tags.Native<TWAVTag>().Clear(); }
    void LoadFromFile(TTags& tags, const std::string& fileName) const override {
        tags.Native<TWAVTag>().LoadFromFile(fileName);
    }
    void LoadFromOpenedFile(TTags& tags, const std::string& fileName, TStream& file) const override {
        tags.Native<TWAVTag>().LoadFromFile(fileName, file);
    }
    // The flag is ignored, so the stream is read the same way in every case.
    void LoadFromStream(TTags& tags, TStream& stream, bool) const override {
        tags.Native<TWAVTag>().LoadFromStream(stream);
    }
    void Merge(TTags& tags) const override { LoadWAVTags(tags); }
    // The trailing flag is ignored here too.
    int Save(TTags& tags, const std::string& fileName, TStream* stream, bool) const override {
        return SaveWAVTag(tags, fileName, stream);
    }
    int RemoveFromFile(const std::string& fileName) const override {
        // Removal takes the date-preserving choice from the WAV defaults, not from any given tag.
        return WAVRemoveFromFile(fileName, TWAVTag::Defaults().PreserveFileDateTime);
    }
    void DeepDelete(TTags& tags, const TTag& item) const override { DeleteWAVFieldsOf(tags.Native<TWAVTag>(), item); }
    int64_t Size(const TTags& tags) const override { return tags.Native<TWAVTag>().CalculateTagSize(); }
    void Assign(TTags& destination, const TTags& source) const override {
        destination.Native<TWAVTag>().Assign(source.Native<TWAVTag>());
    }
    bool LoadFieldLines(TTags& tags, const TStringList& lines) const override {
        LoadWAVInfoLines(tags.Native<TWAVTag>(), lines);
        // Always reports success, whatever the lines held.
        return true;
    }

    // INFO, bext and cart are text; the merge that wants pictures only skips them.
    bool MergesTextOnly() const override { return true; }

    std::optional<double> Attribute(const TTags& tags, TAudioAttribute attribute) const override {
        const TWAVTag& wav = tags.Native<TWAVTag>();
        // A tag that is not loaded has no attributes at all.
        if (!wav.Loaded) return std::nullopt;
        switch (attribute) {
        case TAudioAttribute::Channels: return NonZero(wav.Attributes.Channels);
        case TAudioAttribute::SamplesPerSec: return NonZero(wav.Attributes.SamplesPerSec);
        case TAudioAttribute::BitsPerSample: return NonZero(wav.Attributes.BitsPerSample);
        case TAudioAttribute::SampleCount: return NonZero(static_cast<double>(wav.SampleCount));
        case TAudioAttribute::BitRate: return NonZero(wav.BitRate);
        case TAudioAttribute::PlayTime: return NonZero(wav.PlayTime);
        }
        // Reached only for an attribute outside the enumeration.
        return std::nullopt;
    }
};

}  // namespace

const TFormatBinding& WAVBinding() {
    // Built once on the first call; every later call returns the same object.
    static const TWAVBinding binding;
    return binding;
}

}  // namespace velmora
