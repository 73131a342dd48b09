/*
 * Adapts the MP4 tag to the container's per-format interface. Each override reaches the TMP4Tag
 * held in the TTags through Native and forwards to that tag or to the MP4 functions for merging,
 * saving, removing and deleting items. Loading always sets ParseCoverArts before the tag reads, so
 * the loaded tag keeps its pictures. Audio attributes come from the tag's media values and are
 * given only for a valid file and a nonzero value. MP4Binding hands out one shared instance.
 */
#include "tags/mp4/MP4Binding.h"

#include "tags/core/Tags.h"
#include "tags/mp4/MP4Mapping.h"
#include "tags/mp4/MP4Tag.h"

namespace velmora {

namespace {

class TMP4Binding final : public TFormatBinding {
public:
    TTagType Type() const override { return ttMP4; }
    const TResultTable& Results() const override { return kMP4Results; }
    std::unique_ptr<TNativeTag> CreateNative() const override { return std::make_unique<TMP4Tag>(); }

    bool Loaded(const TTags& tags) const override { return tags.Native<TMP4Tag>().Loaded(); }
    void Clear(TTags& tags) const override { tags.Native<TMP4Tag>().Clear(); }

    // Picture data is always read, whatever the container's ParseCoverArts
    // says (that decides whether pictures become container pictures): a tag
    // saved back can only keep the pictures it holds.
    void LoadFromFile(TTags& tags, const std::string& fileName) const override {
        TMP4Tag& tag = tags.Native<TMP4Tag>();
        // Set before each load, because the tag's own setting would otherwise decide whether
        // picture bytes are kept.
        tag.ParseCoverArts = true;
        tag.LoadFromFile(fileName);
    }
    void LoadFromOpenedFile(TTags& tags, const std::string& fileName, TStream& file) const override {
        TMP4Tag& tag = tags.Native<TMP4Tag>();
        tag.ParseCoverArts = true;
        tag.LoadFromFile(fileName, file);
    }
    void LoadFromStream(TTags& tags, TStream& stream, bool buffered) const override {
        TMP4Tag& tag = tags.Native<TMP4Tag>();
        tag.ParseCoverArts = true;
        tag.LoadFromStream(stream, buffered);
    }
    void Merge(TTags& tags) const override { LoadMP4Tags(tags); }
    // Recognition rests on Valid alone, so an MP4 file with no tag is still recognised.
    bool RecognisedStream(const TTags& tags) const override { return tags.Native<TMP4Tag>().Valid(); }
    int Save(TTags& tags, const std::string& fileName, TStream* stream, bool buffered) const override {
        return SaveMP4Tag(tags, fileName, buffered, stream);
    }
    // Gapless playback information and the encoder tool describe the audio, not the tag.
    int RemoveFromFile(const std::string& fileName) const override {
        return MP4RemoveFromFile(fileName, false, true, TMP4Tag::Defaults().PreserveFileDateTime, 0, true);
    }
    void DeepDelete(TTags& tags, const TTag& item) const override { DeleteMP4ItemsOf(tags.Native<TMP4Tag>(), item); }
    // The size reported is the one held for the "ilst" atom, not the size of the whole file.
    int64_t Size(const TTags& tags) const override { return tags.Native<TMP4Tag>().Atomilst().Size; }
    void Assign(TTags& destination, const TTags& source) const override {
        destination.Native<TMP4Tag>().Assign(source.Native<TMP4Tag>());
    }

    // The media atoms are read whenever the file is an MP4 file, with or without a tag.
    std::optional<double> Attribute(const TTags& tags, TAudioAttribute attribute) const override {
        const TMP4Tag& tag = tags.Native<TMP4Tag>();
        // An invalid tag answers nothing for any attribute, not zeros.
        if (!tag.Valid()) return std::nullopt;
        double value = 0;
        switch (attribute) {
        case TAudioAttribute::Channels: value = tag.AudioChannelCount(); break;
        case TAudioAttribute::SamplesPerSec: value = tag.AudioSampleRate(); break;
        case TAudioAttribute::BitsPerSample: value = tag.AudioResolution(); break;
        // The bit rate is given only when an "mdat" atom of nonzero size was found; otherwise the
        // value stays 0 and is dropped below.
        case TAudioAttribute::BitRate: value = tag.mdatAtomSize() > 0 ? tag.BitRate() : 0; break;
        case TAudioAttribute::PlayTime: value = tag.Playtime(); break;
        // No sample count is computed, so this attribute always ends as nullopt.
        case TAudioAttribute::SampleCount: break;
        }
        // Zero means unknown: a file whose sample rate reads as 0 reports nullopt, not 0.
        return value != 0 ? std::optional<double>(value) : std::nullopt;
    }
};

}  // namespace

const TFormatBinding& MP4Binding() {
    // A function-local static, built on the first call and then returned to every caller for the
    // rest of the program.
    static const TMP4Binding binding;
    return binding;
}

}  // namespace velmora
