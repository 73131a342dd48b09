/*
 * Adapts the FLAC tag to the format binding interface. Each call takes the TFlacTag held in the
 * container and forwards to the tag's own method or to the shared FLAC and comment mapping
 * functions. Merge loads the native items into the container, Save writes them back, and
 * DeepDelete removes the comment items behind a container item while updating the tag's merged
 * state. One binding object serves every container.
 */
#include "tags/vorbis/flac/FlacBinding.h"

#include "tags/core/Tags.h"
#include "tags/vorbis/comment/CommentMapping.h"
#include "tags/vorbis/flac/FlacMapping.h"
#include "tags/vorbis/flac/FlacTag.h"

namespace velmora {

namespace {

class TFlacBinding final : public TFormatBinding {
public:
    TTagType Type() const override { return ttFlac; }
    const TResultTable& Results() const override { return kFlacResults; }
    std::unique_ptr<TNativeTag> CreateNative() const override { return std::make_unique<TFlacTag>(); }

    bool Loaded(const TTags& tags) const override { return tags.Native<TFlacTag>().Loaded; }
    void Clear(TTags& tags) const override { tags.Native<TFlacTag>().Clear(); }
    void LoadFromFile(TTags& tags, const std::string& fileName) const override {
        tags.Native<TFlacTag>().LoadFromFile(fileName, true);
    }
    void LoadFromOpenedFile(TTags& tags, const std::string& fileName, TStream& file) const override {
        tags.Native<TFlacTag>().LoadFromFile(fileName, file, true);
    }
    void LoadFromStream(TTags& tags, TStream& stream, bool buffered) const override {
        tags.Native<TFlacTag>().LoadFromStream(stream, buffered);
    }
    void Merge(TTags& tags) const override { LoadFlacTags(tags); }
    // Native or Ogg FLAC; and any stream of Ogg pages, which the Ogg reader
    // takes, is no MPEG audio either.
    bool RecognisedStream(const TTags& tags) const override {
        const TFlacTag& tag = tags.Native<TFlacTag>();
        return tag.StreamType != fstUnknown || tag.StreamStart == TStreamStart::OggPage;
    }
    int Save(TTags& tags, const std::string& fileName, TStream* stream, bool buffered) const override {
        return SaveFlacTag(tags, fileName, buffered, stream);
    }
    int RemoveFromFile(const std::string& fileName) const override {
        // Removal works on the file alone, so the padding and file-date behaviour come from
        // TFlacTag's defaults, not from any loaded tag.
        return FlacRemoveFromFile(fileName, TFlacTag::Defaults().PaddingSizeToWrite,
                                  TFlacTag::Defaults().PreserveFileDateTime);
    }
    void DeepDelete(TTags& tags, const TTag& item) const override {
        TFlacTag& tag = tags.Native<TFlacTag>();
        // The FLAC tag is passed as the comment list itself, together with its own merged state,
        // so that other values carried by a deleted item are written again on save.
        DeleteCommentItemsOf(tag, item, tag.Merged);
    }
    int64_t Size(const TTags& tags) const override { return tags.Native<TFlacTag>().CalculateTagSize(true); }
    void Assign(TTags& destination, const TTags& source) const override {
        destination.Native<TFlacTag>().Assign(source.Native<TFlacTag>());
    }

    std::optional<double> Attribute(const TTags& tags, TAudioAttribute attribute) const override {
        const TFlacTag& tag = tags.Native<TFlacTag>();
        // An invalid stream yields no attribute at all.
        if (!tag.Valid()) return std::nullopt;
        double value = 0;
        switch (attribute) {
        case TAudioAttribute::Channels: value = tag.Channels(); break;
        case TAudioAttribute::SamplesPerSec: value = tag.SampleRate(); break;
        case TAudioAttribute::BitsPerSample: value = tag.BitsPerSample(); break;
        case TAudioAttribute::SampleCount: value = static_cast<double>(tag.SampleCount()); break;
        case TAudioAttribute::BitRate: value = tag.Bitrate(); break;
        case TAudioAttribute::PlayTime: value = tag.Playtime(); break;
        }
        // Zero counts as unknown: a zero value, or an attribute the switch does not list, gives
        // nullopt.
        if (value == 0) return std::nullopt;
        return value;
    }
};

}  // namespace

const TFormatBinding& FlacBinding() {
    // A function-local static, built once on the first call with thread-safe initialisation.
    static const TFlacBinding binding;
    return binding;
}

}  // namespace velmora
