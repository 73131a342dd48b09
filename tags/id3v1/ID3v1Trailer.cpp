// The 128 bytes of the ID3v1 trailer, to and from the tag's fields.
#include <algorithm>
#include <cstring>

#include "tags/core/Text.h"
#include "tags/id3v1/ID3v1Tag.h"

namespace velmora {

namespace {

constexpr size_t kTitleAt = 3, kArtistAt = 33, kAlbumAt = 63, kYearAt = 93, kCommentAt = 97;
constexpr size_t kTextSize = 30, kYearSize = 4;
constexpr size_t kRevision1Zero = 125, kTrackAt = 126, kGenreAt = 127;
constexpr uint8_t kNoGenre = 255;

bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The longest prefix of whole characters whose ANSI bytes fit: a multi-byte
// code page must not leave half a character at the end of a field.
std::string AnsiPrefix(const std::u16string& text, size_t maxBytes) {
    std::string all = Utf16ToAnsi(text);
    if (all.size() <= maxBytes) return all;
    // Places where the text may be cut: never inside a surrogate pair.
    std::vector<size_t> cuts;
    for (size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || !IsLowSurrogate(text[i])) cuts.push_back(i);
    // The encoded length grows with the prefix, so search the last cut that fits.
    size_t fits = 0, tooLong = cuts.size() - 1;
    while (tooLong - fits > 1) {
        size_t mid = fits + (tooLong - fits) / 2;
        if (Utf16ToAnsi(text.substr(0, cuts[mid])).size() <= maxBytes) fits = mid;
        else tooLong = mid;
    }
    return Utf16ToAnsi(text.substr(0, cuts[fits]));
}

}  // namespace

void TID3v1Tag::DecodeTrailer(const uint8_t* trailer) {
    auto field = [&](size_t at, size_t size) {
        const uint8_t* data = trailer + at;
        size_t length = static_cast<size_t>(std::find(data, data + size, 0) - data);
        return ReturnANSIText ? AnsiToUtf16(data, length) : Latin1ToUtf16(data, length);
    };
    Title = field(kTitleAt, kTextSize);
    Artist = field(kArtistAt, kTextSize);
    Album = field(kAlbumAt, kTextSize);
    Year = field(kYearAt, kYearSize);
    Comment = field(kCommentAt, kTextSize);

    uint8_t genre = trailer[kGenreAt];
    if (genre < 192) Genre = Ascii(ID3v1Genres[genre]);
    else if (TreatUnknownGenresAsOther) Genre = u"Other";
    else if (genre == kNoGenre) Genre.clear();
    else Genre = Ascii(std::to_string(genre));

    if (TrimText) {
        for (std::u16string* text : {&Title, &Artist, &Album, &Year, &Comment, &Genre}) *text = TrimControl(*text);
    }

    Revision1 = trailer[kRevision1Zero] == 0;
    Track = Revision1 ? trailer[kTrackAt] : 0;
    TrackString = Revision1 ? Ascii(std::to_string(Track)) : std::u16string();
}

std::vector<uint8_t> TID3v1Tag::BuildTrailer() const {
    std::vector<uint8_t> trailer(128, 0);
    std::memcpy(trailer.data(), "TAG", 3);
    auto put = [&](size_t at, size_t size, const std::u16string& text) {
        std::string bytes;
        if (SetANSIText) {
            bytes = AnsiPrefix(text, size);
        } else {
            bytes = Utf16ToLatin1(text.substr(0, size));
        }
        std::memcpy(trailer.data() + at, bytes.data(), std::min(bytes.size(), size));
    };
    put(kTitleAt, kTextSize, Title);
    put(kArtistAt, kTextSize, Artist);
    put(kAlbumAt, kTextSize, Album);
    put(kYearAt, kYearSize, Year);
    put(kCommentAt, kTextSize, Comment);
    trailer[kGenreAt] = ID3v1GenreByte(Genre);
    // A comment of at most 28 bytes leaves room for the ID3v1.1 track.
    if (trailer[kRevision1Zero] == 0) trailer[kTrackAt] = Track;
    return trailer;
}

}  // namespace velmora
