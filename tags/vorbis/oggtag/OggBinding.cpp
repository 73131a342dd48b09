/*
 * Plugs Ogg Vorbis, Opus and Theora into the generic format binding under ttOpusVorbis. Each
 * operation goes to the TOpusTag native held in TTags, while merging, saving and removal go to
 * free functions. A file load is skipped when the FLAC native, already run on the same file, found
 * that the file begins with something other than an Ogg page. RecogniseStream works apart from any
 * loaded tag and reads only the streams' first pages.
 */
#include "tags/vorbis/oggtag/OggBinding.h"

#include "tags/core/Tags.h"
#include "tags/core/TagsDefaults.h"
#include "tags/vorbis/comment/CommentMapping.h"
#include "tags/vorbis/flac/FlacTag.h"
#include "tags/vorbis/oggtag/OggMapping.h"
#include "tags/vorbis/oggtag/OpusTag.h"

namespace velmora {

namespace {

class TOggBinding final : public TFormatBinding {
public:
    TTagType Type() const override { return ttOpusVorbis; }
    const TResultTable& Results() const override { return kOggResults; }
    std::unique_ptr<TNativeTag> CreateNative() const override {
        auto tag = std::make_unique<TOpusTag>();
        // Whether play time is computed is taken from the global defaults when the native is
        // created, not at each load.
        tag->ParsePlayTime = TagsDefaults().OggCalculatePlayTime;
        return tag;
    }

    bool Loaded(const TTags& tags) const override { return tags.Native<TOpusTag>().Loaded; }
    void Clear(TTags& tags) const override { tags.Native<TOpusTag>().Clear(); }
    void LoadFromFile(TTags& tags, const std::string& fileName) const override {
        if (!StartsWithOggPage(tags, fileName)) return;
        tags.Native<TOpusTag>().LoadFromFile(fileName);
    }
    void LoadFromOpenedFile(TTags& tags, const std::string& fileName, TStream& file) const override {
        if (!StartsWithOggPage(tags, fileName)) return;
        tags.Native<TOpusTag>().LoadFromFile(fileName, file);
    }
    // The trailing flag is ignored, and stream loads make no FLAC start check.
    void LoadFromStream(TTags& tags, TStream& stream, bool) const override {
        tags.Native<TOpusTag>().LoadFromStream(stream);
    }
    void Merge(TTags& tags) const override { LoadOggVorbisAndOpusTags(tags); }
    bool RecognisedStream(const TTags& tags) const override {
        // A stream counts as recognised only when the loaded info holds a known audio format.
        return tags.Native<TOpusTag>().Info.AudioFormat != ofUnknown;
    }
    int Save(TTags& tags, const std::string& fileName, TStream* stream, bool) const override {
        return SaveOggVorbisAndOpusTag(tags, fileName, stream);
    }
    int RemoveFromFile(const std::string& fileName) const override {
        // Removal takes the padding to leave and whether to keep the file's date from the TOpusTag
        // defaults.
        return OggRemoveFromFile(fileName, TOpusTag::Defaults().PaddingSizeToWrite,
                                 TOpusTag::Defaults().PreserveFileDateTime);
    }
    void DeepDelete(TTags& tags, const TTag& item) const override {
        TOpusTag& tag = tags.Native<TOpusTag>();
        DeleteCommentItemsOf(tag, item, tag.Merged);
    }
    // Reports the comment packet's size as recorded in the loaded info.
    int64_t Size(const TTags& tags) const override { return tags.Native<TOpusTag>().Info.CommentPacketSize; }
    void Assign(TTags& destination, const TTags& source) const override {
        destination.Native<TOpusTag>().Assign(source.Native<TOpusTag>());
    }

    // A Vorbis, Opus or Theora stream's attributes answer even when 0
    // (bits per sample, which these codecs do not have).
    std::optional<double> Attribute(const TTags& tags, TAudioAttribute attribute) const override {
        const TOpusTag& tag = tags.Native<TOpusTag>();
        if (tag.Info.AudioFormat == ofUnknown) return std::nullopt;
        switch (attribute) {
        case TAudioAttribute::Channels: return tag.Channels();
        case TAudioAttribute::SamplesPerSec: return tag.SampleRate();
        case TAudioAttribute::BitsPerSample: return 0;
        case TAudioAttribute::SampleCount: return static_cast<double>(tag.Info.SampleCount);
        case TAudioAttribute::BitRate: return tag.Info.BitRate;
        case TAudioAttribute::PlayTime: return tag.Info.PlayTime;
        }
        // Reached only for an attribute value outside the listed cases.
        return std::nullopt;
    }

    TAudioFormat RecogniseStream(TStream& stream, int64_t start) const override {
        try {
            // Small 512-byte reads, since only the streams' first pages are read here.
            TOggPageReader reader(stream, start, 512);
            const std::vector<TOggStreamStart> starts = ReadStreamStarts(reader);
            const TOggStreamChoice choice = ChooseOggStreams(starts);
            // When no stream is chosen for tagging, the format is unknown.
            if (!choice.Tag) return afUnknown;
            switch (OggFormatOfPacket(starts[*choice.Tag].FirstPacket)) {
            case ofVorbis: return afVorbis;
            case ofOpus: return afOpus;
            case ofTheora: return afTheora;
            default: return afUnknown;
            }
        } catch (const std::exception&) {
            return afUnknown;
        }
    }

private:
    // The FLAC reader, which comes first, has seen how the file begins: one
    // that begins with something else than an Ogg page need not be read.
    static bool StartsWithOggPage(const TTags& tags, const std::string& fileName) {
        const TFlacTag& flac = tags.Native<TFlacTag>();
        // The FLAC state counts only when it belongs to this same file; in every other case the
        // file is read.
        return !(flac.FileName == fileName && flac.StreamStart == TStreamStart::Other);
    }
};

}  // namespace

const TFormatBinding& OggBinding() {
    // One shared instance, built on the first call.
    static const TOggBinding binding;
    return binding;
}

}  // namespace velmora
