// Removal strips what the loader reads as tags and nothing else, and ordinary
// failures come back as failures the user can read.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tags/core/Tags.h"
#include "tags/id3v2/ID3v2Tag.h"
#include "tests/support/TestSupport.h"

namespace velmora {
namespace {

using test::TTempDir;
using TBytes = std::vector<uint8_t>;

test::TCommandResult Cli(std::vector<std::string> args) {
    args.insert(args.begin(), test::CliPath());
    return test::RunCommand(args);
}

TBytes Cat(TBytes a, const TBytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(RemovalAndFailures, ReadOnlyFilesAreRefusedInWords) {
    TTempDir dir;
    for (const char* fixture : {"id3v23-mutagen.mp3", "id3v1-id3lib.mp3", "plain.mp3"}) {
        SCOPED_TRACE(fixture);
        const std::string file = dir.CopyFixture(fixture);
        const TBytes before = test::ReadFileBytes(file);
        ASSERT_EQ(::chmod(file.c_str(), 0444), 0);

        TTags tags;
        ASSERT_EQ(tags.LoadFromFile(file), 0);
        tags.SetText(u"TITLE", u"Must not land");
        EXPECT_EQ(tags.SaveToFile(file), result::kReadOnly);
        EXPECT_EQ(tags.RemoveTagFromFile(file), result::kReadOnly);
        EXPECT_EQ(tags.RemoveTagFromFile(file, ttID3v2), result::kReadOnly);

        for (const char* command : {"remove", "set"}) {
            std::vector<std::string> args = {command, file};
            if (std::string(command) == "set") args.push_back("TITLE=x");
            const auto run = Cli(args);
            EXPECT_EQ(run.Exit, 1) << command;
            EXPECT_NE(run.Stderr.find("the file is read-only"), std::string::npos) << run.Stderr;
        }
        EXPECT_EQ(test::ReadFileBytes(file), before);
    }
}

// What the loader does not take for a tag is never cut: a header of a version
// it does not read, at the start of a tiny file or in front of audio.
TEST(RemovalAndFailures, AHeaderTheLoaderRejectsIsNeverCut) {
    TTempDir dir;
    const TBytes plain = test::ReadFileBytes(test::FixturePath("plain.mp3"));
    const TBytes header = {'I', 'D', '3', 5, 0, 0, 0, 0, 0, 20};
    for (const TBytes& content : {Cat(header, TBytes(20, 'x')), Cat(Cat(header, TBytes(20, 0)), plain),
                                  TBytes{'I', 'D', '3', 3, 0, 0, 0, 0}}) {
        SCOPED_TRACE(content.size());
        const std::string file = dir.File("odd.mp3");
        test::WriteFileBytes(file, content);
        TTags tags;
        ASSERT_EQ(tags.LoadFromFile(file), 0);
        EXPECT_FALSE(tags.Native<TID3v2Tag>().Loaded);
        EXPECT_EQ(tags.RemoveTagFromFile(file, ttID3v2), result::kNothingToSave);
        const auto run = Cli({"remove", file});
        EXPECT_EQ(run.Exit, 0) << run.Stderr;
        EXPECT_EQ(test::ReadFileBytes(file), content);
    }
}

// mutagen's 2.4 tag in front of its 2.3 tag, padded beyond the reach of the
// first-frame search: both go, and the audio is found behind both.
TEST(RemovalAndFailures, TwoTagsAtTheStartGoTogether) {
    VELMORA_REQUIRE_TOOLS("ffmpeg", "mutagen");
    TTempDir dir;
    const std::string file = dir.CopyFixture("mpeg-two-tags.mp3");
    TTags tags;
    ASSERT_EQ(tags.LoadFromFile(file), 0);
    EXPECT_EQ(tags.GetText(u"TITLE"), u"The First Tag");
    const double peerLength = std::atof(test::PeerTags(file).Get("info.length").c_str());
    EXPECT_NEAR(tags.SourceAudioAttributes.PlayTime(), peerLength, peerLength * 0.01);
    EXPECT_EQ(tags.SourceAudioAttributes.SamplesPerSec(), 44100u);

    const auto run = Cli({"remove", file});
    ASSERT_EQ(run.Exit, 0) << run.Stderr;
    EXPECT_EQ(test::ReadFileBytes(file), test::ReadFileBytes(test::FixturePath("plain.mp3")));
}

}  // namespace
}  // namespace velmora
