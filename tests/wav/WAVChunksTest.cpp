// The WAV object on files built in memory: the INFO, bext, cart and EVNT
// chunks as read, where the writer puts and keeps chunks, and the mapping's
// rules for the items.
#include <gtest/gtest.h>

#include "tags/core/Tags.h"
#include "tags/wav/WAVMapping.h"
#include "tags/wav/WAVTag.h"
#include "tests/support/SparseStream.h"
#include "tests/wav/WAVTestSupport.h"

namespace velmora::wavtest {
namespace {

// Four hundred bytes of audio, an even size, so the data chunk needs no pad byte; the last test
// reads its length back as SampleDataSize.
const TBytes kAudio(400, 0x11);

// Saves tag into a memory stream that starts out holding file and returns the stream's bytes
// afterwards. On a refused save these are the input unchanged, as StructureErrors checks. The
// save's return code goes to result when one is given.
TBytes Saved(TWAVTag& tag, const TBytes& file, int* result = nullptr) {
    TMemoryStream stream(file);
    const int code = tag.SaveToStream(stream);
    if (result) *result = code;
    return stream.Bytes();
}

// The load is checked with EXPECT_EQ, not ASSERT, so a failed load is reported and the tag is
// still returned to the test.
TWAVTag Loaded(const TBytes& file) {
    TWAVTag tag;
    TMemoryStream stream(file);
    EXPECT_EQ(tag.LoadFromStream(stream), wavresult::kSuccess);
    return tag;
}

// Values are read up to their first zero byte. "Title\0" loses the zero, "Even" has none to lose,
// and the pad byte of the odd "Odd" field is not part of the value. "x\0y" stops at the zero, so
// the "y" is dropped from the text but still kept in the unchanged file's bytes.
TEST(WAVChunks, InfoValuesLoseOnlyTheirTerminatingZero) {
    const TBytes file = Riff(Cat({Fmt(), Info({{"INAM", Bytes(std::string("Title\0", 6))},  // as written
                                               {"IART", Bytes("Even")},                      // no zero byte
                                               {"ICMT", Bytes("Odd")},                       // odd, with a pad byte
                                               {"ISRC", Bytes(std::string("x\0y", 3))}}),
                                  Chunk("data", kAudio)}));
    TWAVTag tag = Loaded(file);
    EXPECT_EQ(tag.GetText(u"INAM"), u"Title");
    EXPECT_EQ(tag.GetText(u"IART"), u"Even");
    EXPECT_EQ(tag.GetText(u"ICMT"), u"Odd");
    EXPECT_EQ(tag.GetText(u"ISRC"), u"x");
    // Unchanged, nothing is rewritten: every field keeps its bytes.
    EXPECT_EQ(Saved(tag, file), file);
}

// The file starts with five top chunks: fmt, the adtl LIST, the INFO LIST, data and junk. The new
// bext chunk is put in front, making six. The INFO LIST grows but keeps its place between the adtl
// LIST and data.
TEST(WAVChunks, NewChunksGoInFrontAndChangedOnesStayWhereTheyAre) {
    const TBytes list = Chunk("LIST", Cat({Bytes("adtl"), Chunk("labl", Bytes("label"))}));
    const TBytes file = Riff(Cat({Fmt(), list, Info({{"INAM", Bytes(std::string("Old\0", 4))}}), Chunk("data", kAudio),
                                  Chunk("junk", Bytes("tail"))}));
    TWAVTag tag = Loaded(file);
    tag.SetText(u"INAM", u"A longer title");
    tag.BEXT.SetText("Description", u"New description");
    const TBytes saved = Saved(tag, file);

    const auto chunks = TopChunks(saved);
    ASSERT_EQ(chunks.size(), 6u);
    EXPECT_EQ(chunks[0].first, "bext");
    EXPECT_EQ(chunks[1].first, "fmt ");
    EXPECT_EQ(chunks[2], TopChunks(file)[1]);  // the other LIST chunk as it was
    EXPECT_EQ(chunks[3].first, "LIST");
    EXPECT_EQ(chunks[4], TopChunks(file)[3]);  // data
    EXPECT_EQ(chunks[5], TopChunks(file)[4]);
    // The RIFF size at offset 4 counts every byte after the "RIFF" id and the size field itself.
    EXPECT_EQ(U32At(saved, 4), saved.size() - 8);
    TWAVTag again = Loaded(saved);
    EXPECT_EQ(again.GetText(u"INAM"), u"A longer title");
    EXPECT_EQ(again.BEXT.GetText("Description"), u"New description");
    EXPECT_EQ(again.BEXT.GetNumber("Version"), 1u);  // a new bext is written as version 1
    // Saving the reloaded tag onto its own file changes nothing.
    EXPECT_EQ(Saved(again, saved), saved);
}

// A blank tag removes the INFO LIST and the bext chunk wherever they stand. The other three chunks
// keep their order, even though INFO came before fmt.
TEST(WAVChunks, EmptyTagDropsTheTagChunksOnly) {
    const TBytes file = Riff(Cat({Info({{"INAM", Bytes(std::string("T\0", 2))}}), Fmt(), Chunk("bext", TBytes(602, 0x41)),
                                  Chunk("data", kAudio), Chunk("id3 ", Bytes("ID3-ish"))}));
    TWAVTag empty;
    const TBytes saved = Saved(empty, file);
    const auto chunks = TopChunks(saved);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].first, "fmt ");
    EXPECT_EQ(chunks[1].first, "data");
    EXPECT_EQ(chunks[2].first, "id3 ");
    EXPECT_EQ(U32At(saved, 4), saved.size() - 8);
}

// An RF64 file that ends with an odd-sized ds64 whose pad byte is missing:
// new chunks behind it start where a reader looks for them, after the pad.
TEST(WAVChunks, NewChunksBehindAnUnpaddedDs64ReadBack) {
    // The ds64 body is 8 + 8 + 8 + 4 + 1 = 29 bytes. The RIFF size written into it is 4 for
    // "WAVE", plus 8 for the chunk header, plus the 29 body bytes: 41.
    TBytes ds64;
    PutU64LE(ds64, 8 + 4 + 29);  // RIFF size
    PutU64LE(ds64, 0);           // data size
    PutU64LE(ds64, 0);           // sample count
    PutU32LE(ds64, 0);           // table length
    ds64.push_back(0x5A);        // one byte more: odd, and the file ends before its pad byte
    TBytes file = Cat({Bytes("RF64"), TBytes{0xFF, 0xFF, 0xFF, 0xFF}, Bytes("WAVE"), Chunk("ds64", ds64)});
    // Drops the pad byte that follows the odd ds64 body, so the file is 12 + 8 + 29 = 49 bytes.
    file.pop_back();
    TWAVTag tag = Loaded(file);
    tag.SetText(u"INAM", u"Title");
    int result = -1;
    const TBytes saved = Saved(tag, file, &result);
    ASSERT_EQ(result, wavresult::kSuccess);
    // Offsets 20 to 27 hold ds64's 64-bit RIFF size, which the save must rewrite. Everything from
    // 28 to the old end must match.
    EXPECT_TRUE(std::equal(file.begin() + 28, file.end(), saved.begin() + 28));  // behind ds64's RIFF size
    // The save first writes the missing pad at offset 49, so the INFO chunk starts on an even
    // offset.
    EXPECT_EQ(saved[file.size()], 0);                                           // the pad byte
    EXPECT_EQ(TByteReader(saved.data() + 20, 8).U64LE(), saved.size() - 8);
    TWAVTag again = Loaded(saved);
    EXPECT_EQ(again.GetText(u"INAM"), u"Title");
    EXPECT_EQ(Saved(again, saved), saved);
}

// Writers that leave the last chunk's pad byte out of the RIFF size: a
// replaced last chunk gets a size that covers it, and the file saves again
// unchanged.
TEST(WAVChunks, ALastChunkWhosePadByteLiesOutsideTheRiffSize) {
    // With 602 zero bytes as the fixed part, one more character makes the body 603 bytes.
    TBytes bext(602, 0);
    bext.push_back('x');  // a coding history of one character: an odd chunk
    TBytes file = Riff(Cat({Fmt(), Chunk("data", kAudio), Chunk("bext", bext)}));
    // Takes the pad byte out of the RIFF size, as those writers do: one less than Riff() wrote.
    const uint32_t withoutPad = U32At(file, 4) - 1;
    // Writes the smaller size back, little-endian, into bytes 4 to 7.
    for (int i = 0; i < 4; ++i) file[4 + i] = static_cast<uint8_t>(withoutPad >> (8 * i));
    TWAVTag tag = Loaded(file);
    tag.SetText(u"INAM", u"Even");
    // "xy" makes the bext body 604 bytes, even, so the replaced last chunk gets no pad.
    tag.BEXT.SetText("CodingHistory", u"xy");
    int result = -1;
    const TBytes saved = Saved(tag, file, &result);
    ASSERT_EQ(result, wavresult::kSuccess);
    EXPECT_EQ(U32At(saved, 4), saved.size() - 8);
    TWAVTag again = Loaded(saved);
    EXPECT_EQ(again.GetText(u"INAM"), u"Even");
    EXPECT_EQ(Saved(again, saved, &result), saved);
    EXPECT_EQ(result, wavresult::kSuccess);
}

// Every case leaves the stream's bytes untouched and returns its own error code. "RIFF" with form
// type "AVI " counts as not a WAVE file, like a file that isn't RIFF at all.
TEST(WAVChunks, StructureErrors) {
    TWAVTag tag;
    tag.SetText(u"INAM", u"x");
    struct TCase {
        const char* Name;
        TBytes File;
        int Expected;
    } cases[] = {
        {"not RIFF", Bytes("OggS and more bytes than a header"), wavresult::kNotWave},
        {"AVI", Cat({Bytes("RIFF"), TBytes{4, 0, 0, 0}, Bytes("AVI ")}), wavresult::kNotWave},
        {"chunk past the end", Riff(Cat({Fmt(), Chunk("data", kAudio, 100000)})), wavresult::kDamaged},
        {"RF64 without ds64", Cat({Bytes("RF64"), TBytes{0xFF, 0xFF, 0xFF, 0xFF}, Bytes("WAVE"), Fmt()}),
         wavresult::kDamaged},
    };
    for (const TCase& c : cases) {
        int result = -1;
        EXPECT_EQ(Saved(tag, c.File, &result), c.File) << c.Name;
        EXPECT_EQ(result, c.Expected) << c.Name;
    }
}

// The data chunk claims 0xFFFFFFC0 bytes, so the RIFF size is close to the 32-bit maximum. Adding
// an INFO chunk for the title would push it past that, and the save must report kTooLarge rather
// than write.
TEST(WAVChunks, TheRiffSizeLimitIsCheckedBeforeWriting) {
    const uint32_t dataSize = 0xFFFFFFC0;
    TBytes head = Cat({Bytes("RIFF"), TBytes(4, 0), Bytes("WAVE"), Fmt(), Bytes("data")});
    PutU32LE(head, dataSize);
    const int64_t size = static_cast<int64_t>(head.size()) + dataSize;
    // The file size less the 8 bytes of "RIFF" and the size field still fits in 32 bits before the
    // tag is added.
    const uint32_t riffSize = static_cast<uint32_t>(size - 8);
    std::copy_n(reinterpret_cast<const uint8_t*>(&riffSize), 4, head.begin() + 4);
    // The stream is given only head, together with the full size of the file it stands for.
    test::TSparseStream stream(head, size);
    TWAVTag tag;
    tag.SetText(u"INAM", u"A title that does not fit any more");
    EXPECT_EQ(tag.SaveToStream(stream), wavresult::kTooLarge);
}

TEST(WAVChunks, BextAndCartFieldsAsItems) {
    TBEXT bext;
    bext.SetText("Description", u"Déjà vu");
    // The largest 64-bit value, which must come back as the same digits.
    bext.SetText("TimeReference", u"18446744073709551615");
    bext.SetText("Version", u"2");
    // The UMID is set from hex digits and read back as hex pairs separated by blanks, "06 0A 2B 34
    // 01 01 ...".
    bext.SetUMID(u"0x060A2B34 0101");
    // -2300 kept to 16 bits reads back unsigned: 65536 - 2300 = 63236, as checked below.
    bext.SetText("LoudnessValue", u"-2300");  // kept to 16 bits
    bext.SetText("CodingHistory", u"A=PCM\r\n");
    TCART cart;
    cart.SetText("LevelReference", u"4294967295");
    cart.SetText("PostTimer2", u"MRK 48000");
    // The usage is the four characters "SEG " and the value 7, so the item text has two blanks.
    cart.SetText("PostTimer3", u"SEG  7");  // a usage that ends in a blank
    const TBytes file = Riff(Cat({Fmt(), Chunk("bext", bext.ChunkData()), Chunk("cart", cart.ChunkData()),
                                  Chunk("data", kAudio)}));
    TTags tags;
    TMemoryStream stream(file);
    ASSERT_EQ(tags.LoadFromStream(stream), 0);
    EXPECT_EQ(tags.GetText(u"BEXT Description"), u"Déjà vu");
    EXPECT_EQ(tags.GetText(u"BEXT TimeReference"), u"18446744073709551615");
    EXPECT_EQ(tags.GetText(u"BEXT UMID").substr(0, 17), u"06 0A 2B 34 01 01");
    EXPECT_EQ(tags.GetText(u"BEXT LoudnessValue"), u"63236");
    EXPECT_EQ(tags.GetText(u"BEXT CodingHistory"), u"A=PCM\r\n");
    EXPECT_EQ(tags.GetText(u"CART LevelReference"), u"4294967295");
    EXPECT_EQ(tags.GetText(u"CART PostTimer2"), u"MRK 48000");
    EXPECT_EQ(tags.GetText(u"CART PostTimer3"), u"SEG  7");
    // A post timer that was never set reads as a blank followed by 0.
    EXPECT_EQ(tags.GetText(u"CART PostTimer0"), u" 0");
    // The cart was built without a version, so the item is empty until a save writes "0101".
    EXPECT_EQ(tags.GetText(u"CART Version"), u"");

    TCARTTimer timer;
    // Post timers are numbered from 0. Index 3 is the one set above, and 8 is out of range, so it
    // returns false.
    EXPECT_TRUE(tags.Native<TWAVTag>().GetCARTPostTimer(3, timer));
    EXPECT_EQ(timer.Usage, "SEG ");
    EXPECT_EQ(timer.Value, 7u);
    EXPECT_FALSE(tags.Native<TWAVTag>().GetCARTPostTimer(8, timer));

    // Saved back unchanged, every byte stays.
    TMemoryStream out(file);
    // With nothing changed, the save through TTags writes the WAV tag and the bytes stay as they
    // were.
    EXPECT_EQ(tags.SaveToStream(out, true, ttWAV), 0);
    EXPECT_EQ(out.Bytes(), file);

    // Deleting an item resets its field; a cart without version gets "0101".
    tags.Delete(u"BEXT TimeReference");
    // Replaces the post timer with usage "END " and value 1.
    tags.SetText(u"CART PostTimer2", u"END 1");
    EXPECT_EQ(tags.SaveToStream(out, true, ttWAV), 0);
    TTags again;
    TMemoryStream reread(out.Bytes());
    ASSERT_EQ(again.LoadFromStream(reread), 0);
    // A deleted bext field comes back as 0 rather than as a missing item.
    EXPECT_EQ(again.GetText(u"BEXT TimeReference"), u"0");
    EXPECT_EQ(again.GetText(u"CART PostTimer2"), u"END 1");
    EXPECT_EQ(again.GetText(u"CART Version"), u"0101");
    EXPECT_EQ(again.GetText(u"BEXT Description"), u"Déjà vu");
}

TEST(WAVChunks, MappingOfInfoFields) {
    TStringList pairs = {u"producer=Ann", u"mix=Bob"};
    TWAVTag lists;
    // Builds the bytes that a TIPL field holds for these pairs, to place them in the INFO chunk by
    // hand.
    lists.SetList(u"TIPL", pairs);
    const TBytes tipl = lists.Frames[0]->Value;
    const TBytes file = Riff(Cat({Fmt(), Info({{"ITRK", Bytes(std::string("7/10\0", 5))},
                                               {"IALB", Bytes(std::string("Old album\0", 10))},
                                               {"IXYZ", Bytes(std::string("Unknown\0", 8))},
                                               {"TIPL", tipl}}),
                                  Chunk("data", kAudio)}));
    TTags tags;
    TMemoryStream stream(file);
    ASSERT_EQ(tags.LoadFromStream(stream), 0);
    // "7/10" in ITRK is split at the slash into TRACKNUMBER 7 and TOTALTRACKS 10.
    EXPECT_EQ(tags.GetText(u"TRACKNUMBER"), u"7");
    EXPECT_EQ(tags.GetText(u"TOTALTRACKS"), u"10");
    EXPECT_EQ(tags.GetText(u"ALBUM"), u"Old album");
    // IXYZ has no item name, so Exists gives -1, yet the field is kept in the file as shown below.
    EXPECT_EQ(tags.Exists(u"IXYZ"), -1);
    // Each pair of the list is read back as one line ending in "\r\n".
    EXPECT_EQ(tags.GetText(u"TIPL"), u"producer=Ann\r\nmix=Bob\r\n");

    // Nothing changed: nothing written, the total and the list included.
    TMemoryStream out(file);
    EXPECT_EQ(tags.SaveToStream(out, true, ttWAV), 0);
    EXPECT_EQ(out.Bytes(), file);

    // ALBUM is written to IPRD, while IALB keeps the old album, as checked below.
    tags.SetText(u"ALBUM", u"New album");
    tags.Add(u"ARTIST")->Value = u"A";
    tags.Add(u"ARTIST")->Value = u"B";
    EXPECT_EQ(tags.SaveToStream(out, true, ttWAV), 0);
    TWAVTag saved = Loaded(out.Bytes());
    EXPECT_EQ(saved.GetText(u"IPRD"), u"New album");
    EXPECT_EQ(saved.GetText(u"IALB"), u"Old album");
    // Two ARTIST values go into one IART field joined by ", ".
    EXPECT_EQ(saved.GetText(u"IART"), u"A, B");
    EXPECT_EQ(saved.GetText(u"ITRK"), u"7/10");
    EXPECT_EQ(saved.GetText(u"IXYZ"), u"Unknown");
    EXPECT_EQ(saved.FrameTypeCount(u"TIPL"), 1);
    TStringList list;
    EXPECT_TRUE(saved.GetList(u"TIPL", list));
    EXPECT_EQ(list, pairs);
}

// Each line is split at its first "=", so INAM keeps the later "=" in its value. "=no ID" is
// dropped, and the ICMT frame added before loading is gone, leaving two frames.
TEST(WAVChunks, InfoLinesOfAnOutsideLibrary) {
    TTags tags;
    tags.Native<TWAVTag>().AddTextFrame(u"ICMT", u"replaced");
    tags.LoadNullTerminatedWAVRIFFINFOStrings({u"INAM=Title=With Equals", u"=no ID", u"IART=Artist"});
    EXPECT_TRUE(tags.Loaded);
    const TWAVTag& wav = tags.Native<TWAVTag>();
    EXPECT_TRUE(wav.Loaded);
    ASSERT_EQ(wav.Count(), 2);
    EXPECT_EQ(wav.GetText(u"INAM"), u"Title=With Equals");
    // Maps the native frames to items, IART giving ARTIST.
    tags.LoadTags();
    EXPECT_EQ(tags.GetText(u"ARTIST"), u"Artist");
}

// An empty stream gets a RIFF header and the INFO LIST only, with no fmt or data chunk.
TEST(WAVChunks, EmptyStreamBecomesABareFileWithTheTag) {
    TWAVTag tag;
    tag.SetText(u"INAM", u"Only");
    TMemoryStream stream;
    EXPECT_EQ(tag.SaveToStream(stream), 0);
    EXPECT_EQ(stream.Bytes(), Riff(Info({{"INAM", Bytes(std::string("Only\0", 5))}})));
}

TEST(WAVChunks, SpeechEvents) {
    TBytes events;
    // Each event has a 24-byte header, 2 + 2 + 4 + 8 + 4 + 4 bytes, followed by extra.
    auto event = [&](uint16_t id, uint32_t wParam, const TBytes& extra) {
        PutU16LE(events, id);
        PutU16LE(events, 1);
        PutU32LE(events, 2);
        PutU64LE(events, 3);
        PutU32LE(events, wParam);
        PutU32LE(events, 4);
        events.insert(events.end(), extra.begin(), extra.end());
    };
    // wParam 2 is the token data length, so only 0x01 0xAB come back as TokenData.
    event(3, 2, {0x01, 0xAB, 0, 0, 0, 0});  // token data, to a multiple of 4 and 2 more
    event(1, 0, {});
    event(4, 1000, {});                     // a bookmark longer than the chunk: the list ends
    // Only 9 bytes follow the bookmark's header, far fewer than its wParam of 1000, so reading
    // stops with two events.
    events.resize(events.size() + 9, 0);
    const TBytes file = Riff(Cat({Fmt(), Chunk("EVNT", events), Chunk("data", kAudio)}));
    TWAVTag tag = Loaded(file);
    ASSERT_TRUE(tag.EVNT.Loaded);
    ASSERT_EQ(tag.EventCount(), 2);
    EXPECT_EQ(tag.Event(0)->TokenData, (TBytes{0x01, 0xAB}));
    EXPECT_EQ(tag.Event(1)->EventID, 1);
    // The 64-bit field, written as 3 for each event.
    EXPECT_EQ(tag.Event(1)->AudioStreamOffset, 3u);
    // An index past the last event gives nullptr.
    EXPECT_EQ(tag.Event(2), nullptr);
}

// Zero channels, rate and block size must give zeros rather than a division by zero. The data
// start is 12 for the RIFF header, plus 24 for fmt's header and 16-byte body, plus 8 for data's
// header: 44.
TEST(WAVChunks, StreamPropertiesWithoutDivisionsByZero) {
    TBytes fmt(16, 0);  // every field 0
    const TBytes file = Riff(Cat({Chunk("fmt ", fmt), Chunk("data", kAudio)}));
    TWAVTag tag = Loaded(file);
    EXPECT_EQ(tag.PlayTime, 0);
    EXPECT_EQ(tag.SampleCount, 0);
    EXPECT_EQ(tag.SampleDataSize, 400);
    EXPECT_EQ(tag.SampleDataStartPosition, 12 + 24 + 8);
}

}  // namespace
}  // namespace velmora::wavtest
