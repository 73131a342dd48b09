// WAV and RF64 files made by ffmpeg and mutagen, and a cart chunk built from
// its published layout (tests/fixtures/make_wav.py): what the tools wrote
// loads as written, and what `velmora set` writes TagLib (INFO) and ffprobe
// (bext, RF64) read back, with the audio and every other chunk unchanged.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tags/core/Tags.h"
#include "tags/wav/WAVTag.h"
#include "tests/wav/WAVTestSupport.h"

namespace velmora::wavtest {
namespace {

using test::TTempDir;

// Turns the tag's UTF-16 text into UTF-8 to compare with the expected values in the cases.
std::string S(const std::u16string& text) { return Utf16ToUtf8(text); }

// Runs the CLI with its path as argv[0], followed by args.
test::TCommandResult Velmora(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {test::CliPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::RunCommand(argv);
}

// Prints only the container's duration with no key prefix, so the output before and after a save
// can be compared as strings.
std::string Duration(const std::string& path) {
    return test::RunCommand({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path}).Stdout;
}

// Every fixture holds 0.25 s of 16-bit mono at 8000 Hz, so 8000 × 0.25 = 2000 samples.
TEST(WAVFiles, LoadWhatTheToolsWrote) {
    const struct {
        const char* Fixture;
        std::vector<std::pair<std::string, std::string>> Items;
    } cases[] = {
        {"info.wav", {{"TITLE", "WAV Title"}, {"ARTIST", "WAV Artist"}, {"ALBUM", "WAV Album"},
                      {"RECORDINGDATE", "2012"}, {"COMMENT", "WAV comment"}}},
        {"wav-info-bext.wav",
         {{"TITLE", "WAV INFO Title"}, {"ARTIST", "WAV INFO Artist"}, {"GENRE", "Ambient"},
          {"BEXT Description", "BEXT description"}, {"BEXT Originator", "Velmora"},
          {"BEXT OriginatorReference", "REF-0001"}, {"BEXT OriginationDate", "2024-03-05"},
          {"BEXT OriginationTime", "12:34:56"}, {"BEXT TimeReference", "3000000000"}, {"BEXT Version", "1"},
          {"BEXT CodingHistory", "A=PCM,F=8000,W=16,M=mono"}}},
        {"wav-rf64.wav", {{"TITLE", "RF64 Title"}, {"ARTIST", "RF64 Artist"}, {"BEXT Description", "BEXT description"}}},
        {"wav-cart.wav",
         {{"CART Version", "0101"}, {"CART Title", "Cart Title"}, {"CART CutID", "CUT-42"},
          {"CART StartDate", "2024-01-02"}, {"CART EndTime", "23:59:59"}, {"CART LevelReference", "2147483649"},
          {"CART PostTimer0", "SEG1 8000"}, {"CART PostTimer1", "MRK  48000"}, {"CART PostTimer7", "EOD  4294967280"},
          {"CART URL", "http://example.com/cart"}, {"CART TagText", "Cart tag text\r\n"}}},
        {"wav-info-id3.wav", {{"TITLE", "WAV INFO Title"}, {"ARTIST", "WAV INFO Artist"}}},
    };
    for (const auto& c : cases) {
        TTags tags;
        ASSERT_EQ(tags.LoadFromFile(test::FixturePath(c.Fixture)), 0) << c.Fixture;
        for (const auto& [name, value] : c.Items)
            EXPECT_EQ(S(tags.GetText(Utf8ToUtf16(name))), value) << c.Fixture << " " << name;
        EXPECT_NEAR(tags.SourceAudioAttributes.PlayTime(), 0.25, 1e-9) << c.Fixture;
        EXPECT_EQ(tags.SourceAudioAttributes.SamplesPerSec(), 8000u) << c.Fixture;
        EXPECT_EQ(tags.SourceAudioAttributes.Channels(), 1u) << c.Fixture;
        EXPECT_EQ(tags.SourceAudioAttributes.BitsPerSample(), 16u) << c.Fixture;
        EXPECT_EQ(tags.SourceAudioAttributes.SampleCount(), 2000) << c.Fixture;
    }
    TTags tags;
    ASSERT_EQ(tags.LoadFromFile(test::FixturePath("wav-info-bext.wav")), 0);
    // The first eight bytes of the UMID, as hex pairs separated by blanks.
    EXPECT_EQ(S(tags.GetText(u"BEXT UMID")).substr(0, 23), "06 0A 2B 34 01 01 01 01");
}

TEST(WAVFiles, SetIsReadBackByThePeersWithTheAudioAndOtherChunksKept) {
    VELMORA_REQUIRE_TOOLS("ffmpeg", "ffprobe", "taglib");
    TTempDir dir;
    const std::string file = dir.CopyFixture("wav-info-bext.wav");
    const std::string audio = test::AudioMd5(file);
    const std::string duration = Duration(file);
    const TBytes before = test::ReadFileBytes(file);

    // TITLE and GENRE land in INAM and IGNR, which TagLib reads back below, while IART stays as
    // the fixture had it.
    ASSERT_EQ(Velmora({"set", file, "TITLE=Neuer Titel", "GENRE=Jazz"}).Exit, 0);
    test::TPeerTags taglib = test::TagLibTags(file);
    EXPECT_EQ(taglib.Get("info.INAM"), "Neuer Titel");
    EXPECT_EQ(taglib.Get("info.IGNR"), "Jazz");
    EXPECT_EQ(taglib.Get("info.IART"), "WAV INFO Artist");
    test::TPeerTags probe = test::FfprobeTags(file);
    // The bext time reference, still the fixture's value after the INFO change.
    EXPECT_EQ(probe.Get("format.time_reference"), "3000000000");
    // Only the LIST chunk changed: bext, fmt and data are as they were.
    const TBytes after = test::ReadFileBytes(file);
    auto oldChunks = TopChunks(before);
    auto newChunks = TopChunks(after);
    ASSERT_EQ(oldChunks.size(), newChunks.size());
    // Chunks are compared index by index, so each unchanged chunk must also keep its place. Only
    // the LIST chunk, which holds INFO, may differ.
    for (size_t i = 0; i < oldChunks.size(); ++i) {
        if (oldChunks[i].first == "LIST") continue;
        EXPECT_EQ(newChunks[i], oldChunks[i]) << oldChunks[i].first;
    }

    ASSERT_EQ(Velmora({"set", file, "BEXT Description=Neue Beschreibung", "BEXT TimeReference=4000000000",
                       "BEXT Originator=Someone"}).Exit, 0);
    // ffprobe shows the bext description as the comment only when INFO has none.
    TTags tags;
    ASSERT_EQ(tags.LoadFromFile(file), 0);
    EXPECT_EQ(tags.GetText(u"BEXT Description"), u"Neue Beschreibung");
    probe = test::FfprobeTags(file);
    EXPECT_EQ(probe.Get("format.time_reference"), "4000000000");
    // ffprobe shows the bext originator as encoded_by.
    EXPECT_EQ(probe.Get("format.encoded_by"), "Someone");
    EXPECT_EQ(probe.Get("format.coding_history"), "A=PCM,F=8000,W=16,M=mono");
    EXPECT_EQ(test::TagLibTags(file).Get("info.INAM"), "Neuer Titel");
    EXPECT_EQ(test::AudioMd5(file), audio);
    EXPECT_EQ(Duration(file), duration);

    // The same values again: not one byte changes.
    const TBytes saved = test::ReadFileBytes(file);
    // Setting the values the file already holds must leave it byte for byte as it was.
    ASSERT_EQ(Velmora({"set", file, "TITLE=Neuer Titel", "BEXT Originator=Someone"}).Exit, 0);
    EXPECT_EQ(test::ReadFileBytes(file), saved);
}

TEST(WAVFiles, InfoAndId3ChunksAreBothWritten) {
    VELMORA_REQUIRE_TOOLS("ffmpeg", "mutagen", "taglib");
    TTempDir dir;
    const std::string file = dir.CopyFixture("wav-info-id3.wav");
    const std::string audio = test::AudioMd5(file);
    ASSERT_EQ(Velmora({"set", file, "TITLE=Both Titles"}).Exit, 0);
    test::TPeerTags taglib = test::TagLibTags(file);
    EXPECT_EQ(taglib.Get("info.INAM"), "Both Titles");
    // The title is written both to INFO and to the id3 chunk, which TagLib and mutagen read.
    EXPECT_EQ(taglib.Get("wav.id3v2.TIT2"), "Both Titles");
    test::TPeerTags mutagen = test::PeerTags(file);
    EXPECT_EQ(mutagen.Get("id3v2.TIT2"), "Both Titles");
    // The id3 artist was not set, so it keeps the fixture's value.
    EXPECT_EQ(mutagen.Get("id3v2.TPE1"), "WAV INFO Artist");
    EXPECT_EQ(test::AudioMd5(file), audio);
}

TEST(WAVFiles, RF64AndCartSaveInPlaceOfTheirChunks) {
    VELMORA_REQUIRE_TOOLS("ffmpeg", "ffprobe");
    for (const char* fixture : {"wav-rf64.wav", "wav-cart.wav"}) {
        TTempDir dir;
        const std::string file = dir.CopyFixture(fixture);
        const std::string audio = test::AudioMd5(file);
        const std::string duration = Duration(file);
        ASSERT_EQ(Velmora({"set", file, "TITLE=Saved Title", "CART Artist=Cart Person"}).Exit, 0) << fixture;
        EXPECT_EQ(test::FfprobeTags(file).Get("format.title"), "Saved Title") << fixture;
        EXPECT_EQ(test::AudioMd5(file), audio) << fixture;
        EXPECT_EQ(Duration(file), duration) << fixture;
        TTags tags;
        ASSERT_EQ(tags.LoadFromFile(file), 0);
        EXPECT_EQ(tags.GetText(u"CART Artist"), u"Cart Person") << fixture;
        const TBytes bytes = test::ReadFileBytes(file);
        // The character at index 4 is 'r' for "wav-rf64.wav" and 'c' for "wav-cart.wav", so the
        // RF64 file must stay RF64 and the other stay RIFF.
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), fixture[4] == 'r' ? "RF64" : "RIFF");
    }
    TTags tags;
    ASSERT_EQ(tags.LoadFromFile(test::FixturePath("wav-cart.wav")), 0);
    // The fixture in its own directory, not the saved copy, gives the usage "MRK " with the value
    // 48000.
    EXPECT_EQ(tags.GetText(u"CART PostTimer1"), u"MRK  48000");
}

TEST(WAVFiles, RemovalKeepsTheId3ChunkAndTheAudio) {
    VELMORA_REQUIRE_TOOLS("ffmpeg", "mutagen");
    TTempDir dir;
    const std::string file = dir.CopyFixture("wav-info-id3.wav");
    const std::string audio = test::AudioMd5(file);
    // Removing only the WAV tag must leave the id3 chunk's title and the audio as they were.
    ASSERT_EQ(Velmora({"remove", file, "--type", "wav"}).Exit, 0);
    TWAVTag wav;
    ASSERT_EQ(wav.LoadFromFile(file), 0);
    EXPECT_EQ(wav.Count(), 0);
    EXPECT_EQ(test::PeerTags(file).Get("id3v2.TIT2"), "WAV INFO Title");
    EXPECT_EQ(test::AudioMd5(file), audio);
}

TEST(WAVFiles, AFailedOrRefusedWriteLeavesTheFile) {
    TTempDir dir;
    const std::string file = dir.CopyFixture("wav-info-bext.wav");
    const TBytes original = test::ReadFileBytes(file);
    TWAVTag tag;
    ASSERT_EQ(tag.LoadFromFile(file), 0);
    // A 3000-character title makes the file grow.
    tag.SetText(u"INAM", std::u16string(3000, u'x'));
    int saved = -1;
    {
        // The limit holds the file to its old size while it is in scope, so the larger save fails,
        // reports kWriteError and must leave the original bytes.
        TFileSizeLimit limit(original.size());
        saved = tag.SaveToFile(file);
    }
    EXPECT_EQ(saved, wavresult::kWriteError);
    EXPECT_EQ(test::ReadFileBytes(file), original);

    // With the file read-only, both saving and removal report kReadOnly and leave the file's bytes
    // unchanged.
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    EXPECT_EQ(tag.SaveToFile(file), wavresult::kReadOnly);
    EXPECT_EQ(WAVRemoveFromFile(file, false), wavresult::kReadOnly);
    EXPECT_EQ(test::ReadFileBytes(file), original);
}

}  // namespace
}  // namespace velmora::wavtest
