#include "tags/id3v2/ID3v2Binding.h"

#include "tags/core/MPEGFrame.h"
#include "tags/core/Tags.h"
#include "tags/id3v2/ID3v2Hosts.h"
#include "tags/id3v2/ID3v2Mapping.h"

namespace velmora {

namespace {

class TID3v2Binding final : public TFormatBinding {
public:
    TTagType Type() const override { return ttID3v2; }
    const TResultTable& Results() const override { return kID3v2Results; }
    std::unique_ptr<TNativeTag> CreateNative() const override { return std::make_unique<TID3v2Tag>(); }

    bool Loaded(const TTags& tags) const override { return tags.Native<TID3v2Tag>().Loaded; }
    void Clear(TTags& tags) const override { tags.Native<TID3v2Tag>().Clear(); }

    void LoadFromFile(TTags& tags, const std::string& fileName) const override {
        Finish(Prepared(tags).LoadFromFile(fileName, true), tags);
    }
    void LoadFromOpenedFile(TTags& tags, const std::string& fileName, TStream& file) const override {
        const bool lookForMPEG = !StreamRecognisedByAnotherFormat(tags, ttID3v2);
        Finish(Prepared(tags).LoadFromFile(fileName, file, true, lookForMPEG), tags);
    }
    void LoadFromStream(TTags& tags, TStream& stream, bool buffered) const override {
        Finish(tags.Native<TID3v2Tag>().LoadFromStream(stream, buffered), tags);
    }
    void Merge(TTags& tags) const override { LoadID3v2Tags(tags); }
    int Save(TTags& tags, const std::string& fileName, TStream* stream, bool buffered) const override {
        return SaveID3v2Tag(tags, fileName, buffered, stream);
    }
    int RemoveFromFile(const std::string& fileName) const override {
        return ID3v2RemoveFromFile(fileName, TID3v2Tag::Defaults().PreserveFileDateTime);
    }
    void DeepDelete(TTags& tags, const TTag& item) const override { DeleteID3v2FramesOf(tags.Native<TID3v2Tag>(), item); }
    int64_t Size(const TTags& tags) const override { return tags.Native<TID3v2Tag>().TotalSize(); }
    void Assign(TTags& destination, const TTags& source) const override {
        destination.Native<TID3v2Tag>().Assign(source.Native<TID3v2Tag>());
    }

    // Frames that describe the audio as it was encoded, which a file whose
    // tag is written anew must not keep.
    void BeforeNaturalSave(TTags& tags) const override {
        for (const char* id : {"SEFC", "SESC", "TLEN"}) tags.Native<TID3v2Tag>().DeleteFrame(TFrameID(id));
    }

    // A leading tag whose size cannot be believed is not skipped by the
    // container's scan; the loader knows where it ends and MPEG audio starts.
    TAudioFormat RecogniseStream(TStream& stream, int64_t start) const override {
        const int64_t tags = id3v2host::ReadLeadingTags(stream, start).Length;
        return tags > 0 && StartsMPEGAudio(stream, start + tags) ? afMPEG : afUnknown;
    }

    std::optional<double> Attribute(const TTags& tags, TAudioAttribute attribute) const override {
        return tags.Native<TID3v2Tag>().StreamAttributes().Attribute(attribute);
    }
    // An MPEG stream's play time is asked before WMA's; a container's after it.
    bool PlayTimeComesLate(const TTags& tags) const override {
        return tags.Native<TID3v2Tag>().SourceFileType() != sftMPEG;
    }

private:
    // The tag with the container's options for loading a file. Picture data
    // is always read, whatever the container's ParseCoverArts says (that
    // decides whether pictures become container pictures): a tag saved back
    // can only keep the pictures it holds.
    static TID3v2Tag& Prepared(TTags& tags) {
        TID3v2Tag& tag = tags.Native<TID3v2Tag>();
        tag.ParseAudioAttributes = tags.ParseAudioAttributes;
        tag.ParseCoverArts = true;
        return tag;
    }
    // Frames are handed to the mapping without unsynchronisation; compressed
    // frames inflate only when the mapping reads their value.
    static void Finish(int result, TTags& tags) {
        if (result == id3v2result::kUnexpected) return;
        tags.Native<TID3v2Tag>().RemoveUnsynchronisationOnAllFrames();
    }
};

}  // namespace

const TFormatBinding& ID3v2Binding() {
    static const TID3v2Binding binding;
    return binding;
}

}  // namespace velmora
