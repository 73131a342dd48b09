// ID3v1 fields to and from the container's universal items.
#include "tags/id3v1/ID3v1Mapping.h"

#include "tags/core/Tags.h"
#include "tags/id3v1/ID3v1Tag.h"

namespace velmora {

namespace {

// The low byte of a whole decimal number; 0 for anything else.
uint8_t TrackByte(const std::u16string& text) {
    int64_t number = ParseDecimal(text);
    return number < 0 ? 0 : static_cast<uint8_t>(number & 0xFF);
}

// The first value of the first item of that name: a field of the trailer
// holds one, where other formats may hold several (loaded as lines).
std::u16string FirstValue(const TTags& tags, const char16_t* name) {
    const std::u16string text = tags.GetText(name);
    return text.substr(0, text.find_first_of(u"\r\n"));
}

}  // namespace

void LoadID3v1Tags(TTags& tags) {
    auto replace = [&tags](std::initializer_list<const char16_t*> names, const std::u16string& value) {
        for (const char16_t* name : names)
            for (int i = tags.Count() - 1; i >= 0; --i)
                if (SameText(tags.Tags[static_cast<size_t>(i)]->Name, name)) tags.Remove(i);
        tags.Add(*names.begin())->Value = value;
    };
    const TID3v1Tag& tag = tags.Native<TID3v1Tag>();
    if (!tag.Title.empty()) replace({u"TITLE"}, tag.Title);
    if (!tag.Artist.empty()) replace({u"ARTIST"}, tag.Artist);
    if (!tag.Album.empty()) replace({u"ALBUM"}, tag.Album);
    if (!tag.Year.empty()) replace({u"YEAR"}, tag.Year);
    if (!tag.Comment.empty()) replace({u"COMMENT"}, tag.Comment);
    if (tag.Track != 0) replace({u"TRACKNUMBER", u"TRACK"}, Ascii(std::to_string(tag.Track)));
    if (!tag.Genre.empty()) replace({u"GENRE"}, tag.Genre);
    tags.Loaded = true;
}

void PrepareID3v1Tag(TTags& tags) {
    TID3v1Tag& tag = tags.Native<TID3v1Tag>();
    tag.Revision1 = true;
    tag.Title = FirstValue(tags, u"TITLE");
    tag.Artist = FirstValue(tags, u"ARTIST");
    tag.Album = FirstValue(tags, u"ALBUM");
    tag.Year = FirstValue(tags, u"YEAR");
    if (tag.Year.empty()) tag.Year = FirstValue(tags, u"RELEASEDATE");
    if (tag.Year.empty()) tag.Year = FirstValue(tags, u"RECORDINGDATE");
    tag.Comment = FirstValue(tags, u"COMMENT");
    tag.Track = TrackByte(FirstValue(tags, u"TRACKNUMBER"));
    if (tag.Track == 0) tag.Track = TrackByte(FirstValue(tags, u"TRACK"));
    tag.Genre = FirstValue(tags, u"GENRE");
}

int SaveID3v1Tag(TTags& tags, const std::string& fileName, TStream* stream) {
    PrepareID3v1Tag(tags);
    TID3v1Tag& tag = tags.Native<TID3v1Tag>();
    // Lyrics3 is written exactly when the file had a block on load.
    const bool writeLyrics = !tag.LyricsFrames.empty();
    if (stream == nullptr) return tag.SaveToFile(fileName, writeLyrics);
    stream->SetPosition(0);
    return tag.SaveToStream(*stream, writeLyrics);
}

}  // namespace velmora
