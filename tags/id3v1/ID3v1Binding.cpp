/*
 * Adapts the ID3v1 tag object to the container's TFormatBinding interface. Every override finds
 * the TID3v1Tag held by the TTags with Native<TID3v1Tag>() and forwards to it or to the ID3v1
 * mapping steps. Loads fill the native tag, and Merge then copies its fields into universal items.
 * Save fills the trailer back from those items before writing. One stateless binding instance
 * serves all containers.
 */
#include "tags/id3v1/ID3v1Binding.h"

#include "tags/core/Tags.h"
#include "tags/id3v1/ID3v1Mapping.h"
#include "tags/id3v1/ID3v1Tag.h"

namespace velmora {

namespace {

class TID3v1Binding final : public TFormatBinding {
public:
    TTagType Type() const override { return ttID3v1; }
    const TResultTable& Results() const override { return kID3v1Results; }
    std::unique_ptr<TNativeTag> CreateNative() const override { return std::make_unique<TID3v1Tag>(); }

    bool Loaded(const TTags& tags) const override { return tags.Native<TID3v1Tag>().Loaded; }
    void Clear(TTags& tags) const override { tags.Native<TID3v1Tag>().Clear(); }
    void LoadFromFile(TTags& tags, const std::string& fileName) const override {
        tags.Native<TID3v1Tag>().LoadFromFile(fileName);
    }
    void LoadFromOpenedFile(TTags& tags, const std::string& fileName, TStream& file) const override {
        tags.Native<TID3v1Tag>().LoadFromFile(fileName, file);
    }
    void LoadFromStream(TTags& tags, TStream& stream, bool) const override { tags.Native<TID3v1Tag>().LoadFromStream(stream); }
    void Merge(TTags& tags) const override { LoadID3v1Tags(tags); }
    // The trailing flag is ignored; a null stream makes the save go to the named file.
    int Save(TTags& tags, const std::string& fileName, TStream* stream, bool) const override {
        return SaveID3v1Tag(tags, fileName, stream);
    }
    int RemoveFromFile(const std::string& fileName) const override {
        // No tag object is at hand here, so the date option comes from the shared defaults rather
        // than from any tag's own PreserveFileDateTime.
        return ID3v1RemoveFromFile(fileName, TID3v1Tag::Defaults().PreserveFileDateTime);
    }

    // Names are matched ignoring case; both track names clear the one Track byte, and any other
    // name, Lyrics3 fields included, leaves the tag as it is.
    void DeepDelete(TTags& tags, const TTag& item) const override {
        TID3v1Tag& tag = tags.Native<TID3v1Tag>();
        const std::u16string& name = item.Name;
        if (SameText(name, u"TITLE")) tag.Title.clear();
        else if (SameText(name, u"ARTIST")) tag.Artist.clear();
        else if (SameText(name, u"ALBUM")) tag.Album.clear();
        else if (SameText(name, u"YEAR")) tag.Year.clear();
        else if (SameText(name, u"COMMENT")) tag.Comment.clear();
        else if (SameText(name, u"GENRE")) tag.Genre.clear();
        else if (SameText(name, u"TRACKNUMBER") || SameText(name, u"TRACK")) tag.Track = 0;
    }

    // The trailer and the Lyrics3 block in front of it: both are this tag's bytes.
    int64_t Size(const TTags& tags) const override { return 128 + tags.Native<TID3v1Tag>().LyricsSize(); }

    void Assign(TTags& destination, const TTags& source) const override {
        destination.Native<TID3v1Tag>().Assign(source.Native<TID3v1Tag>());
    }

    // ID3v1 carries no pictures, and its save never counts as the file's tag being written.
    bool MergesTextOnly() const override { return true; }
    bool MarksSaved() const override { return false; }
};

}  // namespace

// Built once, on the first call, and shared by every caller.
const TFormatBinding& ID3v1Binding() {
    static const TID3v1Binding binding;
    return binding;
}

}  // namespace velmora
