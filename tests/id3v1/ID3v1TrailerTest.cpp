// The 128-byte trailer: reading ID3v1.0 and 1.1, genres, and the bytes written.
#include <gtest/gtest.h>

#include "tags/id3v1/ID3v1Tag.h"
#include "tests/id3v1/ID3v1TestData.h"

namespace velmora {
namespace {

using namespace id3v1test;

// Restores the process-wide code page a test changed.
class TCodePageGuard {
public:
    // Records the current code page and switches to the given one. The destructor puts the old one
    // back, even when an assertion ends the test early.
    explicit TCodePageGuard(const std::string& name) : FOld(AnsiCodePage()) { SetAnsiCodePage(name); }
    ~TCodePageGuard() { SetAnsiCodePage(FOld); }

private:
    std::string FOld;
};

// Saves the tag alone, with no Lyrics3 block, into an empty stream and checks that it produced one
// 128-byte trailer. It uses EXPECT, so the bytes are still returned for the caller's checks.
TBytes Saved(TID3v1Tag& tag) {
    TMemoryStream stream;
    EXPECT_EQ(tag.SaveToStream(stream, false), id3v1result::kSuccess);
    EXPECT_EQ(stream.GetSize(), 128);
    return stream.Bytes();
}

// One load case: the expected result code, title and comment, the track as text and as a byte, and
// whether the tag reads as ID3v1.1.
struct TLoadCase {
    const char* name;
    TBytes file;
    int result;
    std::string title, comment, trackString;
    uint8_t track;
    bool revision1;
};

// The version follows byte 125. A zero there means 1.1 with the track in byte 126, even a track of
// 0. A 29-byte comment already fills byte 125, so it reads as 1.0 with no track.
TEST(ID3v1Trailer, LoadsTheVersionsAndOddSizes) {
    TTrailer v11{"Song", "", "", "", "Short comment", 5, 17};
    TTrailer v11Zero{"Song", "", "", "", "Short comment", 0, 17};
    TTrailer v10{"Song", "", "", "", "This comment is thirty bytes!!", -1, 17};
    TTrailer v10Of29{"Song", "", "", "", "A comment of twenty-nine byte", -1, 17};
    const TLoadCase cases[] = {
        {"trailer after audio", Join({Audio(300), v11.Bytes()}), 0, "Song", "Short comment", "5", 5, true},
        {"file of exactly 128 bytes", v11.Bytes(), 0, "Song", "Short comment", "5", 5, true},
        // Read from the start, the missing bytes taken as zero: a 1.1 tag without track.
        {"file shorter than a trailer", B("TAGShort"), 0, "Short", "", "0", 0, true},
        {"track byte zero is still 1.1", Join({Audio(10), v11Zero.Bytes()}), 0, "Song", "Short comment", "0", 0, true},
        {"30-byte comment is 1.0", Join({Audio(10), v10.Bytes()}), 0, "Song", "This comment is thirty bytes!!", "", 0,
         false},
        {"29-byte comment is 1.0", Join({Audio(10), v10Of29.Bytes()}), 0, "Song", "A comment of twenty-nine byte", "",
         0, false},
        {"no trailer", Audio(500), id3v1result::kNoTag, "", "", "", 0, false},
        {"TAG not at the last 128 bytes", Join({v11.Bytes(), Audio(1)}), id3v1result::kNoTag, "", "", "", 0, false},
    };
    for (const TLoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream stream(c.file);
        TID3v1Tag tag;
        EXPECT_EQ(tag.LoadFromStream(stream), c.result);
        EXPECT_EQ(tag.Loaded, c.result == 0);
        // FileSize reports the whole stream size in every case, even when no tag was found.
        EXPECT_EQ(tag.FileSize(), static_cast<int64_t>(c.file.size()));
        EXPECT_EQ(S(tag.Title), c.title);
        EXPECT_EQ(S(tag.Comment), c.comment);
        EXPECT_EQ(S(tag.TrackString), c.trackString);
        EXPECT_EQ(tag.Track, c.track);
        EXPECT_EQ(tag.Revision1, c.revision1);
    }
}

TEST(ID3v1Trailer, TrimsTextUnlessAskedNotTo) {
    TTrailer trailer{"  Padded title \t", " Artist", "Album  ", "1999", " c ", 1, 17};
    for (bool trim : {true, false}) {
        TMemoryStream stream(trailer.Bytes());
        TID3v1Tag tag;
        // With TrimText set, spaces and tabs go from both ends of each field; with it cleared, the
        // bytes come back as stored.
        tag.TrimText = trim;
        ASSERT_EQ(tag.LoadFromStream(stream), 0);
        EXPECT_EQ(S(tag.Title), trim ? "Padded title" : "  Padded title \t");
        EXPECT_EQ(S(tag.Artist), trim ? "Artist" : " Artist");
        EXPECT_EQ(S(tag.Album), trim ? "Album" : "Album  ");
        EXPECT_EQ(S(tag.Comment), trim ? "c" : " c ");
    }
}

TEST(ID3v1Trailer, GenreByteToName) {
    struct TCase {
        uint8_t byte;
        bool unknownAsOther;
        const char* genre;
    };
    // Bytes 0 to 191 give table names, and higher bytes such as 192 or 200 give their number as
    // text. Byte 255 gives empty text. With TreatUnknownGenresAsOther set, both of these become
    // "Other".
    const TCase cases[] = {
        {17, false, "Rock"},  {85, false, "Bebob"},  {191, false, "Psybient"}, {191, true, "Psybient"},
        {255, false, ""},     {255, true, "Other"},  {200, false, "200"},      {200, true, "Other"},
        {192, false, "192"},  {0, false, "Blues"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.byte) + (c.unknownAsOther ? " as other" : ""));
        TTrailer trailer{"T", "", "", "", "", 1, c.byte};
        TMemoryStream stream(trailer.Bytes());
        TID3v1Tag tag;
        tag.TreatUnknownGenresAsOther = c.unknownAsOther;
        ASSERT_EQ(tag.LoadFromStream(stream), 0);
        EXPECT_EQ(S(tag.Genre), c.genre);
    }
}

TEST(ID3v1Trailer, GenreNameToByte) {
    // Names match case-sensitively, so "rock" gives 12 ("Other"), and "(17)" is no name either. A
    // plain number keeps its low byte: 273 - 256 = 17. Empty text gives 255, meaning no genre.
    const std::pair<const char*, int> cases[] = {
        {"Psychadelic", 67}, {"Psychedelic", 67}, {"17", 17},  {"273", 17},     {"0", 0},
        {"(17)", 12},        {"", 255},           {"Rock", 17}, {"rock", 12},    {"Trash Metal", 144},
        {"Thrash Metal", 12}, {"Psybient", 191},  {"Other", 12}, {"Unknown genre", 12},
    };
    for (const auto& [text, byte] : cases) EXPECT_EQ(ID3v1GenreByte(U(text)), byte) << text;
}

TEST(ID3v1Trailer, GenreTableHasEveryNameInPlace) {
    // The table holds 192 names, at indices 0 to 191.
    for (int i = 0; i < 192; ++i) {
        ASSERT_NE(ID3v1Genres[i], nullptr) << i;
        // Every name maps back to its own byte, so none is duplicated or misspelt apart.
        EXPECT_EQ(ID3v1GenreByte(U(ID3v1Genres[i])), i) << ID3v1Genres[i];
    }
    // Index 12 must be "Other", because unknown names are saved as that byte.
    EXPECT_STREQ(ID3v1Genres[12], "Other");
    EXPECT_STREQ(ID3v1Genres[40], "AlternRock");
    EXPECT_STREQ(ID3v1Genres[147], "SynthPop");
    EXPECT_STREQ(ID3v1Genres[132], "BritPop");
    EXPECT_STREQ(ID3v1Genres[185], "Neue Deutsche Welle");
}

TEST(ID3v1Trailer, WritesFieldsAtTheirOffsetsCutToLength) {
    TID3v1Tag tag;
    tag.Title = U("A title that is clearly longer than thirty bytes");
    tag.Artist = U("Artist");
    tag.Album = U("Album");
    tag.Year = U("2019-05-01");
    tag.Comment = U("Comment");
    tag.Track = 9;
    tag.Genre = U("Jazz");
    // Title is cut to its first 30 bytes and shorter fields are zero-padded, as byte 39 after
    // "Artist" shows. The date keeps only "2019", track 9 goes to byte 126 behind a zero at 125,
    // and "Jazz" becomes 8.
    TBytes bytes = Saved(tag);
    EXPECT_EQ(Str(TBytes(bytes.begin(), bytes.begin() + 3)), "TAG");
    EXPECT_EQ(Str(TBytes(bytes.begin() + 3, bytes.begin() + 33)), "A title that is clearly longer");
    EXPECT_EQ(Str(TBytes(bytes.begin() + 33, bytes.begin() + 39)), "Artist");
    EXPECT_EQ(bytes[39], 0);
    EXPECT_EQ(Str(TBytes(bytes.begin() + 93, bytes.begin() + 97)), "2019");
    EXPECT_EQ(Str(TBytes(bytes.begin() + 97, bytes.begin() + 104)), "Comment");
    EXPECT_EQ(bytes[125], 0);
    EXPECT_EQ(bytes[126], 9);
    EXPECT_EQ(bytes[127], 8);
}

TEST(ID3v1Trailer, CommentLengthDecidesBetweenTrackAndVersion10) {
    struct TCase {
        const char* comment;
        uint8_t byte125, byte126;
    };
    const TCase cases[] = {
        {"Short", 0, 7},
        {"Twenty-eight bytes of commen", 0, 7},     // 28 bytes: still room for the track
        {"Twenty-nine bytes of commentx", 'x', 0},  // 29: ID3v1.0, the track is lost
        {"Thirty bytes of comment text!!", '!', '!'},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.comment);
        TID3v1Tag tag;
        tag.Comment = U(c.comment);
        tag.Track = 7;
        TBytes bytes = Saved(tag);
        // Byte 125 is zero exactly when the track fits; otherwise the comment's own last bytes
        // occupy 125 and 126.
        EXPECT_EQ(bytes[125], c.byte125);
        EXPECT_EQ(bytes[126], c.byte126);
    }
}

TEST(ID3v1Trailer, CodePageDecidesTheBytes) {
    // The title holds bytes 0xE9 and 0x80, which the default code page reads as é and the euro
    // sign.
    TTrailer trailer{"Caf\xE9 \x80", "", "", "", "", 1, 0};
    TBytes bytes = trailer.Bytes();
    {
        TMemoryStream stream(bytes);
        TID3v1Tag tag;  // CP1252 by default
        ASSERT_EQ(tag.LoadFromStream(stream), 0);
        EXPECT_EQ(tag.Title, u"Caf\u00E9 \u20AC");
        // Saving converts back through the same code page, giving the original bytes.
        EXPECT_EQ(Saved(tag), bytes);
    }
    {
        TMemoryStream stream(bytes);
        TID3v1Tag tag;
        tag.ReturnANSIText = false;
        ASSERT_EQ(tag.LoadFromStream(stream), 0);
        // With ReturnANSIText off, each byte becomes the code point of the same value, so 0x80
        // reads as U+0080. With SetANSIText also off, the save writes the same bytes back.
        EXPECT_EQ(tag.Title, u"Caf\u00E9 \u0080");
        tag.SetANSIText = false;
        EXPECT_EQ(Saved(tag), bytes);
    }
    TID3v1Tag tag;
    tag.SetANSIText = false;  // each character gives its low byte
    tag.Title = u"\u20AC\u0141";
    TBytes written = Saved(tag);
    // U+20AC keeps 0xAC and U+0141 keeps 0x41.
    EXPECT_EQ(written[3], 0xAC);
    EXPECT_EQ(written[4], 0x41);
}

TEST(ID3v1Trailer, MultiByteCodePageIsNeverCutInsideACharacter) {
    TCodePageGuard codePage("SHIFT_JIS");
    // Each HIRAGANA A is two bytes: 16 of them would take 32 bytes.
    std::u16string sixteen(16, u'\u3042');
    struct TCase {
        std::u16string text;
        size_t bytesKept;
    };
    // With two bytes per character, 16 characters keep 15, which is 30 bytes. After "a" only 14
    // fit, giving 29, since a 15th would need 31. After "ab", 14 fit again for 30.
    const TCase cases[] = {{sixteen, 30}, {u"a" + sixteen, 29}, {u"ab" + sixteen, 30}};
    for (const TCase& c : cases) {
        TID3v1Tag tag;
        tag.Title = c.text;
        TBytes bytes = Saved(tag);
        size_t used = 0;
        while (used < 30 && bytes[3 + used] != 0) ++used;
        EXPECT_EQ(used, c.bytesKept);
        TMemoryStream stream(bytes);
        TID3v1Tag reloaded;
        ASSERT_EQ(reloaded.LoadFromStream(stream), 0);
        // Whole characters only: what comes back is a prefix without a replacement character.
        EXPECT_EQ(reloaded.Title, c.text.substr(0, reloaded.Title.size()));
        EXPECT_EQ(reloaded.Title.find(u'\uFFFD'), std::u16string::npos);
    }
}

TEST(ID3v1Trailer, LoadFromMemoryTakesExactly128Bytes) {
    TTrailer trailer{"From memory", "", "", "", "", 3, 13};
    TBytes bytes = trailer.Bytes();
    TID3v1Tag tag;
    // LoadFromMemory reads a trailer straight from a pointer, and genre 13 gives "Pop".
    EXPECT_EQ(tag.LoadFromMemory(bytes.data()), 0);
    EXPECT_EQ(S(tag.Title), "From memory");
    EXPECT_EQ(S(tag.Genre), "Pop");
    EXPECT_EQ(tag.LoadFromMemory(nullptr), id3v1result::kNoTag);
    // A null pointer gives kNoTag and resets Loaded, even after an earlier successful load.
    EXPECT_FALSE(tag.Loaded);
}

}  // namespace
}  // namespace velmora
