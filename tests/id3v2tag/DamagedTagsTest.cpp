// Real tags with the faults that taggers and fuzzers leave behind: read as the
// peers read them, and never turned into a loss on save or removal. The
// fixtures are made by tests/fixtures/make_id3robust.py.
#include <gtest/gtest.h>

#include <algorithm>

#include "tags/core/Tags.h"
#include "tests/id3v2tag/TagTestSupport.h"

namespace velmora {
namespace {

using namespace test;

std::u16string Item(const TTags& tags, const char16_t* name) { return tags.GetText(name); }

TCommandResult Cli(std::vector<std::string> args) {
    args.insert(args.begin(), CliPath());
    return RunCommand(args);
}

// Loaded, given a new title and saved; the audio stays the same and mutagen
// reads every frame that was there.
void ExpectTitleSaveKeeps(const std::string& file, const std::vector<std::string>& peerKeys) {
    const std::string audio = AudioMd5(file);
    const TPeerTags before = PeerTags(file);
    const auto run = Cli({"set", file, "TITLE=New"});
    ASSERT_EQ(run.Exit, 0) << run.Stderr;
    EXPECT_EQ(AudioMd5(file), audio);
    const TPeerTags after = PeerTags(file);
    ASSERT_TRUE(after.Ok) << after.Error;
    EXPECT_EQ(after.Get("id3v2.TIT2"), "New");
    for (const std::string& key : peerKeys) EXPECT_EQ(after.GetAll(key), before.GetAll(key)) << key;
}

TEST(DamagedTags, V24FrameSizesWrittenPlainAreReadPlain) {
    VELMORA_REQUIRE_TOOLS("ffmpeg", "mutagen");
    TTempDir dir;
    const std::string file = dir.CopyFixture("damaged-v24-plain-sizes.mp3");
    TTags tags;
    ASSERT_EQ(tags.LoadFromFile(file), 0);
    EXPECT_EQ(Item(tags, u"TITLE"), u"Plain Sizes");
    EXPECT_EQ(Item(tags, u"ARTIST"), u"After The Picture");
    EXPECT_EQ(Item(tags, u"ALBUM"), u"Album Last");
    ASSERT_EQ(tags.CoverArtCount(), 1);
    EXPECT_EQ(tags.CoverArts[0]->Stream.Bytes(), ReadFileBytes(FixturePath("cover.jpg")));
    ExpectTitleSaveKeeps(file, {"id3v2.TPE1", "id3v2.TALB", "id3v2.APIC:"});
}

TEST(DamagedTags, AFrameTooShortForItsDataLengthDoesNotEndTheTag) {
    VELMORA_REQUIRE_TOOLS("ffmpeg", "mutagen");
    TTempDir dir;
    const std::string file = dir.CopyFixture("damaged-v24-short-dli.mp3");
    TTags tags;
    ASSERT_EQ(tags.LoadFromFile(file), 0);
    EXPECT_EQ(Item(tags, u"TITLE"), u"Short Indicator");
    EXPECT_EQ(Item(tags, u"ARTIST"), u"Ab");  // its bytes as they are
    EXPECT_EQ(Item(tags, u"ALBUM"), u"Album After");
    EXPECT_EQ(tags.GetText(u"After"), u"Behind");
    // The broken frame goes back with the flags it had, so mutagen still skips it.
    auto brokenFrame = [&] {
        const std::vector<uint8_t> bytes = ReadFileBytes(file);
        const auto at = std::search(bytes.begin(), bytes.end(), std::begin("TPE1"), std::end("TPE1") - 1);
        return std::vector<uint8_t>(at, std::min(at + 13, bytes.end()));
    };
    const std::vector<uint8_t> before = brokenFrame();
    ExpectTitleSaveKeeps(file, {"id3v2.TPE1", "id3v2.TALB", "id3v2.TXXX:After"});
    EXPECT_EQ(brokenFrame(), before);
}

TEST(DamagedTags, CompressedFramesInflateWhateverLengthTheyState) {
    VELMORA_REQUIRE_TOOLS("ffmpeg", "mutagen");
    TTempDir dir;
    const std::string file = dir.CopyFixture("damaged-v23-compressed-sizes.mp3");
    TTags tags;
    ASSERT_EQ(tags.LoadFromFile(file), 0);
    EXPECT_EQ(Item(tags, u"TITLE"), u"Compressed Title");
    EXPECT_EQ(Item(tags, u"ARTIST"), u"Artist!");
    ASSERT_EQ(tags.CoverArtCount(), 1);
    EXPECT_EQ(tags.CoverArts[0]->Stream.Bytes(), ReadFileBytes(FixturePath("cover.jpg")));
    EXPECT_EQ(tags.CoverArts[0]->MIMEType, u"image/jpeg");
    ExpectTitleSaveKeeps(file, {"id3v2.TPE1", "id3v2.APIC:"});
}

// A frame whose size runs past the end of its tag: the frames behind it are
// out of reach, so nothing is written that would lose them.
TEST(DamagedTags, ATagReadOnlyInPartIsNeverWrittenBack) {
    TTempDir dir;
    const std::string file = dir.CopyFixture("damaged-frame-past-tag.mp3");
    const TBytes before = ReadFileBytes(file);
    TTags tags;
    ASSERT_EQ(tags.LoadFromFile(file), 0);
    EXPECT_EQ(Item(tags, u"TITLE"), u"Before The Break");
    EXPECT_TRUE(tags.Native<TID3v2Tag>().ReadIncomplete());
    tags.SetText(u"TITLE", u"New");
    EXPECT_EQ(tags.SaveToFile(file), result::kDamaged);
    EXPECT_EQ(tags.SaveToFile(file, ttID3v2), result::kDamaged);

    for (const std::vector<std::string>& args : {std::vector<std::string>{"set", file, "TITLE=New"},
                                                 std::vector<std::string>{"remove", file},
                                                 std::vector<std::string>{"picture", "add", file,
                                                                          FixturePath("cover.png")}}) {
        const auto run = Cli(args);
        EXPECT_EQ(run.Exit, 1) << args[0];
        EXPECT_NE(run.Stderr.find("damaged structure"), std::string::npos) << run.Stderr;
    }
    EXPECT_EQ(ReadFileBytes(file), before);
}

// A header that claims 16 KiB of a 3 KiB file, and one with a size byte that
// is not syncsafe: the tag is read as far as its frames go, and every write
// leaves the audio behind them as it was.
TEST(DamagedTags, AHeaderThatLiesAboutItsSizeNeverTakesTheAudio) {
    VELMORA_REQUIRE_TOOLS("ffmpeg", "mutagen");
    const struct {
        const char* Fixture;
        const char16_t* Title;
        const char* Untagged;  // what removal leaves: the audio the frames were in front of
    } cases[] = {
        {"damaged-size-past-end.mp3", u"Size Past The End", "plain.mp3"},
        {"damaged-size-not-syncsafe.mp3", u"Id3lib Title", nullptr},
    };
    const TBytes plain = ReadFileBytes(FixturePath("plain.mp3"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Fixture);
        TTempDir dir;
        const std::string original = FixturePath(c.Fixture);
        const std::string audio = AudioMd5(FixturePath("plain.mp3"));
        TTags tags;
        ASSERT_EQ(tags.LoadFromFile(original), 0);
        EXPECT_EQ(Item(tags, u"TITLE"), c.Title);
        EXPECT_NEAR(tags.SourceAudioAttributes.PlayTime(), 0.3, 0.003);
        EXPECT_LT(tags.GetSize(), static_cast<int64_t>(ReadFileBytes(original).size() - plain.size()) + 1);

        const std::string set = dir.CopyFixture(c.Fixture, "set.mp3");
        auto run = Cli({"set", set, "TITLE=New"});
        ASSERT_EQ(run.Exit, 0) << run.Stderr;
        EXPECT_EQ(AudioMd5(set), audio);
        EXPECT_EQ(PeerTags(set).Get("id3v2.TIT2"), "New");
        const TBytes saved = ReadFileBytes(set);
        EXPECT_TRUE(std::equal(plain.rbegin(), plain.rend(), saved.rbegin())) << "the audio bytes moved or changed";
        run = Cli({"set", set, "TITLE=Again"});  // now in place, into the tag written before
        ASSERT_EQ(run.Exit, 0) << run.Stderr;
        EXPECT_EQ(ReadFileBytes(set).size(), saved.size());

        const std::string picture = dir.CopyFixture(c.Fixture, "picture.mp3");
        run = Cli({"picture", "add", picture, FixturePath("cover.png")});
        ASSERT_EQ(run.Exit, 0) << run.Stderr;
        EXPECT_EQ(AudioMd5(picture), audio);

        const std::string removed = dir.CopyFixture(c.Fixture, "removed.mp3");
        run = Cli({"remove", removed});
        ASSERT_EQ(run.Exit, 0) << run.Stderr;
        const TBytes rest = ReadFileBytes(removed);
        EXPECT_TRUE(std::equal(plain.rbegin(), plain.rend(), rest.rbegin()));
        if (c.Untagged) {
            EXPECT_EQ(rest, ReadFileBytes(FixturePath(c.Untagged)));
        }
        EXPECT_EQ(AudioMd5(removed), audio);
    }
}

}  // namespace
}  // namespace velmora
