// The APEv2 object on streams built byte by byte: finding the tag behind the
// audio and in front of Lyrics3 and ID3v1, its items, and what a save or a
// removal may touch.
#include <gtest/gtest.h>

#include "tags/ape/APEv2Tag.h"
#include "tags/id3v1/ID3v1Tag.h"
#include "tests/ape/APEv2TestData.h"

namespace velmora {
namespace {

using namespace apetest;

// The ID3v1 trailer set behind the tag in several cases; its title and artist differ from the APE
// items, so a text that reads back as "Song" or "Band" must have come from the APE tag.
TBytes Trailer() { return TTrailer{"V1 Title", "V1 Artist", "", "", "", 4, 12}.Bytes(); }
// A Lyrics3 block with an IND and a LYR field, placed between the APE tag and the ID3v1 trailer.
TBytes Lyrics() { return Block(Field("IND", "100") + Field("LYR", "la la")); }

// An item that claims 500 value bytes.
TBytes TooLong() {
    // An item starts with its value size as a 32-bit little-endian number, so rewriting the two
    // low bytes gives 0x01F4 = 500 while only one value byte follows.
    TBytes item = Item("Album", "x");
    item[0] = 0xF4;
    item[1] = 0x01;
    return item;
}

// Each call loads from a fresh stream over the bytes and hands back LoadFromStream's result code,
// 0 meaning success.
int Load(TAPEv2Tag& tag, const TBytes& bytes) {
    TMemoryStream stream(bytes);
    return tag.LoadFromStream(stream);
}

TEST(APEv2Tag, FindsTheTagInFrontOfWhateverFollowsIt) {
    const TBytes tag = Tag({Item("Title", "Song"), Item("Artist", "Band")});
    struct TCase {
        const char* what;
        TBytes file;
    } cases[] = {
        {"at the end", Join({Audio(500), tag})},
        {"before ID3v1", Join({Audio(500), tag, Trailer()})},
        {"before Lyrics3 and ID3v1", Join({Audio(500), tag, Lyrics(), Trailer()})},
        {"before Lyrics3 at the end", Join({Audio(500), tag, Lyrics()})},
        {"without header", Join({Audio(500), Tag({Item("Title", "Song"), Item("Artist", "Band")}, {2000, false})})},
    };
    // Every placement must give the same items and the same Size, whether the tag is last in the
    // file or sits in front of Lyrics3, ID3v1 or both.
    for (const TCase& c : cases) {
        TAPEv2Tag ape;
        EXPECT_EQ(Load(ape, c.file), 0) << c.what;
        EXPECT_TRUE(ape.Loaded) << c.what;
        // The keys are asked for as "title" and "ARTIST" while the items hold "Title" and
        // "Artist", so GetText matches keys without regard to case.
        EXPECT_EQ(ape.GetText(u"title"), u"Song") << c.what;
        EXPECT_EQ(ape.GetText(u"ARTIST"), u"Band") << c.what;
        // Size counts the items plus the 32-byte footer but not the header. A headerless tag over
        // the same items therefore has the same Size: tag.size() - 32 in both cases.
        EXPECT_EQ(ape.Size, tag.size() - 32) << c.what;
    }
}

// A tag of 131 bytes puts the "TAG" of its header 128 bytes before the end:
// that is no ID3v1 trailer, for this tag nor for the ID3v1 one.
TEST(APEv2Tag, AHeaderIsNotTakenForAnID3v1Trailer) {
    // The item is 4 + 4 + 5 ("Title") + 1 + 53 = 67 bytes; with the 32-byte header and 32-byte
    // footer that makes 131. The "TAG" inside "APETAGEX" then begins 131 - 3 = 128 bytes before
    // the end.
    const TBytes file = Join({Audio(300), Tag({Item("Title", std::string(53, 'x'))})});
    ASSERT_EQ(file.size() - 300, 131u);
    TAPEv2Tag ape;
    EXPECT_EQ(Load(ape, file), 0);
    EXPECT_EQ(ape.Count(), 1);
    TID3v1Tag id3v1;
    TMemoryStream stream(file);
    // The ID3v1 reader must return non-zero and stay unloaded here, since the "TAG" it finds
    // belongs to the APE header.
    EXPECT_NE(id3v1.LoadFromStream(stream), 0);
    EXPECT_FALSE(id3v1.Loaded);
    // Saved again it stays where it is.
    ASSERT_EQ(ape.SaveToStream(stream), 0);
    EXPECT_EQ(stream.Bytes(), file);
}

// A footer whose numbers do not bear checking: nothing is loaded beyond what
// fits, and neither a save nor a removal writes a byte.
TEST(APEv2Tag, UncheckableFootersAreNeverCutAt) {
    const std::vector<TBytes> items = {Item("Title", "Song")};
    struct TCase {
        const char* what;
        TBytes file;
        int load;
        int save;
    } cases[] = {
        {"size below 32", Join({Audio(100), HeaderOrFooter(2000, 16, 1, 0)}), 7, 7},
        {"size beyond the start of the file", Join({Audio(10), Tag(items, {2000, false, 1000})}), 7, 7},
        {"size larger than the items", Join({Audio(100), Tag(items, {2000, false, 40})}), 7, 7},
        {"version 3000", Join({Audio(100), Tag(items, {3000, true})}), 8, 8},
        {"item larger than its tag", Join({Audio(100), Tag({TooLong()})}), 7, 7},
    };
    // For each broken footer, the load and the save must return the expected code, and the save
    // must leave every byte as it was. The removal must fail and also leave every byte as it was.
    for (const TCase& c : cases) {
        TAPEv2Tag ape;
        EXPECT_EQ(Load(ape, c.file), c.load) << c.what;
        TMemoryStream stream(c.file);
        // Adding an item first gives the save something to write, so an unchanged stream shows
        // that the save refused to cut and did not just skip an empty write.
        ape.AddTextFrame(u"Album", u"New");
        EXPECT_EQ(ape.SaveToStream(stream), c.save) << c.what;
        EXPECT_EQ(stream.Bytes(), c.file) << c.what;
        TMemoryStream strip(c.file);
        EXPECT_NE(APEv2RemoveFromStream(strip), 0) << c.what;
        EXPECT_EQ(strip.Bytes(), c.file) << c.what;
    }
}

TEST(APEv2Tag, ItemsThatDoNotFitStopTheLoadButKeepWhatCameBefore) {
    TAPEv2Tag ape;
    // The second item claims 500 bytes beyond the end of its tag, so the load returns 7. The Title
    // item read before it is still kept, and Loaded is still set.
    EXPECT_EQ(Load(ape, Join({Audio(50), Tag({Item("Title", "Song"), TooLong()})})), 7);
    ASSERT_EQ(ape.Count(), 1);
    EXPECT_EQ(ape.GetText(u"Title"), u"Song");
    EXPECT_TRUE(ape.Loaded);
}

TEST(APEv2Tag, SaveKeepsLyrics3AndID3v1BehindTheNewTag) {
    const TBytes audio = Audio(700);
    const TBytes tail = Join({Lyrics(), Trailer()});
    TMemoryStream stream(Join({audio, Tag({Item("Title", "Old"), Item("Genre", "Rock")}), tail}));
    TAPEv2Tag ape;
    ASSERT_EQ(ape.LoadFromStream(stream), 0);
    // The title grows from 3 to 14 bytes, so the Lyrics3 block and the trailer have to move back
    // behind the larger tag.
    ape.SetText(u"Title", u"New and longer");
    ASSERT_EQ(ape.SaveToStream(stream), 0);

    // The expected file is a freshly built tag, so the save keeps the item order (Title before
    // Genre), writes a header and leaves the tail byte for byte.
    const TBytes expected = Join({audio, Tag({Item("Title", "New and longer"), Item("Genre", "Rock")}), tail});
    EXPECT_EQ(stream.Bytes(), expected);
}

TEST(APEv2Tag, UnchangedItemsKeepTheirBytesAndASecondSaveWritesNothing) {
    // Odd key spelling and a read-only flag: both stay while the item is untouched.
    const TBytes file = Join({Audio(300), Tag({Item("tItLe", "Song", 1), Item("Artist", "Band")})});
    TMemoryStream stream(file);
    TAPEv2Tag ape;
    // This option only affects items created after the load. Loaded keys such as "tItLe" are
    // written back exactly as they were read.
    ape.UpperCaseFieldNamesToWrite = true;
    ASSERT_EQ(ape.LoadFromStream(stream), 0);
    // Nothing was changed, so the file must come back identical, with the odd key spelling and the
    // read-only flag (1) both kept.
    ASSERT_EQ(ape.SaveToStream(stream), 0);
    EXPECT_EQ(stream.Bytes(), file);

    // A new item gets an upper-case key; the loaded ones keep theirs.
    ape.AddTextFrame(u"Album", u"Record");
    ASSERT_EQ(ape.SaveToStream(stream), 0);
    EXPECT_EQ(stream.Bytes(),
              Join({Audio(300), Tag({Item("tItLe", "Song", 1), Item("Artist", "Band"), Item("ALBUM", "Record")})}));
    TAPEv2Tag again;
    ASSERT_EQ(again.LoadFromStream(stream), 0);
    // FrameExists returns the item's index or -1 and matches the key exactly. The appended item
    // sits at index 2 under "ALBUM", and "Album" is not found, unlike GetText's case-blind lookup.
    EXPECT_EQ(again.FrameExists(u"ALBUM"), 2);
    EXPECT_EQ(again.FrameExists(u"Album"), -1);
}

TEST(APEv2Tag, APEv1IsReadAsAnsiAndWrittenBackAsAPEv2WithHeader) {
    // An APEv1 tag (version 1000) without a header, whose value is the single byte 0xE9.
    TMemoryStream stream(Join({Audio(100), Tag({Item("Title", B("Caf\xe9"))}, {1000, false})}));
    TAPEv2Tag ape;
    ASSERT_EQ(ape.LoadFromStream(stream), 0);
    EXPECT_EQ(ape.Version, 1000u);
    // Under version 1000 the value is read as ANSI, so 0xE9 becomes U+00E9.
    EXPECT_EQ(ape.GetText(u"Title"), u"Caf\u00e9");
    ASSERT_EQ(ape.SaveToStream(stream), 0);
    // The save writes version 2000 with a header and stores the text as UTF-8, which turns the one
    // byte into the two bytes C3 A9.
    EXPECT_EQ(stream.Bytes(), Join({Audio(100), Tag({Item("Title", "Caf\xc3\xa9")})}));
}

TEST(APEv2Tag, ExternalLinksAreSkippedByReadersButKeptByASave) {
    const TBytes file =
        Join({Audio(100), Tag({Item("Title", "Song"), Item("Homepage", "http://x/", kLink), Item("Album", "A")})});
    TMemoryStream stream(file);
    TAPEv2Tag ape;
    ASSERT_EQ(ape.LoadFromStream(stream), 0);
    EXPECT_EQ(ape.GetText(u"Album"), u"A");
    // An item with the kLink flag gives no text to readers, even though its value bytes are there.
    EXPECT_EQ(ape.GetText(u"Homepage"), u"");
    ape.SetText(u"Album", u"B");
    // Only Album changed, yet the link item must come back with its flag, value and position
    // intact.
    ASSERT_EQ(ape.SaveToStream(stream), 0);
    EXPECT_EQ(stream.Bytes(),
              Join({Audio(100), Tag({Item("Title", "Song"), Item("Homepage", "http://x/", kLink), Item("Album", "B")})}));
}

TEST(APEv2Tag, PicturesStartRightAfterTheDescription) {
    const TBytes png = Join({B("\x89PNG\r\n\x1a\n"), Audio(20)});
    const TBytes jpeg = Join({B("\xFF\xD8\xFF"), Audio(20)});
    struct TCase {
        const char* what;
        TBytes item;
        bool cover;
        TAPEv2PictureFormat format;
        std::u16string description;
        size_t size;
    } cases[] = {
        {"described PNG", Item("Cover Art (Back)", Join({B("back.png"), TBytes{0}, png}), kBinary), true, pfPNG,
         u"back.png", png.size()},
        {"empty description", Item("Whatever", Join({TBytes{0}, jpeg}), kBinary), true, pfJPEG, u"", jpeg.size()},
        {"cover key, unknown image", Item("Cover Art (Front)", Join({B("x"), TBytes{0}, B("RIFFWEBP")}), kBinary),
         true, pfUnknown, u"x", 8},
        {"signature deeper inside", Item("Notes", Join({B("notes"), TBytes{0}, B("abc"), png}), kBinary), false,
         pfUnknown, u"", 0},
        {"no zero byte", Item("Cover Art (Front)", png, kBinary), false, pfUnknown, u"", 0},
        {"text item", Item("Cover Art (Front)", Join({B("d"), TBytes{0}, png})), false, pfUnknown, u"", 0},
    };
    for (const TCase& c : cases) {
        TAPEv2Tag ape;
        ASSERT_EQ(Load(ape, Join({Audio(10), Tag({c.item})})), 0) << c.what;
        // A binary value that opens with a zero byte followed by a JPEG signature counts as cover
        // art even under the key "Whatever". "Notes" has a PNG signature only after three other
        // bytes, so it does not count. A text item never counts.
        EXPECT_EQ(ape.Frames[0]->IsCoverArt(), c.cover) << c.what;
        TMemoryStream picture;
        // The format and description start with values no case expects, so the checks below prove
        // that GetCoverArtFromFrame overwrites them, even when it returns false.
        TAPEv2PictureFormat format = pfGIF;
        std::u16string description = u"?";
        EXPECT_EQ(ape.GetCoverArtFromFrame(0, picture, format, description), c.cover) << c.what;
        EXPECT_EQ(format, c.format) << c.what;
        EXPECT_EQ(description, c.description) << c.what;
        EXPECT_EQ(picture.Bytes().size(), c.size) << c.what;
    }
}

TEST(APEv2Tag, SavingOnlyEmptyItemsRemovesTheTagAndKeepsTheTrailer) {
    const TBytes audio = Audio(200);
    TMemoryStream stream(Join({audio, Tag({Item("Title", "x")}), Trailer()}));
    TAPEv2Tag ape;
    ASSERT_EQ(ape.LoadFromStream(stream), 0);
    // Emptying the only item leaves nothing to write, so the save must drop the whole tag and
    // close the gap, keeping the ID3v1 trailer after the audio.
    ape.Frames[0]->SetText(u"");
    ASSERT_EQ(ape.SaveToStream(stream), 0);
    EXPECT_EQ(stream.Bytes(), Join({audio, Trailer()}));
}

TEST(APEv2Tag, RemovalCutsOnlyTheTag) {
    const TBytes audio = Audio(400);
    const TBytes tag = Tag({Item("Title", "x")});
    struct TCase {
        const char* what;
        TBytes file, expected;
        int result;
    } cases[] = {
        {"alone", Join({audio, tag}), audio, 0},
        {"before ID3v1", Join({audio, tag, Trailer()}), Join({audio, Trailer()}), 0},
        {"before Lyrics3 and ID3v1", Join({audio, tag, Lyrics(), Trailer()}), Join({audio, Lyrics(), Trailer()}), 0},
        {"no tag", Join({audio, Trailer()}), Join({audio, Trailer()}), 1},
    };
    for (const TCase& c : cases) {
        TMemoryStream stream(c.file);
        // The removal returns 0 after a cut and 1 when there is no tag. In every case only the
        // tag's own bytes disappear.
        EXPECT_EQ(APEv2RemoveFromStream(stream), c.result) << c.what;
        EXPECT_EQ(stream.Bytes(), c.expected) << c.what;
    }
    // Reserved footer bytes that are not zero: the footer is not trusted for a cut.
    TBytes odd = Join({audio, tag});
    // The last byte of the footer lies in its eight reserved bytes, which the builder writes as
    // zero.
    odd[odd.size() - 1] = 1;
    TMemoryStream stream(odd);
    // A footer with a non-zero reserved byte makes the removal return 9 without touching the file.
    EXPECT_EQ(APEv2RemoveFromStream(stream), 9);
    EXPECT_EQ(stream.Bytes(), odd);
}

TEST(APEv2Tag, ValuesListsAndSizes) {
    TAPEv2Tag ape;
    ASSERT_EQ(Load(ape, Join({Audio(10), Tag({Item("Artist", B(std::string("One\0Two \0\0Three", 16))),
                                              Item("TIPL", "producer\r\nA\r\nmix\r\nB\r\n"),
                                              Item("Data", Audio(1536), kBinary)})})),
              0);
    // The 16-byte value splits at its zero bytes. The empty piece between the two adjacent zeros
    // is dropped, and "Two " loses its trailing blank, which leaves three values.
    EXPECT_EQ(ape.Frames[0]->GetValues(), (TStringList{u"One", u"Two", u"Three"}));
    TStringList list;
    EXPECT_TRUE(ape.GetList(u"tipl", list));
    // The TIPL value holds lines separated by CR LF, and GetList pairs them as key=value. The key
    // lookup is again case-blind.
    EXPECT_EQ(list, (TStringList{u"producer=A", u"mix=B"}));
    // A binary item's text is its size: 1536 / 1024 = 1.50 KB.
    EXPECT_EQ(ape.Frames[2]->GetText(), u"BINARY 1.50 KB");
    // 1023 is below 1024, so the size stays in bytes.
    EXPECT_EQ(APEv2ReadableSize(1023), u"1023 Byte");
    EXPECT_EQ(APEv2ReadableSize(123456789), u"117.70 MB");
    // The size computed from the loaded items agrees with the size field read from the footer.
    EXPECT_EQ(ape.CalculateTagSize(), static_cast<int64_t>(ape.Size));
}

}  // namespace
}  // namespace velmora
