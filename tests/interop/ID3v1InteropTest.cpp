// ID3v1 and Lyrics3 v2 on real MP3 files made by id3lib, eyeD3 and mutagen
// (tests/fixtures/README.md): what the tools wrote loads as they wrote it, and
// what we write the tools read back, through the library and through the CLI.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tags/core/Tags.h"
#include "tags/id3v1/ID3v1Tag.h"
#include "tests/support/TestSupport.h"

namespace velmora {
namespace {

using test::TTempDir;

// Short converters so the test tables can stay in UTF-8 literals while the library takes UTF-16.
std::u16string U(const std::string& utf8) { return Utf8ToUtf16(utf8); }
std::string S(const std::u16string& text) { return Utf16ToUtf8(text); }

// The first size bytes of a file: the part a trailer write must never touch.
std::vector<uint8_t> Head(const std::vector<uint8_t>& bytes, size_t size) {
    // The size is clamped to the byte count, so asking for more than the file holds gives the
    // whole file instead of running past the end.
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(size, bytes.size())));
}

// File bytes as a std::string, so find and substr can locate markers inside them.
std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// One Lyrics3 v2 field as it stands on disk: ID, 5-digit length, data.
std::string Lyrics3Field(const std::string& id, const std::string& data) {
    // Eight bytes hold the five zero-padded digits plus the terminator, e.g. the 22-byte INF text
    // gives "INF00022" and then the text.
    char length[8];
    std::snprintf(length, sizeof length, "%05zu", data.size());
    return id + length + data;
}

// The values the fixture tools were given (tests/fixtures/make-fixtures).
const std::string kLyrics = "[00:00]First line of the song\r\n[00:01]Second line";
// All three exceed the 30 bytes of an ID3v1 field, so only the Lyrics3 extended fields can hold
// them whole.
const std::string kLongTitle = "Fixture Title That Is Longer Than Thirty Bytes";
const std::string kLongArtist = "Fixture Artist With An Extended Name";
const std::string kLongAlbum = "Fixture Album Whose Name Needs The Lyrics Field";

// One fixture and the exact items it must load, in universal names.
struct TExpectedItems {
    const char* fixture;
    std::vector<std::pair<std::string, std::string>> items;  // universal name, value
};

TEST(ID3v1Interop, LoadsWhatTheToolsWrote) {
    const TExpectedItems cases[] = {
        {"id3v1-id3lib.mp3",
         {{"TITLE", "Fixture Title"}, {"ARTIST", "Fixture Artist"}, {"ALBUM", "Fixture Album"}, {"YEAR", "2001"},
          {"COMMENT", "A comment"}, {"TRACKNUMBER", "7"}, {"GENRE", "Rock"}}},
        {"id3v1-eyed3.mp3",
         {{"TITLE", "Eyed Title"}, {"ARTIST", "Eyed Artist"}, {"ALBUM", "Eyed Album"}, {"YEAR", "1999"},
          {"COMMENT", "eyed comment"}, {"TRACKNUMBER", "12"}, {"GENRE", "Jazz"}}},
        // ID3v1.0: the comment fills all 30 bytes, so there is no track.
        {"id3v10-eyed3.mp3",
         {{"TITLE", "Version One Zero"}, {"ARTIST", "Eyed Artist"}, {"COMMENT", "This comment is thirty bytes!!"},
          {"GENRE", "Other"}}},
        // The extended Lyrics3 fields carry the full texts the trailer cuts at 30 bytes.
        {"id3v1-lyrics3.mp3",
         {{"TITLE", kLongTitle}, {"ARTIST", kLongArtist}, {"ALBUM", kLongAlbum}, {"YEAR", "2004"},
          {"COMMENT", "Lyrics3 fixture"}, {"TRACKNUMBER", "3"}, {"GENRE", "Pop"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        TTags tags;
        ASSERT_EQ(tags.LoadFromFile(test::FixturePath(c.fixture)), 0);
        // Both the container and the native ID3v1 object report a tag found.
        EXPECT_TRUE(tags.Loaded);
        EXPECT_TRUE(tags.Native<TID3v1Tag>().Loaded);
        // The count must match the table, so no stray items appear; the ID3v1.0 fixture yields
        // exactly four, with no album, year or track.
        EXPECT_EQ(tags.Count(), static_cast<int>(c.items.size()));
        for (const auto& [name, value] : c.items) EXPECT_EQ(S(tags.GetText(U(name))), value) << name;
    }
}

TEST(ID3v1Interop, LoadsTheLyrics3Block) {
    TTags tags;
    ASSERT_EQ(tags.LoadFromFile(test::FixturePath("id3v1-lyrics3.mp3")), 0);
    const TID3v1Tag& v1 = tags.Native<TID3v1Tag>();
    EXPECT_EQ(S(v1.GetLyrics()), kLyrics);
    EXPECT_TRUE(v1.LyricsHasTimeStamp);
    EXPECT_FALSE(v1.InhibitTracksForRandomSelection);
    EXPECT_EQ(v1.LyricsSize(), 262 + 15);  // size field plus "LYRICS200" and the 6 digits
    ASSERT_NE(v1.FindLyricsFrame(u"INF"), nullptr);
    EXPECT_EQ(S(v1.FindLyricsFrame(u"INF")->Data), "Built by make-fixtures");
    std::vector<std::string> ids;
    for (const auto& frame : v1.LyricsFrames) ids.push_back(S(frame->ID));
    // The frames are kept in the order they stand in the file.
    EXPECT_EQ(ids, (std::vector<std::string>{"IND", "LYR", "INF", "EAL", "EAR", "ETT"}));
}

// Each case changes one item in a fresh copy, saves only ID3v1, then checks that the audio and
// every byte before the trailer survive and that the peers read the new value.
TEST(ID3v1Interop, PeersReadWhatWeSave) {
    VELMORA_REQUIRE_TOOLS("ffmpeg", "mutagen", "id3v2");
    struct TCase {
        const char* item;
        const char* value;
        const char* peerKey;
        const char* peerValue;  // what the field holds on disk
    };
    // peerValue shows the on-disk form: text cut to 30 bytes, the year cut to four digits, and a
    // misspelt genre name stored as the genre the peers list as "Psychedelic".
    const TCase cases[] = {
        {"TITLE", "New Title", "id3v1.title", "New Title"},
        {"TITLE", "A title that is much longer than thirty bytes", "id3v1.title", "A title that is much longer th"},
        {"TITLE", "Café Crème", "id3v1.title", "Café Crème"},  // through the ANSI code page
        {"ARTIST", "Somebody Else", "id3v1.artist", "Somebody Else"},
        {"ALBUM", "Another Album", "id3v1.album", "Another Album"},
        {"YEAR", "2019-05-01", "id3v1.year", "2019"},
        {"COMMENT", "Short", "id3v1.comment", "Short"},
        {"TRACKNUMBER", "42", "id3v1.track", "42"},
        {"GENRE", "Jazz", "id3v1.genre", "Jazz"},
        {"GENRE", "Psychadelic", "id3v1.genre", "Psychedelic"},
    };
    // The audio hash is taken once from the fixture; every save must reproduce it.
    const std::string audio = test::AudioMd5(test::FixturePath("id3v1-id3lib.mp3"));
    ASSERT_FALSE(audio.empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.item) + "=" + c.value);
        TTempDir dir;
        // A fresh copy per case, so each starts from the tool's values.
        std::string file = dir.CopyFixture("id3v1-id3lib.mp3");
        const auto before = test::ReadFileBytes(file);

        TTags tags;
        ASSERT_EQ(tags.LoadFromFile(file), 0);
        tags.SetText(U(c.item), U(c.value));
        ASSERT_EQ(tags.SaveToFile(file, ttID3v1), 0);

        const auto after = test::ReadFileBytes(file);
        ASSERT_EQ(after.size(), before.size());  // the trailer was overwritten in place
        // Everything before the last 128 bytes is unchanged.
        EXPECT_EQ(Head(after, after.size() - 128), Head(before, before.size() - 128));
        EXPECT_EQ(test::AudioMd5(file), audio);
        EXPECT_EQ(test::PeerTags(file).Get(c.peerKey), c.peerValue);
        // id3lib's listing is Latin-1; compare the ASCII cases only.
        if (std::string(c.peerValue).find('\xc3') == std::string::npos) {
            EXPECT_EQ(test::Id3libV1Tags(file).Get(c.peerKey), c.peerValue);
        }
        // The fields not set keep the tool's values.
        if (std::string(c.item) != "TITLE") {
            EXPECT_EQ(test::PeerTags(file).Get("id3v1.title"), "Fixture Title");
        }
    }
}

// An untagged file gains exactly one 128-byte trailer after its unchanged bytes.
TEST(ID3v1Interop, SaveAppendsATrailerToAnUntaggedFile) {
    VELMORA_REQUIRE_TOOLS("ffmpeg", "mutagen");
    TTempDir dir;
    std::string file = dir.CopyFixture("plain.mp3");
    const auto before = test::ReadFileBytes(file);
    const std::string audio = test::AudioMd5(file);

    TTags tags;
    ASSERT_EQ(tags.LoadFromFile(file), 0);
    // Nothing was found to load, yet items can still be set and saved as ID3v1.
    EXPECT_FALSE(tags.Loaded);
    tags.SetText(u"TITLE", u"Appended");
    tags.SetText(u"TRACKNUMBER", u"5");
    ASSERT_EQ(tags.SaveToFile(file, ttID3v1), 0);

    const auto after = test::ReadFileBytes(file);
    // The file grew by exactly 128 bytes and its original bytes are the prefix.
    ASSERT_EQ(after.size(), before.size() + 128);
    EXPECT_EQ(Head(after, before.size()), before);
    EXPECT_EQ(test::AudioMd5(file), audio);
    const auto peer = test::PeerTags(file);
    EXPECT_EQ(peer.Get("id3v1.title"), "Appended");
    EXPECT_EQ(peer.Get("id3v1.track"), "5");
    EXPECT_FALSE(peer.Has("id3v1.genre"));  // no genre is written as 255
    EXPECT_FALSE(peer.HasPrefix("id3v2."));
}

TEST(ID3v1Interop, SaveKeepsTheLyrics3BlockAndRefreshesItsExtendedFields) {
    VELMORA_REQUIRE_TOOLS("ffmpeg", "mutagen");
    TTempDir dir;
    std::string file = dir.CopyFixture("id3v1-lyrics3.mp3");
    const auto before = test::ReadFileBytes(file);
    // The offset of LYRICSBEGIN starts the Lyrics3 block; everything before it counts as audio.
    const size_t audioEnd = Text(before).find("LYRICSBEGIN");
    ASSERT_NE(audioEnd, std::string::npos);
    const std::string audio = test::AudioMd5(file);

    // Same length as the old extended title: ffmpeg decodes the bytes between the
    // last frame and the trailer as one more frame, so its MD5 depends on their count.
    const std::string newTitle = "Replacement Title With Exactly The Same Length";
    ASSERT_EQ(newTitle.size(), kLongTitle.size());
    TTags tags;
    ASSERT_EQ(tags.LoadFromFile(file), 0);
    tags.SetText(u"TITLE", U(newTitle));
    ASSERT_EQ(tags.SaveToFile(file, ttID3v1), 0);

    const auto after = test::ReadFileBytes(file);
    EXPECT_EQ(Head(after, audioEnd), Head(before, audioEnd));
    EXPECT_EQ(test::AudioMd5(file), audio);
    const std::string block = Text(after).substr(audioEnd);
    // rfind at position 0 tests whether the block starts with LYRICSBEGIN.
    EXPECT_EQ(block.rfind("LYRICSBEGIN", 0), 0u);
    // IND is matched as literal bytes: ID, length 00003, then its three data bytes.
    EXPECT_NE(block.find("IND00003110"), std::string::npos);
    // Each field is matched whole, length included, so a kept or refreshed field must keep its
    // exact encoding.
    EXPECT_NE(block.find(Lyrics3Field("LYR", kLyrics)), std::string::npos);
    EXPECT_NE(block.find(Lyrics3Field("ETT", newTitle)), std::string::npos);
    EXPECT_NE(block.find(Lyrics3Field("EAR", kLongArtist)), std::string::npos);
    EXPECT_NE(block.find(Lyrics3Field("EAL", kLongAlbum)), std::string::npos);
    EXPECT_NE(block.find(Lyrics3Field("INF", "Built by make-fixtures")), std::string::npos);
    // "LYRICS200" ends the Lyrics3 block, 9 bytes before the 128-byte trailer.
    EXPECT_EQ(block.substr(block.size() - 128 - 9, 9), "LYRICS200");
    // The trailer holds only the first 30 bytes of the new title; the ETT field above holds all of
    // it.
    EXPECT_EQ(test::PeerTags(file).Get("id3v1.title"), newTitle.substr(0, 30));

    TTags reloaded;
    ASSERT_EQ(reloaded.LoadFromFile(file), 0);
    // Reloading gives the full title from the extended field, and the lyrics come back unchanged.
    EXPECT_EQ(S(reloaded.GetText(u"TITLE")), newTitle);
    EXPECT_EQ(S(reloaded.Native<TID3v1Tag>().GetLyrics()), kLyrics);
}

TEST(ID3v1Interop, RemoveLeavesTheUntaggedFile) {
    // Both fixtures are plain.mp3 with trailing tags added, so removal must give it back byte for byte.
    for (const char* fixture : {"id3v1-id3lib.mp3", "id3v1-lyrics3.mp3"}) {
        SCOPED_TRACE(fixture);
        TTempDir dir;
        std::string file = dir.CopyFixture(fixture);
        TTags tags;
        // Removing ID3v1 also strips a Lyrics3 block in front of the trailer, since the Lyrics3
        // fixture also comes back as plain.mp3.
        ASSERT_EQ(tags.RemoveTagFromFile(file, ttID3v1), 0);
        EXPECT_EQ(test::ReadFileBytes(file), test::ReadFileBytes(test::FixturePath("plain.mp3")));
    }
}

// An APEv2 tag before the trailer stays byte for byte through both an ID3v1 save and an ID3v1
// removal.
TEST(ID3v1Interop, TrailerWritesLeaveAnAPEv2TagAlone) {
    VELMORA_REQUIRE_TOOLS("mutagen");
    TTempDir dir;
    std::string file = dir.CopyFixture("apev2-id3v1.mp3");
    const auto before = test::ReadFileBytes(file);
    const auto apeBefore = test::PeerTags(file);
    ASSERT_EQ(apeBefore.Get("ape.Title"), "APE Title");

    TTags tags;
    ASSERT_EQ(tags.LoadFromFile(file), 0);
    tags.SetText(u"TITLE", u"Only The Trailer");
    ASSERT_EQ(tags.SaveToFile(file, ttID3v1), 0);
    auto after = test::ReadFileBytes(file);
    // Same size: only the trailer was rewritten.
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(Head(after, after.size() - 128), Head(before, before.size() - 128));
    auto peer = test::PeerTags(file);
    EXPECT_EQ(peer.Get("id3v1.title"), "Only The Trailer");
    EXPECT_EQ(peer.GetAll("ape.Artist"), apeBefore.GetAll("ape.Artist"));

    ASSERT_EQ(tags.RemoveTagFromFile(file, ttID3v1), 0);
    after = test::ReadFileBytes(file);
    // Removal cuts exactly the last 128 bytes and leaves the APE tag in front as it was.
    EXPECT_EQ(after, Head(before, before.size() - 128));
    peer = test::PeerTags(file);
    EXPECT_FALSE(peer.HasPrefix("id3v1."));
    EXPECT_EQ(peer.Get("ape.Title"), "APE Title");
    // The APE cover item must survive with its binary size of 106 bytes.
    EXPECT_EQ(peer.Get("ape.Cover Art (Front)"), "binary:106");
}

TEST(ID3v1Interop, ReadOnlyFileIsRefusedAndLeftIntact) {
    TTempDir dir;
    std::string file = dir.CopyFixture("id3v1-lyrics3.mp3");
    const auto before = test::ReadFileBytes(file);
    // Mode 0444 makes the file read-only for the owner too.
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);

    TTags tags;
    ASSERT_EQ(tags.LoadFromFile(file), 0);
    tags.SetText(u"TITLE", u"Must not land");
    // Both the save and the removal must report failure and leave every byte as it was.
    EXPECT_NE(tags.SaveToFile(file, ttID3v1), 0);
    EXPECT_EQ(test::ReadFileBytes(file), before);
    EXPECT_NE(tags.RemoveTagFromFile(file, ttID3v1), 0);
    EXPECT_EQ(test::ReadFileBytes(file), before);
}

// The command-line tool drives the same code; these check its plumbing end to end.
class ID3v1Cli : public ::testing::Test {
protected:
    // Prepends the CLI's path; args is taken by value, so the caller's list is not changed.
    static test::TCommandResult Velmora(std::vector<std::string> args) {
        args.insert(args.begin(), test::CliPath());
        return test::RunCommand(args);
    }
};

TEST_F(ID3v1Cli, ShowPrintsTheToolsValues) {
    // The CLI must print the full Lyrics3 texts, not their 30-byte trailer cuts.
    auto run = Velmora({"show", test::FixturePath("id3v1-lyrics3.mp3")});
    ASSERT_EQ(run.Exit, 0) << run.Stderr;
    for (const auto& value : {kLongTitle, kLongArtist, kLongAlbum, std::string("2004"), std::string("Pop")})
        EXPECT_NE(run.Stdout.find(value), std::string::npos) << value;
}

TEST_F(ID3v1Cli, SetAndRemoveAreSeenByThePeers) {
    VELMORA_REQUIRE_TOOLS("ffmpeg", "mutagen", "id3v2");
    TTempDir dir;
    // A name the shell would mangle: the CLI gets it as one argument.
    std::string file = dir.CopyFixture("id3v1-id3lib.mp3", "it's a $(test) file.mp3");
    const auto before = test::ReadFileBytes(file);
    const std::string audio = test::AudioMd5(file);

    // One call sets two items, written to the ID3v1 trailer only.
    auto run = Velmora({"set", "--type", "id3v1", file, "TITLE=Set By CLI", "GENRE=Jazz"});
    ASSERT_EQ(run.Exit, 0) << run.Stderr;
    auto after = test::ReadFileBytes(file);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(Head(after, after.size() - 128), Head(before, before.size() - 128));
    EXPECT_EQ(test::AudioMd5(file), audio);
    auto peer = test::PeerTags(file);
    EXPECT_EQ(peer.Get("id3v1.title"), "Set By CLI");
    EXPECT_EQ(peer.Get("id3v1.genre"), "Jazz");
    // An item not named on the command line keeps the fixture's value.
    EXPECT_EQ(peer.Get("id3v1.artist"), "Fixture Artist");
    EXPECT_FALSE(peer.HasPrefix("id3v2."));  // an explicit type writes that type only
    EXPECT_EQ(test::Id3libV1Tags(file).Get("id3v1.title"), "Set By CLI");

    run = Velmora({"remove", "--type", "id3v1", file});
    ASSERT_EQ(run.Exit, 0) << run.Stderr;
    // Removal through the CLI gives back plain.mp3 byte for byte and the same audio hash.
    EXPECT_EQ(test::ReadFileBytes(file), test::ReadFileBytes(test::FixturePath("plain.mp3")));
    EXPECT_FALSE(test::PeerTags(file).HasPrefix("id3v1."));
    EXPECT_EQ(test::AudioMd5(file), audio);
}

TEST_F(ID3v1Cli, ReadOnlyFileFailsAndIsLeftIntact) {
    TTempDir dir;
    std::string file = dir.CopyFixture("id3v1-id3lib.mp3");
    const auto before = test::ReadFileBytes(file);
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);

    auto run = Velmora({"set", "--type", "id3v1", file, "TITLE=Must not land"});
    // A refused write shows as a nonzero exit with a message on stderr.
    EXPECT_NE(run.Exit, 0);
    EXPECT_FALSE(run.Stderr.empty());
    EXPECT_EQ(test::ReadFileBytes(file), before);
    run = Velmora({"remove", "--type", "id3v1", file});
    EXPECT_NE(run.Exit, 0);
    EXPECT_EQ(test::ReadFileBytes(file), before);
}

}  // namespace
}  // namespace velmora
