// ID3v1 fields to and from the container's universal items.
#include "tags/core/Tags.h"

namespace velmora {

namespace {

// The low byte of a whole decimal number; 0 for anything else.
uint8_t TrackByte(const std::u16string& text) {
    int64_t number = ParseDecimal(text);
    return number < 0 ? 0 : static_cast<uint8_t>(number & 0xFF);
}

}  // namespace

void TTags::LoadID3v1Tags() {
    auto replace = [this](std::initializer_list<const char16_t*> names, const std::u16string& value) {
        for (const char16_t* name : names)
            for (int i = Count() - 1; i >= 0; --i)
                if (SameText(Tags[static_cast<size_t>(i)]->Name, name)) Remove(i);
        Add(*names.begin())->Value = value;
    };
    const TID3v1Tag& tag = ID3v1Tag;
    if (!tag.Title.empty()) replace({u"TITLE"}, tag.Title);
    if (!tag.Artist.empty()) replace({u"ARTIST"}, tag.Artist);
    if (!tag.Album.empty()) replace({u"ALBUM"}, tag.Album);
    if (!tag.Year.empty()) replace({u"YEAR"}, tag.Year);
    if (!tag.Comment.empty()) replace({u"COMMENT"}, tag.Comment);
    if (tag.Track != 0) replace({u"TRACKNUMBER", u"TRACK"}, Ascii(std::to_string(tag.Track)));
    if (!tag.Genre.empty()) replace({u"GENRE"}, tag.Genre);
    Loaded = true;
}

void TTags::PrepareID3v1Tag() {
    TID3v1Tag& tag = ID3v1Tag;
    tag.Revision1 = true;
    tag.Title = GetText(u"TITLE");
    tag.Artist = GetText(u"ARTIST");
    tag.Album = GetText(u"ALBUM");
    tag.Year = GetText(u"YEAR");
    if (tag.Year.empty()) tag.Year = GetText(u"RELEASEDATE");
    if (tag.Year.empty()) tag.Year = GetText(u"RECORDINGDATE");
    tag.Comment = GetText(u"COMMENT");
    tag.Track = TrackByte(GetText(u"TRACKNUMBER"));
    if (tag.Track == 0) tag.Track = TrackByte(GetText(u"TRACK"));
    tag.Genre = GetText(u"GENRE");
}

int TTags::SaveID3v1Tag(const std::string& fileName, TStream* stream) {
    PrepareID3v1Tag();
    // Lyrics3 is written exactly when the file had a block on load.
    const bool writeLyrics = !ID3v1Tag.LyricsFrames.empty();
    if (stream == nullptr) return ID3v1Tag.SaveToFile(fileName, writeLyrics);
    stream->SetPosition(0);
    return ID3v1Tag.SaveToStream(*stream, writeLyrics);
}

}  // namespace velmora
