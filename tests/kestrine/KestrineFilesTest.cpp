// Loading, saving and removal through the flat interface, on real files
// that peers read back.
#include <sys/stat.h>

#include <algorithm>

#include "tests/kestrine/KestrineTestSupport.h"

namespace kestrine::test {
namespace {

// Copies exactly size bytes starting at data, so a library buffer is compared as it is, embedded
// zero bytes included.
std::vector<uint8_t> Bytes(const void* data, int64_t size) {
    const auto* begin = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(begin, begin + size);
}

// The fixture carries an ID3v2 tag and an ID3v1 trailer, so each of those answers 1 while formats
// absent from the file answer 0.
TEST(KestrineFiles, LoadsEveryFormatOfAFileAndReportsMissingOnes) {
    TInstance in;
    EXPECT_EQ(in.Load(FixturePath("id3v23-id3v1-ffmpeg.mp3")), VELMORA_OK);
    EXPECT_EQ(Velmora_Loaded(in, VELMORA_TT_AUTOMATIC), 1);
    EXPECT_EQ(Velmora_Loaded(in, VELMORA_TT_ID3V2), 1);
    EXPECT_EQ(Velmora_Loaded(in, VELMORA_TT_ID3V1), 1);
    EXPECT_EQ(Velmora_Loaded(in, VELMORA_TT_LYRICS2), 0);
    EXPECT_EQ(Velmora_Loaded(in, VELMORA_TT_FLAC), 0);
    EXPECT_EQ(in.Get(u"TITLE"), "FFmpeg Title");
    // The automatic form counts the items merged from every loaded format; the priority test below
    // expects this same count of 6 after merging again.
    EXPECT_EQ(Velmora_TagCount(in, VELMORA_TT_AUTOMATIC), 6);
    EXPECT_GT(Velmora_GetTagSize(in, VELMORA_TT_ID3V2), 10);
    EXPECT_EQ(Velmora_GetTagSize(in, VELMORA_TT_ID3V1), 128);
    // The automatic size is the sum of the sizes of the formats found, here the ID3v2 tag plus the
    // 128-byte trailer.
    EXPECT_EQ(Velmora_GetTagSize(in, VELMORA_TT_AUTOMATIC),
              Velmora_GetTagSize(in, VELMORA_TT_ID3V2) + Velmora_GetTagSize(in, VELMORA_TT_ID3V1));
    EXPECT_EQ(Velmora_GetTagSize(in, VELMORA_TT_MP4), 0);

    TInstance lyrics;
    ASSERT_EQ(lyrics.Load(FixturePath("id3v1-lyrics3.mp3")), VELMORA_OK);
    // A separate instance, because the Lyrics3 fixture has to be loaded without disturbing the one
    // under test.
    EXPECT_EQ(Velmora_Loaded(lyrics, VELMORA_TT_LYRICS2), 1);

    // A missing file is the container's 5; the instance is then empty.
    EXPECT_EQ(in.Load("/nonexistent/missing.mp3"), VELMORA_CANNOT_OPEN);
    // The failed load has cleared what the earlier successful load put in the instance, so nothing
    // still counts as loaded.
    EXPECT_EQ(Velmora_Loaded(in, VELMORA_TT_AUTOMATIC), 0);
    EXPECT_EQ(Velmora_TagCount(in, VELMORA_TT_AUTOMATIC), 0);
    // A file without tags loads (0) with nothing in it.
    EXPECT_EQ(in.Load(FixturePath("plain.mp3")), VELMORA_OK);
    EXPECT_EQ(Velmora_Loaded(in, VELMORA_TT_AUTOMATIC), 0);
    // On this build the load from the audio library's channel answers with the no-audio-library
    // status instead of trying to load.
    EXPECT_EQ(Velmora_LoadFromBASS(in, 1), VELMORA_NO_AUDIO_LIBRARY);
}

TEST(KestrineFiles, ALoadOfOneFormatTakesItsItemsAndSavesOnlyIt) {
    VELMORA_REQUIRE_TOOLS("ffmpeg", "mutagen");
    TTempDir dir;
    const std::string file = dir.CopyFixture("id3v23-id3v1-ffmpeg.mp3");
    // The audio checksum is taken before the save so that the save can be shown to leave the audio
    // stream alone.
    const std::string audio = AudioMd5(file);
    const std::vector<uint8_t> before = ReadFileBytes(file);
    TInstance in;
    // Only the ID3v1 trailer is loaded, so the instance holds that format alone and the save below
    // writes only that format.
    ASSERT_EQ(in.Load(file, VELMORA_TT_ID3V1), VELMORA_OK);
    EXPECT_EQ(Velmora_Loaded(in, VELMORA_TT_ID3V1), 1);
    ASSERT_EQ(Velmora_SetTag(in, u"TITLE", u"Only the trailer", VELMORA_TT_AUTOMATIC), 1);
    ASSERT_EQ(in.Save(file), VELMORA_OK);

    const std::vector<uint8_t> after = ReadFileBytes(file);
    // The trailer is rewritten in place with its fixed size, so the file keeps its length.
    ASSERT_EQ(after.size(), before.size());
    // Every byte up to the last 128, which means the ID3v2 tag and the audio, must be unchanged;
    // only the trailer differs.
    EXPECT_TRUE(std::equal(before.begin(), before.end() - 128, after.begin())) << "the ID3v2 tag was rewritten";
    TPeerTags peer = PeerTags(file);
    EXPECT_EQ(peer.Get("id3v1.title"), "Only the trailer");
    // The ID3v2 title still holds the fixture's value, read by the peer tool.
    EXPECT_EQ(peer.Get("id3v2.TIT2"), "FFmpeg Title");
    EXPECT_EQ(AudioMd5(file), audio);
}

TEST(KestrineFiles, SavesThatPeersReadBackWithTheAudioUnchanged) {
    VELMORA_REQUIRE_TOOLS("ffmpeg", "mutagen");
    TTempDir dir;
    const std::string file = dir.CopyFixture("id3v24-mutagen.mp3");
    const std::string audio = AudioMd5(file);
    TInstance in;
    ASSERT_EQ(in.Load(file), VELMORA_OK);
    // A title with non-ASCII characters must reach the peer tool unchanged as UTF-8.
    ASSERT_EQ(Velmora_SetTag(in, u"TITLE", u"Über den Wolken ☁", VELMORA_TT_AUTOMATIC), 1);
    ASSERT_EQ(Velmora_SetTag(in, u"ALBUM", nullptr, VELMORA_TT_AUTOMATIC), 1);  // an empty value deletes
    // Adding appends a third value to the artist frame, so the two values from the fixture stay
    // before it.
    ASSERT_EQ(Velmora_AddTag(in, u"ARTIST", u"Third Artist", VELMORA_TT_AUTOMATIC), VELMORA_OK);
    ASSERT_EQ(in.Save(file), VELMORA_OK);

    TPeerTags peer = PeerTags(file);
    ASSERT_TRUE(peer.Ok) << peer.Error;
    EXPECT_EQ(peer.Get("id3v2.TIT2"), "Über den Wolken ☁");
    EXPECT_FALSE(peer.Has("id3v2.TALB"));
    EXPECT_EQ(peer.GetAll("id3v2.TPE1"), (std::vector<std::string>{"First Artist", "Second Artist", "Third Artist"}));
    EXPECT_EQ(peer.Get("id3v2.TXXX:CATALOGNUMBER"), "CAT-0042");  // untouched items stay
    // The chapter frame, which the test never touches, survives the rewrite as exactly one frame.
    EXPECT_EQ(peer.GetAll("id3v2.CHAP:ch0").size(), 1u);
    EXPECT_EQ(AudioMd5(file), audio);

    // SaveEx reads the file back: the instance now describes it as written.
    ASSERT_EQ(Velmora_SetTag(in, u"GENRE", u"Blues", VELMORA_TT_AUTOMATIC), 1);
    ASSERT_EQ(Velmora_SaveEx(in, U16(file).c_str(), VELMORA_TT_AUTOMATIC), VELMORA_OK);
    // The new genre is seen through the instance right after the save because the instance was
    // filled again from the written file.
    EXPECT_EQ(in.Get(u"GENRE"), "Blues");
    EXPECT_EQ(Velmora_Loaded(in, VELMORA_TT_ID3V2), 1);
}

TEST(KestrineFiles, AnMP4FileTakesFreeformAndXtraItemsThroughTheMP4Form) {
    VELMORA_REQUIRE_TOOLS("ffmpeg", "mutagen");
    TTempDir dir;
    const std::string file = dir.CopyFixture("mp4-mutagen.m4a");
    const std::string audio = AudioMd5(file);
    TInstance in;
    ASSERT_EQ(in.Load(file), VELMORA_OK);
    EXPECT_EQ(Velmora_Loaded(in, VELMORA_TT_MP4), 1);
    EXPECT_GT(Velmora_GetTagSize(in, VELMORA_TT_MP4), 0);
    // The fixture holds two pictures; the same two must still be there, in order, after the save
    // below.
    EXPECT_EQ(Velmora_CoverArtCount(in, VELMORA_TT_MP4), 2);
    // Name "----" together with NameValue "MOOD" picks the freeform item; Value and MeanValue are
    // left null so that GetTagEx fills them in.
    VelmoraMP4TagItem mood{u"----", nullptr, 0, u"MOOD", nullptr, 0, 0, 0};
    ASSERT_EQ(Velmora_GetTagEx(in, VELMORA_TT_MP4, &mood), 1);
    EXPECT_EQ(U8(mood.Value), "calm");
    EXPECT_EQ(U8(mood.MeanValue), "com.apple.iTunes");
    EXPECT_EQ(mood.DataType, 1) << "UTF-8 text";
    struct TExpected {
        const char* Name;
        const char* NameValue;
        const char* MeanValue;
        int32_t DataType;
    };
    // TITLE and BPM are plain atoms without name or mean; the "Private" freeform item carries
    // both, under its own mean.
    const TExpected expected[] = {{"TITLE", "", "", 1},
                                  {"BPM", "", "", 21},  // tmpo: a big-endian integer
                                  {"Private", "Private", "org.example", 1}};
    for (const TExpected& e : expected) {
        VelmoraMP4TagItem record{};
        int32_t index = -1;
        // Indexes are walked until the named item turns up or the call answers 0 at the end of the
        // list; the loop stops on a match, so record still holds that item.
        for (int32_t i = 0; index < 0 && Velmora_GetTagByIndexEx(in, i, VELMORA_TT_MP4, &record); ++i)
            if (U8(record.Name) == e.Name) index = i;
        ASSERT_GE(index, 0) << e.Name;
        EXPECT_EQ(U8(record.NameValue), e.NameValue) << e.Name;
        EXPECT_EQ(U8(record.MeanValue), e.MeanValue) << e.Name;
        EXPECT_EQ(record.DataType, e.DataType) << e.Name;
    }

    // Writing the MOOD freeform item replaces the "calm" read above with "relaxed", keeping the
    // same mean.
    VelmoraMP4TagItem freeform{u"----", u"relaxed", 0, u"MOOD", u"com.apple.iTunes", 1, 1, 0};
    ASSERT_EQ(Velmora_SetTagEx(in, VELMORA_TT_MP4, &freeform), 1);
    // The Xtra form takes the Windows Media field name with its WM/ prefix, with no name or mean.
    VelmoraMP4TagItem xtra{u"WM/Producer", u"A Producer", 0, nullptr, nullptr, 0, 0, 0};
    ASSERT_EQ(Velmora_SetTagEx(in, VELMORA_TT_MP4_XTRA, &xtra), 1);
    ASSERT_EQ(Velmora_SetTag(in, u"TITLE", u"Kestrine Title", VELMORA_TT_AUTOMATIC), 1);
    ASSERT_EQ(in.Save(file), VELMORA_OK);

    TPeerTags peer = PeerTags(file);
    ASSERT_TRUE(peer.Ok) << peer.Error;
    EXPECT_EQ(peer.Get("mp4.\u00A9nam"), "Kestrine Title");
    EXPECT_EQ(peer.Get("mp4.----:com.apple.iTunes:MOOD"), "relaxed");
    // The freeform item that no call touched keeps its value through the save.
    EXPECT_EQ(peer.Get("mp4.----:org.example:Private"), "kept as it is");
    // Both pictures come through the save, still in their original order.
    EXPECT_EQ(peer.GetAll("mp4.covr"), (std::vector<std::string>{"cover:207", "cover:96"}));
    EXPECT_EQ(AudioMd5(file), audio);
    TInstance back;
    ASSERT_EQ(back.Load(file), VELMORA_OK);
    EXPECT_EQ(back.Get(u"Producer"), "A Producer") << "the Xtra field, read back without its WM/";
}

// The fixture copy is made read-only before loading, so the load still succeeds while the save has
// to be refused.
TEST(KestrineFiles, AFailedSaveLeavesTheFileAsItWas) {
    TTempDir dir;
    const std::string file = dir.CopyFixture("id3v23-mutagen.mp3");
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    // Taken after the chmod so the comparison covers only what the failed save could have changed.
    const std::vector<uint8_t> before = ReadFileBytes(file);
    TInstance in;
    ASSERT_EQ(in.Load(file), VELMORA_OK);
    ASSERT_EQ(Velmora_SetTag(in, u"TITLE", u"Refused", VELMORA_TT_AUTOMATIC), 1);
    EXPECT_NE(in.Save(file), VELMORA_OK);
    // A refused save must not leave a partly written file behind.
    EXPECT_EQ(ReadFileBytes(file), before);
}

TEST(KestrineFiles, FileImagesInMemoryAreSavedAndStrippedIntoBuffersOfTheirOwn) {
    VELMORA_REQUIRE_TOOLS("ffmpeg", "mutagen");
    TTempDir dir;
    const std::string original = FixturePath("id3v23-mutagen.mp3");
    const std::vector<uint8_t> image = ReadFileBytes(original);
    TInstance in;
    ASSERT_EQ(Velmora_LoadFromMemory(in, image.data(), static_cast<int64_t>(image.size()), VELMORA_TT_AUTOMATIC, 1),
              VELMORA_OK);
    EXPECT_EQ(in.Get(u"ALBUM"), "Mutagen Album");
    // The format is recognised from the bytes in memory alone, with no file name to go on.
    EXPECT_EQ(Velmora_GetAudioFormatMemory(image.data(), static_cast<int64_t>(image.size())), VELMORA_AF_MPEG);
    ASSERT_EQ(Velmora_SetTag(in, u"TITLE", u"From memory", VELMORA_TT_AUTOMATIC), 1);

    void* saved = nullptr;
    int64_t savedSize = 0;
    // The saved image goes into a new buffer the library hands out in saved and savedSize; it
    // stays valid until released with FreeSaveHandle.
    ASSERT_EQ(Velmora_SaveToMemory(in, image.data(), static_cast<int64_t>(image.size()), VELMORA_TT_AUTOMATIC, &saved,
                                   &savedSize),
              VELMORA_OK);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(image, ReadFileBytes(original)) << "the caller's image is not written into";
    const std::string savedFile = dir.File("saved.mp3");
    // The buffer is written out so the peer tools, which read files, can check the title and the
    // audio.
    WriteFileBytes(savedFile, Bytes(saved, savedSize));
    EXPECT_EQ(PeerTags(savedFile).Get("id3v2.TIT2"), "From memory");
    EXPECT_EQ(AudioMd5(savedFile), AudioMd5(original));
    EXPECT_EQ(Velmora_FreeSaveHandle(saved), 1);
    // Releasing the same buffer twice is detected and answered with 0.
    EXPECT_EQ(Velmora_FreeSaveHandle(saved), 0) << "released twice";

    // The same from a file, which stays untouched.
    const std::string copy = dir.CopyFixture("id3v23-mutagen.mp3");
    // Saving from a file path with the same instance yields the same bytes as the save from
    // memory, while the file is only read.
    ASSERT_EQ(Velmora_SaveToMemoryEx(in, U16(copy).c_str(), VELMORA_TT_ID3V2, &saved, &savedSize), VELMORA_OK);
    EXPECT_EQ(Bytes(saved, savedSize), ReadFileBytes(savedFile));
    EXPECT_EQ(ReadFileBytes(copy), image);
    EXPECT_EQ(Velmora_FreeSaveHandle(saved), 1);
    EXPECT_EQ(Velmora_SaveToMemoryEx(in, u"/nonexistent/x.mp3", VELMORA_TT_ID3V2, &saved, &savedSize),
              VELMORA_CANNOT_OPEN);
    // A failed save sets the output pointer to null; before the call it still held the address of
    // the buffer already released.
    EXPECT_EQ(saved, nullptr);

    // Removal hands out the stripped image; the buffer outlives the instance.
    void* stripped = nullptr;
    int64_t strippedSize = 0;
    ASSERT_EQ(Velmora_RemoveTagFromMemory(image.data(), static_cast<int64_t>(image.size()), VELMORA_TT_AUTOMATIC,
                                          &stripped, &strippedSize),
              VELMORA_OK);
    // Stripping every format from the tagged fixture gives back exactly the untagged fixture, so
    // both hold the same audio bytes.
    EXPECT_EQ(Bytes(stripped, strippedSize), ReadFileBytes(FixturePath("plain.mp3")));
    EXPECT_EQ(Velmora_FreeSaveHandle(stripped), 1);
    int dummy = 0;
    EXPECT_EQ(Velmora_FreeSaveHandle(&dummy), 0) << "not a buffer of the library";
}

TEST(KestrineFiles, RemovalStripsTheChosenFormats) {
    VELMORA_REQUIRE_TOOLS("ffmpeg", "mutagen");
    TTempDir dir;
    const std::string file = dir.CopyFixture("id3v23-id3v1-ffmpeg.mp3");
    const std::string audio = AudioMd5(file);
    // Only the ID3v1 trailer goes; the ID3v2 tag is still read by the peer tool afterwards.
    ASSERT_EQ(Velmora_RemoveTag(U16(file).c_str(), VELMORA_TT_ID3V1), VELMORA_OK);
    TPeerTags peer = PeerTags(file);
    EXPECT_FALSE(peer.HasPrefix("id3v1."));
    EXPECT_EQ(peer.Get("id3v2.TIT2"), "FFmpeg Title");
    // The automatic type then removes what remains, the ID3v2 tag.
    ASSERT_EQ(Velmora_RemoveTag(U16(file).c_str(), VELMORA_TT_AUTOMATIC), VELMORA_OK);
    EXPECT_FALSE(PeerTags(file).HasPrefix("id3v2."));
    EXPECT_EQ(AudioMd5(file), audio);
    // Removal from a missing file answers with the invalid-input status, unlike Load, which
    // answers cannot-open.
    EXPECT_EQ(Velmora_RemoveTag(u"/nonexistent/missing.mp3", VELMORA_TT_AUTOMATIC), VELMORA_INVALID_INPUT);
    EXPECT_EQ(Velmora_RemoveTag(U16(file).c_str(), VELMORA_TT_LYRICS2), VELMORA_UNEXPECTED);
}

TEST(KestrineFiles, TheLoadPriorityDecidesWhichFormatWins) {
    TTempDir dir;
    const std::string file = dir.CopyFixture("id3v23-id3v1-ffmpeg.mp3");
    TInstance in;
    // Another title in the ID3v1 trailer than in the ID3v2 tag.
    ASSERT_EQ(in.Load(file, VELMORA_TT_ID3V1), VELMORA_OK);
    // Writing only the trailer gives the file two different titles, one in each format.
    ASSERT_EQ(Velmora_SetTag(in, u"TITLE", u"Trailer Title", VELMORA_TT_AUTOMATIC), 1);
    ASSERT_EQ(in.Save(file), VELMORA_OK);

    ASSERT_EQ(in.Load(file), VELMORA_OK);
    // With the default order the ID3v2 title wins.
    EXPECT_EQ(in.Get(u"TITLE"), "FFmpeg Title");
    const int32_t trailerFirst[] = {VELMORA_TT_ID3V1, VELMORA_TT_ID3V2};
    // Setting the priority merges the loaded formats again at once, with no new load, so the
    // trailer's title shows straight away.
    ASSERT_EQ(Velmora_SetTagLoadPriority(in, trailerFirst, 2), 1);
    EXPECT_EQ(in.Get(u"TITLE"), "Trailer Title");
    EXPECT_EQ(Velmora_TagCount(in, VELMORA_TT_AUTOMATIC), 6) << "merged again, not added to";
    // The order holds for later loads of this instance.
    ASSERT_EQ(in.Load(file), VELMORA_OK);
    EXPECT_EQ(in.Get(u"TITLE"), "Trailer Title");
}

TEST(KestrineFiles, AudioFormatAndAttributes) {
    TInstance in;
    ASSERT_EQ(in.Load(FixturePath("plain.mp3")), VELMORA_OK);
    VelmoraAudioAttributes attributes{};
    ASSERT_EQ(Velmora_GetAudioAttributes(in, &attributes), 1);
    EXPECT_EQ(attributes.Channels, 1u);
    EXPECT_EQ(attributes.SamplesPerSec, 44100u);
    EXPECT_EQ(attributes.BitRate, 64u);
    EXPECT_NEAR(attributes.PlayTime, 0.3, 0.03);
    // The single-attribute call returns the same values as the record, as doubles.
    EXPECT_EQ(Velmora_GetAudioAttribute(in, VELMORA_ATTRIBUTE_SAMPLES_PER_SEC), 44100.0);
    EXPECT_EQ(Velmora_GetAudioAttribute(in, VELMORA_ATTRIBUTE_PLAY_TIME), attributes.PlayTime);
    EXPECT_EQ(Velmora_GetAudioAttribute(in, VELMORA_ATTRIBUTE_SAMPLE_COUNT),
              static_cast<double>(attributes.SampleCount));

    EXPECT_EQ(Velmora_GetAudioFormat(U16(FixturePath("plain.flac")).c_str()), VELMORA_AF_FLAC);
    // A FLAC file with an ID3v2 tag in front of it is still recognised as FLAC.
    EXPECT_EQ(Velmora_GetAudioFormat(U16(FixturePath("id3v24-prefix.flac")).c_str()), VELMORA_AF_FLAC);
    EXPECT_EQ(Velmora_GetAudioFormat(U16(FixturePath("plain.wav")).c_str()), VELMORA_AF_WAV);
    EXPECT_EQ(Velmora_GetAudioFormat(U16(FixturePath("plain.m4a")).c_str()), VELMORA_AF_MP4);
    // A path that cannot be opened answers with the unknown format instead of an error code.
    EXPECT_EQ(Velmora_GetAudioFormat(u"/nonexistent/missing.mp3"), VELMORA_AF_UNKNOWN);
}

}  // namespace
}  // namespace kestrine::test
