// The real-file harness itself: the peers read the committed fixtures as the
// fixture README says, and the helpers pass file names through untouched.
// A fixture rebuilt with a different tool version shows up here first.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/TestSupport.h"

namespace velmora {
namespace {

// A copy in a temporary directory is independent of its fixture, and the directory is gone once
// the TTempDir leaves scope.
TEST(Harness, TempCopiesLeaveTheFixturesAlone) {
    // Declared outside the block so the directory can be checked after the TTempDir destructor has
    // run.
    std::string path;
    {
        test::TTempDir dir;
        path = dir.Path();
        std::string copy = dir.CopyFixture("id3v1-id3lib.mp3", "copy.mp3");
        EXPECT_EQ(test::ReadFileBytes(copy), test::ReadFileBytes(test::FixturePath("id3v1-id3lib.mp3")));
        // Overwriting the copy must leave the fixture alone; its size is checked against the
        // committed 3052 bytes just below.
        test::WriteFileBytes(copy, {1, 2, 3});
        EXPECT_EQ(test::ReadFileBytes(copy), (std::vector<uint8_t>{1, 2, 3}));
        EXPECT_EQ(test::ReadFileBytes(test::FixturePath("id3v1-id3lib.mp3")).size(), 3052u);
    }
    // The destructor has removed the whole directory, copy included.
    EXPECT_FALSE(std::filesystem::exists(path));
}

// No shell sits between: "$(echo x);*" stays literal text and "a b" stays one argument, so printf
// sees exactly two values.
TEST(Harness, RunCommandPassesArgumentsVerbatim) {
    auto run = test::RunCommand({"printf", "%s|%s", "a b", "$(echo x);*"});
    EXPECT_EQ(run.Exit, 0);
    EXPECT_EQ(run.Stdout, "a b|$(echo x);*");

    // Stdout and stderr are captured apart, and the child's own exit status comes back unchanged.
    run = test::RunCommand({"sh", "-c", "echo out; echo err >&2; exit 3"});
    EXPECT_EQ(run.Exit, 3);
    EXPECT_EQ(run.Stdout, "out\n");
    EXPECT_EQ(run.Stderr, "err\n");

    // A program that cannot be started reports Exit -1, apart from any status a real process
    // returns.
    EXPECT_EQ(test::RunCommand({"velmora-no-such-program"}).Exit, -1);
}

TEST(Harness, AudioMd5SeesTheAudioNotTheTags) {
    // The checks here depend on ffmpeg; the macro guards on that tool.
    VELMORA_REQUIRE_TOOLS("ffmpeg");
    test::TTempDir dir;
    // Quote, $() and brackets in the name check that AudioMd5 passes the path through untouched.
    std::string odd = dir.CopyFixture("id3v1-id3lib.mp3", "it's a $(name) [1].mp3");
    // The hash covers the decoded audio only: tagged copies of the same audio match plain.mp3,
    // other audio differs, and a missing file yields "".
    const std::string plain = test::AudioMd5(test::FixturePath("plain.mp3"));
    EXPECT_EQ(plain.size(), 32u);
    EXPECT_EQ(test::AudioMd5(odd), plain);
    EXPECT_EQ(test::AudioMd5(test::FixturePath("id3v23-mutagen.mp3")), plain);
    EXPECT_NE(test::AudioMd5(test::FixturePath("plain.wav")), plain);
    EXPECT_EQ(test::AudioMd5(test::FixturePath("missing.mp3")), "");
}

// Pins what mutagen, id3lib's id3v2 and ffprobe report for the fixtures, so a changed peer or
// rebuilt fixture fails here.
TEST(Harness, PeersReadTheFixturesAsDocumented) {
    VELMORA_REQUIRE_TOOLS("mutagen", "id3v2", "ffprobe");
    auto v1 = test::PeerTags(test::FixturePath("id3v1-id3lib.mp3"));
    ASSERT_TRUE(v1.Ok) << v1.Error;
    EXPECT_EQ(v1.Get("format"), "MP3");
    EXPECT_EQ(v1.Get("id3v1.title"), "Fixture Title");
    EXPECT_EQ(v1.Get("id3v1.genre"), "Rock");
    EXPECT_EQ(v1.Get("id3v1.track"), "7");
    EXPECT_FALSE(v1.HasPrefix("id3v2."));  // mutagen's merge of ID3v1 into ID3v2 is kept out

    // id3lib's own ID3v1 listing: the ID3v1.0 fixture's comment fills all 30 bytes, so no track is
    // reported.
    auto id3lib = test::Id3libV1Tags(test::FixturePath("id3v10-eyed3.mp3"));
    ASSERT_TRUE(id3lib.Ok) << id3lib.Error;
    EXPECT_EQ(id3lib.Get("id3v1.title"), "Version One Zero");
    EXPECT_EQ(id3lib.Get("id3v1.comment"), "This comment is thirty bytes!!");
    EXPECT_EQ(id3lib.Get("id3v1.genre"), "Other");
    EXPECT_FALSE(id3lib.Has("id3v1.track"));
    EXPECT_EQ(test::Id3libV1Tags(test::FixturePath("id3v1-id3lib.mp3")).Get("id3v1.track"), "7");
    EXPECT_FALSE(test::Id3libV1Tags(test::FixturePath("plain.mp3")).Has("id3v1.title"));

    // The ID3v2.4 fixture covers multiple values, a language-keyed comment, a picture summary and
    // a chapter's sub-frame.
    auto v24 = test::PeerTags(test::FixturePath("id3v24-mutagen.mp3"));
    EXPECT_EQ(v24.Get("id3v2.version"), "2.4.0");
    EXPECT_EQ(v24.Get("id3v2.TIT2"), "Títle v2.4");
    EXPECT_EQ(v24.GetAll("id3v2.TPE1"), (std::vector<std::string>{"First Artist", "Second Artist"}));
    EXPECT_EQ(v24.Get("id3v2.COMM:Note:deu"), "Ein Kommentar");
    EXPECT_EQ(v24.Get("id3v2.APIC:Cover"), "type=3 mime=image/jpeg size=207");
    EXPECT_EQ(v24.Get("id3v2.CHAP:ch1/TIT2"), "Outro");
    EXPECT_EQ(test::PeerTags(test::FixturePath("id3v23-mutagen.mp3")).Get("id3v2.USLT::eng"),
              "Lyric line one\nLyric line two");

    auto ape = test::PeerTags(test::FixturePath("apev2-id3v1.mp3"));
    EXPECT_EQ(ape.GetAll("ape.Artist"), (std::vector<std::string>{"APE Artist One", "APE Artist Two"}));
    EXPECT_EQ(ape.Get("id3v1.title"), "V1 Title");

    EXPECT_EQ(test::PeerTags(test::FixturePath("tagged.flac")).Get("picture"),
              "type=3 mime=image/png desc=FLAC cover size=96");
    EXPECT_EQ(test::PeerTags(test::FixturePath("tagged.m4a")).Get("mp4.trkn"), "4/11");

    auto probe = test::FfprobeTags(test::FixturePath("tagged.opus"));
    ASSERT_TRUE(probe.Ok) << probe.Error;
    EXPECT_EQ(probe.Get("stream.TITLE"), "Opus Title");
    EXPECT_EQ(test::FfprobeTags(test::FixturePath("info.wav")).Get("format.title"), "WAV Title");

    // Each untagged fixture must be recognised by the peer (format not "none") and carry no tag
    // keys.
    for (const char* plain : {"plain.mp3", "plain.wav", "plain.flac", "plain.ogg", "plain.opus", "plain.m4a",
                              "plain.aiff", "plain.wma"}) {
        SCOPED_TRACE(plain);
        auto peer = test::PeerTags(test::FixturePath(plain));
        EXPECT_TRUE(peer.Ok) << peer.Error;
        EXPECT_NE(peer.Get("format"), "none");
        // Only a Vorbis TITLE is ruled out, not every Vorbis comment key.
        for (const char* prefix : {"id3v1.", "id3v2.", "ape.", "vorbis.TITLE", "mp4.", "asf.", "picture"})
            EXPECT_FALSE(peer.HasPrefix(prefix)) << prefix;
    }
}

}  // namespace
}  // namespace velmora
