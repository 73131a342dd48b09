// The Lyrics3 v2 block in front of the trailer: reading, rewriting, limits,
// hostile sizes and removal.
#include <gtest/gtest.h>

#include <random>

#include "tags/id3v1/ID3v1Tag.h"
#include "tests/id3v1/ID3v1TestData.h"

namespace velmora {
namespace {

using namespace id3v1test;

// Multibyte UTF-8 and a CRLF break, both expected back unchanged from GetLyrics.
const std::string kLyrics = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x99\xAA line one\r\nline two";  // UTF-8
// Over 30 bytes and holding byte 0xF6, which the load test expects back as U+00F6.
const std::string kLatin1Artist = "Mot\xF6rhead Extended Artist Name Is Long";  // an older writer's Latin-1
// Over 30 bytes, so only the EAL field can hold it whole.
const std::string kLongAlbum = "Fixture Album Whose Name Needs The Lyrics Field";

// The load test expects the frames in this order, and the byte-for-byte test needs the order kept
// on save.
std::string Fields() {
    return Field("IND", "110") + Field("LYR", kLyrics) + Field("EAR", kLatin1Artist) + Field("EAL", kLongAlbum) +
           Field("AUT", "someone");
}

// The artist and album are the first 30 bytes of the extended texts, so the EAR and EAL fields
// continue them.
TTrailer TrailerForFields() {
    return {"Plain Title", kLatin1Artist.substr(0, 30), kLongAlbum.substr(0, 30), "2001", "c", 3, 17};
}

// Clamps to the byte count so that a shorter stream still compares instead of reading past its
// end.
TBytes Head(const TBytes& bytes, size_t size) {
    return TBytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(size, bytes.size())));
}

// 200 bytes of audio, the block, then the 128-byte trailer: the layout most tests start from.
TBytes TaggedFile() { return Join({Audio(200), Block(Fields()), TrailerForFields().Bytes()}); }

TEST(Lyrics3, LoadsFieldsFlagsAndExtendedTexts) {
    TMemoryStream stream(TaggedFile());
    TID3v1Tag tag;
    ASSERT_EQ(tag.LoadFromStream(stream), 0);
    std::vector<std::string> ids;
    for (const auto& frame : tag.LyricsFrames) ids.push_back(S(frame->ID));
    EXPECT_EQ(ids, (std::vector<std::string>{"IND", "LYR", "EAR", "EAL", "AUT"}));
    EXPECT_EQ(S(tag.GetLyrics()), kLyrics);
    // IND "110" turns this flag on and leaves random selection allowed; the save test shows the
    // third digit becoming 1 once that is inhibited.
    EXPECT_TRUE(tag.LyricsHasTimeStamp);
    EXPECT_FALSE(tag.InhibitTracksForRandomSelection);
    // The 30-byte trailer texts are the start of the extended ones, which win.
    EXPECT_EQ(tag.Artist, u"Mot\u00F6rhead Extended Artist Name Is Long");
    EXPECT_EQ(S(tag.Album), kLongAlbum);
    EXPECT_EQ(S(tag.Title), "Plain Title");
    // The size covers the whole block, markers included, but not the trailer.
    EXPECT_EQ(tag.LyricsSize(), static_cast<int32_t>(Block(Fields()).size()));
}

TEST(Lyrics3, ExtendedFieldThatDoesNotContinueTheTrailerTextIsIgnored) {
    // The trailer's title is "Real Title", and the ETT text does not start with it.
    TTrailer trailer{"Real Title", "", "", "", "", 1, 17};
    TMemoryStream stream(Join({Block(Field("ETT", "Some Other Song")), trailer.Bytes()}));
    TID3v1Tag tag;
    ASSERT_EQ(tag.LoadFromStream(stream), 0);
    EXPECT_EQ(S(tag.Title), "Real Title");
    // Only the title ignores the field; the frame itself is still loaded.
    ASSERT_NE(tag.FindLyricsFrame(u"ETT"), nullptr);
}

TEST(Lyrics3, UnchangedTagIsWrittenBackByteForByte) {
    const TBytes original = TaggedFile();
    TMemoryStream stream(original);
    TID3v1Tag tag;
    ASSERT_EQ(tag.LoadFromStream(stream), 0);
    // Saving straight back over the loaded stream must keep every byte: field order, IND digits
    // and the Latin-1 artist.
    ASSERT_EQ(tag.SaveToStream(stream, true), 0);
    EXPECT_EQ(stream.Bytes(), original);

    // And again after a reload: what we write reads back as it was.
    TID3v1Tag second;
    ASSERT_EQ(second.LoadFromStream(stream), 0);
    EXPECT_EQ(S(second.GetLyrics()), kLyrics);
    ASSERT_EQ(second.SaveToStream(stream, true), 0);
    EXPECT_EQ(stream.Bytes(), original);
}

TEST(Lyrics3, SaveRefreshesExtendedFieldsAndKeepsTheOthers) {
    TMemoryStream stream(TaggedFile());
    TID3v1Tag tag;
    ASSERT_EQ(tag.LoadFromStream(stream), 0);
    // Over 30 bytes and ending in UTF-8 é, so it goes to EAL while the trailer takes its first 30
    // bytes.
    const std::string newAlbum = "A New Album Name Longer Than Thirty Bytes \xC3\xA9";
    tag.Album = U(newAlbum);
    tag.InhibitTracksForRandomSelection = true;
    ASSERT_EQ(tag.SaveToStream(stream, true), 0);

    TTrailer trailer = TrailerForFields();
    trailer.album = "A New Album Name Longer Than T";
    // IND becomes "111" from the inhibit flag and EAL takes the new album; every other field keeps
    // its value and place.
    const TBytes expected =
        Join({Audio(200),
              Block(Field("IND", "111") + Field("LYR", kLyrics) + Field("EAR", kLatin1Artist) +
                    Field("EAL", newAlbum) + Field("AUT", "someone")),
              trailer.Bytes()});
    EXPECT_EQ(stream.Bytes(), expected);
}

TEST(Lyrics3, NewBlockIsWrittenWhereThereWasNone) {
    TID3v1Tag tag;
    tag.Title = U("T");
    tag.SetLyrics(U("la la"));
    tag.SetLyricsFrame(u"INF", U("info"));
    TMemoryStream stream(Audio(100));
    ASSERT_EQ(tag.SaveToStream(stream, true), 0);
    // With no block before, IND "100" comes first, then the fields in the order they were set.
    TTrailer trailer{"T", "", "", "", "", 0};
    EXPECT_EQ(stream.Bytes(),
              Join({Audio(100), Block(Field("IND", "100") + Field("LYR", "la la") + Field("INF", "info")),
                    trailer.Bytes()}));

    // A block that ends the stream without a trailer behind it is replaced, not doubled.
    TMemoryStream blockOnly(Join({Audio(100), Block(Field("LYR", "old"))}));
    ASSERT_EQ(tag.SaveToStream(blockOnly, true), 0);
    EXPECT_EQ(blockOnly.Bytes(), stream.Bytes());
}

TEST(Lyrics3, FieldLongerThanItsDigitsIsCutAtACharacterBoundary) {
    std::string lyrics;
    // Twice the 99999 bytes that five length digits can state.
    for (int i = 0; i < 60000; ++i) lyrics += "\xC3\xA9";  // 120000 bytes
    TID3v1Tag tag;
    tag.SetLyrics(U(lyrics));
    TMemoryStream stream;
    ASSERT_EQ(tag.SaveToStream(stream, true), 0);
    const std::string written = Str(stream.Bytes());
    // Offset 22 is past "LYRICSBEGIN" (11 bytes) and the 11-byte IND field holding "100".
    ASSERT_EQ(written.substr(22, 8), "LYR99998");

    TID3v1Tag reloaded;
    ASSERT_EQ(reloaded.LoadFromStream(stream), 0);
    // 99999 bytes would split the 50000th two-byte é, so the field stops at 99998 bytes, which is
    // 49999 whole characters.
    EXPECT_EQ(S(reloaded.GetLyrics()), lyrics.substr(0, 99998));
    // The stream holds just the block and the 128-byte trailer, so the block is the rest.
    EXPECT_EQ(reloaded.LyricsSize(), stream.GetSize() - 128);
}

TEST(Lyrics3, FieldsBeyondTheBlockLimitAreLeftOut) {
    TID3v1Tag tag;
    // Eleven fields of 99999 bytes, each as large as five length digits allow.
    for (int i = 0; i < 11; ++i) tag.SetLyricsFrame(U("X" + Digits(static_cast<size_t>(i), 2)), U(std::string(99999, 'a')));
    TMemoryStream stream;
    ASSERT_EQ(tag.SaveToStream(stream, true), 0);
    TID3v1Tag reloaded;
    ASSERT_EQ(reloaded.LoadFromStream(stream), 0);
    // "LYRICSBEGIN", IND and nine fields of 8 + 99999 bytes: a tenth would pass 999999.
    EXPECT_EQ(reloaded.LyricsFrames.size(), 10u);
    // 22 + 9 × 100007 + 15 = 900100; a tenth field would make 1000107. The 15 are the six size
    // digits and "LYRICS200".
    EXPECT_EQ(reloaded.LyricsSize(), 22 + 9 * 100007 + 15);
    EXPECT_EQ(reloaded.LyricsSize(), stream.GetSize() - 128);
}

TEST(Lyrics3, HostileBlocksAreIgnoredWithoutHarm) {
    struct TCase {
        const char* name;
        TBytes block;
        bool markersValid;  // the start marker is where the size says: removal takes the block too
    };
    // The first four break the six size digits so that no start marker lies where they point; the
    // last four have valid markers but a broken field inside.
    const TCase cases[] = {
        {"size reaching before the file", BlockWithSize(Field("LYR", "x"), "999999"), false},
        {"size digits that are not digits", BlockWithSize(Field("LYR", "x"), "0001x9"), false},
        {"size missing the start marker", BlockWithSize(Field("LYR", "abc"), "000005"), false},
        {"size smaller than the start marker", BlockWithSize("", "000000"), false},
        {"field length past the block", Block("LYR99999abc"), true},
        {"field length not digits", Block("LYR0x003abc"), true},
        {"bytes left that are no field", Block(Field("LYR", "abc") + "EA"), true},
        {"negative-looking field length", Block("LYR-0001abc"), true},
    };
    const TBytes audio = Audio(64);
    TTrailer trailer{"Intact", "", "", "", "", 4, 17};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TBytes file = Join({audio, c.block, trailer.Bytes()});
        TMemoryStream stream(file);
        TID3v1Tag tag;
        // A broken block still lets the trailer load with result 0.
        ASSERT_EQ(tag.LoadFromStream(stream), 0);
        EXPECT_EQ(S(tag.Title), "Intact");
        EXPECT_TRUE(tag.LyricsFrames.empty());
        EXPECT_EQ(tag.LyricsSize(), 0);

        // Without Lyrics3 fields a save rewrites the trailer only; the damaged bytes stay as they were.
        tag.Title = U("Changed");
        // Even when the markers are valid, saving with false leaves the damaged block bytes in
        // place.
        ASSERT_EQ(tag.SaveToStream(stream, false), 0);
        trailer.title = "Changed";
        EXPECT_EQ(stream.Bytes(), Join({audio, c.block, trailer.Bytes()}));
        // The trailer is shared across cases, so its title is put back for the next one.
        trailer.title = "Intact";

        TMemoryStream removal(file);
        ASSERT_EQ(ID3v1RemoveFromStream(removal), 0);
        // Removal takes the block only when the start marker sits where the size points; otherwise
        // it cuts the trailer alone.
        EXPECT_EQ(removal.Bytes(), c.markersValid ? audio : Join({audio, c.block}));
    }
}

TEST(Lyrics3, RandomlyDamagedBlocksNeverReachTheBytesInFront) {
    // The APETAGEX bytes before the block must survive every save and removal.
    const TBytes front = Join({Audio(100), B("APETAGEX"), Audio(24)});
    const TBytes block = Block(Fields());
    const TBytes trailer = TrailerForFields().Bytes();
    // A fixed seed makes each run damage the same bytes, so a failure repeats.
    std::mt19937 random(20240501);
    for (int round = 0; round < 400; ++round) {
        TBytes damaged = block;
        // One to four bytes are damaged per round, cycling with the round number.
        for (int i = 0, n = 1 + round % 4; i < n; ++i) {
            // Damage the places that hold sizes more often than the data.
            size_t at = round % 2 ? damaged.size() - 15 + random() % 6 : random() % damaged.size();
            // Two rounds in three write a digit, giving a size that is wrong but well-formed; the
            // rest write any byte.
            damaged[at] = static_cast<uint8_t>(round % 3 ? '0' + random() % 10 : random() % 256);
        }
        SCOPED_TRACE(Str(damaged));
        TMemoryStream stream(Join({front, damaged, trailer}));
        TID3v1Tag tag;
        ASSERT_EQ(tag.LoadFromStream(stream), 0);
        tag.Title = U("Changed");
        // The Lyrics3 block is written again only when some of it could be read.
        ASSERT_EQ(tag.SaveToStream(stream, !tag.LyricsFrames.empty()), 0);
        ASSERT_EQ(Head(stream.Bytes(), front.size()), front);
        TID3v1Tag reloaded;
        ASSERT_EQ(reloaded.LoadFromStream(stream), 0);
        EXPECT_EQ(reloaded.Title.substr(0, 7), u"Changed");
        // Removal after the save must still leave the front bytes whole.
        ASSERT_EQ(ID3v1RemoveFromStream(stream), 0);
        ASSERT_EQ(Head(stream.Bytes(), front.size()), front);
    }
}

TEST(Lyrics3, RemovalStripsTrailerAndBlockAndNothingInFront) {
    // An APEv2-like tag stands in front of the ID3v1 tags and must stay as it is.
    const TBytes front = Join({Audio(300), B("APETAGEX"), Audio(24)});
    const TBytes trailer = TTrailer{"T", "", "", "", "", 1, 17}.Bytes();
    struct TCase {
        const char* name;
        TBytes tail;
        int result;
        TBytes keptTail;
    };
    // In the missing-marker case, size 000020 covers the eleven X bytes plus the 9-byte LYR field,
    // so it points at X bytes where "LYRICSBEGIN" should be.
    const TCase cases[] = {
        {"trailer only", trailer, 0, {}},
        {"block and trailer", Join({Block(Field("LYR", "words")), trailer}), 0, {}},
        // Where the block starts is unknown: only the trailer can go safely.
        {"block whose start marker is missing", Join({B("XXXXXXXXXXX" + Field("LYR", "w") + "000020LYRICS200"), trailer}),
         0, B("XXXXXXXXXXX" + Field("LYR", "w") + "000020LYRICS200")},
        {"no trailer", {}, id3v1result::kNoTag, {}},
        {"block without trailer", Block(Field("LYR", "words")), id3v1result::kNoTag, Block(Field("LYR", "words"))},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream stream(Join({front, c.tail}));
        // Without a trailer the result is kNoTag and the stream stays as it was, including any
        // trailing block.
        EXPECT_EQ(ID3v1RemoveFromStream(stream), c.result);
        EXPECT_EQ(stream.Bytes(), Join({front, c.keptTail}));
    }
}

TEST(Lyrics3, FrameListOperations) {
    TID3v1Tag tag;
    tag.AddLyricsFrame(u"LYR")->Data = u"first";
    tag.AddLyricsFrame(u"INF")->Data = u"info";
    tag.AddLyricsFrame(u"LYR")->Data = u"second";
    EXPECT_EQ(tag.GetLyrics(), u"second");  // reading takes the last LYR
    tag.SetLyrics(u"changed");               // writing changes the first
    EXPECT_EQ(tag.LyricsFrames[0]->Data, u"changed");
    EXPECT_EQ(tag.FindLyricsFrame(u"inf"), nullptr);  // IDs are case-sensitive
    ASSERT_NE(tag.FindLyricsFrame(u"INF"), nullptr);
    // INF was added second, so its index in LyricsFrames is 1.
    EXPECT_EQ(tag.FindLyricsFrame(u"INF")->Index(), 1);
    tag.SetLyricsFrame(u"INF", u"new info");
    tag.SetLyricsFrame(u"AUT", u"author");
    // INF was updated in place and AUT was added, so two LYR frames, INF and AUT make four.
    EXPECT_EQ(tag.LyricsFrames.size(), 4u);
    EXPECT_EQ(tag.FindLyricsFrame(u"INF")->Data, u"new info");
    // Deleting by ID returns how many frames went; deleting by index returns whether the index was
    // in range, and 7 is past the four frames.
    EXPECT_EQ(tag.DeleteLyricsFrame(u"AUT"), 1);
    EXPECT_EQ(tag.DeleteLyricsFrame(u"AUT"), 0);
    EXPECT_FALSE(tag.DeleteLyricsFrame(7));
    // Index 1 is INF, which leaves the two LYR frames.
    EXPECT_TRUE(tag.DeleteLyricsFrame(1));
    tag.SetLyrics(u"");  // deletes the first LYR
    ASSERT_EQ(tag.LyricsFrames.size(), 1u);
    EXPECT_EQ(tag.GetLyrics(), u"second");
}

TEST(Lyrics3, AssignCopiesTheFrames) {
    TMemoryStream stream(TaggedFile());
    TID3v1Tag tag;
    ASSERT_EQ(tag.LoadFromStream(stream), 0);
    TID3v1Tag copy;
    copy.Assign(tag);
    ASSERT_EQ(copy.LyricsFrames.size(), tag.LyricsFrames.size());
    // Copied frames point at their new owner, not at the source tag.
    EXPECT_EQ(copy.LyricsFrames[1]->Parent, &copy);
    EXPECT_EQ(copy.GetLyrics(), tag.GetLyrics());
    EXPECT_EQ(copy.Artist, tag.Artist);
    EXPECT_TRUE(copy.LyricsHasTimeStamp);
    // The copy writes the same bytes.
    TMemoryStream other(Join({Audio(200), TrailerForFields().Bytes()}));
    ASSERT_EQ(copy.SaveToStream(other, true), 0);
    // Saving the copy over a file with no block gives the full tagged file, so Assign carried the
    // frames, the flags and the extended texts.
    EXPECT_EQ(other.Bytes(), TaggedFile());
}

}  // namespace
}  // namespace velmora
