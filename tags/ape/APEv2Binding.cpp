#include "tags/ape/APEv2Binding.h"

#include <algorithm>
#include <functional>

#include "tags/ape/APEv2Mapping.h"
#include "tags/ape/APEv2Tag.h"
#include "tags/ape/attributes/StreamHeaders.h"
#include "tags/core/BufferedStream.h"
#include "tags/core/FileUtil.h"
#include "tags/core/Tags.h"

namespace velmora {

namespace {

bool WantsStreamHeader(const TTags& tags) {
    return tags.ParseWavPackAudioAttributes || tags.ParseMusePackAudioAttributes || tags.ParseMonkeyAudioAttributes;
}

// The audio header of a WavPack, Musepack or Monkey's Audio stream, read
// while the tags around it are known.
void ReadHeader(TTags& tags, TStream& stream, const std::string& extension) {
    TTagSpans spans;
    spans.Leading = ID3v2SizeAtStart(stream);
    spans.Trailing = tags.Native<TAPEv2Tag>().TrailingTagsSize();
    tags.SourceAudioAttributes.StreamHeader = ReadStreamHeader(tags, stream, extension, spans);
}

class TAPEv2Binding final : public TFormatBinding {
public:
    TTagType Type() const override { return ttAPEv2; }
    const TResultTable& Results() const override { return kAPEv2Results; }
    std::unique_ptr<TNativeTag> CreateNative() const override { return std::make_unique<TAPEv2Tag>(); }

    bool Loaded(const TTags& tags) const override { return tags.Native<TAPEv2Tag>().Loaded; }
    void Clear(TTags& tags) const override { tags.Native<TAPEv2Tag>().Clear(); }

    void LoadFromFile(TTags& tags, const std::string& fileName) const override {
        tags.Native<TAPEv2Tag>().LoadFromFile(fileName, HeaderReader(tags, fileName));
    }
    void LoadFromOpenedFile(TTags& tags, const std::string& fileName, TStream& file) const override {
        tags.Native<TAPEv2Tag>().LoadFromFile(fileName, file, HeaderReader(tags, fileName));
    }
    void LoadFromStream(TTags& tags, TStream& stream, bool) const override {
        tags.Native<TAPEv2Tag>().LoadFromStream(stream);
        if (WantsStreamHeader(tags)) ReadHeader(tags, stream, std::string());
    }

    void Merge(TTags& tags) const override { LoadAPEv2Tags(tags); }
    // A WavPack, Musepack or Monkey's Audio header read while loading.
    bool RecognisedStream(const TTags& tags) const override {
        return tags.SourceAudioAttributes.StreamHeader != nullptr;
    }
    int Save(TTags& tags, const std::string& fileName, TStream* stream, bool) const override {
        // A tag goes only into a file whose audio is positively recognised,
        // even when the file already has one.
        if (stream == nullptr && FileExists(fileName) && GetAudioFormat(fileName) == afUnknown)
            return apev2result::kUnknownFormat;
        return SaveAPEv2Tag(tags, fileName, stream);
    }
    int RemoveFromFile(const std::string& fileName) const override {
        return APEv2RemoveFromFile(fileName, TAPEv2Tag::Defaults().PreserveFileDateTime);
    }
    void DeepDelete(TTags& tags, const TTag& item) const override { DeleteAPEv2Values(tags, item); }
    // Items and footer, as the footer counts them.
    int64_t Size(const TTags& tags) const override { return tags.Native<TAPEv2Tag>().Size; }
    void Assign(TTags& destination, const TTags& source) const override {
        destination.Native<TAPEv2Tag>().Assign(source.Native<TAPEv2Tag>());
    }

private:
    // What reads the audio header from the file the tag was loaded from, when
    // the container asks for the header of a file of that extension.
    static std::function<void(TStream&)> HeaderReader(TTags& tags, const std::string& fileName) {
        std::string extension = ExtractFileExt(fileName);
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (!WantsStreamHeader(tags) || (extension != ".WV" && extension != ".MPC" && extension != ".APE"))
            return nullptr;
        return [&tags, extension](TStream& file) {
            file.SetPosition(0);
            TBufferedStream buffered(file);
            ReadHeader(tags, buffered, extension);
        };
    }
};

}  // namespace

const TFormatBinding& APEv2Binding() {
    static const TAPEv2Binding binding;
    return binding;
}

}  // namespace velmora
