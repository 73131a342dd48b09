// APEv2 on real files made by wavpack, mpcenc, JMAC and mutagen: what the
// tools wrote loads, and what `velmora set` writes reads back in mutagen and
// TagLib while the audio and every untouched item stay as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

#include "tags/ape/APEv2Tag.h"
#include "tags/core/Tags.h"
#include "tests/support/TestSupport.h"

namespace velmora {
namespace {

struct TFixture {
    const char* Name;
    // ffmpeg decodes the same audio before and after a save. Not so for the
    // SV7 file (a header only) nor the MP3, where ffmpeg decodes the bytes up
    // to the ID3v1 trailer as one more frame; their audio bytes are compared.
    bool Decodable;
    // TagLib 1.13 finds no APEv2 tag in an MP3 with a Lyrics3 block behind it.
    bool TagLibReadsIt;
};

const TFixture kFixtures[] = {
    {"ape-wavpack.wv", true, true}, {"ape-sv8.mpc", true, true},           {"ape-sv7.mpc", false, true},
    {"ape-monkey.ape", true, true}, {"ape-lyrics3-id3v1.mp3", false, false},
};

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// A peer's APEv2 items, keys compared without case as APEv2 has them.
std::vector<std::string> PeerValues(const test::TPeerTags& peer, const std::string& key) {
    std::vector<std::string> values;
    for (const auto& [k, v] : peer.Entries)
        if (Lower(k) == "ape." + Lower(key)) values.push_back(v);
    return values;
}

std::vector<std::pair<std::string, std::string>> PeerAPEv2(const test::TPeerTags& peer) {
    std::vector<std::pair<std::string, std::string>> items;
    for (const auto& [k, v] : peer.Entries)
        if (k.rfind("ape.", 0) == 0) items.emplace_back(Lower(k), v);
    std::sort(items.begin(), items.end());
    return items;
}

test::TCommandResult Cli(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {test::CliPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::RunCommand(argv);
}

// The object reads every item the tool wrote, with the values mutagen reads.
TEST(APEv2File, ToolWrittenTagsLoadAsTheToolsWroteThem) {
    VELMORA_REQUIRE_TOOLS("mutagen");
    for (const TFixture& fixture : kFixtures) {
        const std::string path = test::FixturePath(fixture.Name);
        TAPEv2Tag ape;
        ASSERT_EQ(ape.LoadFromFile(path), 0) << fixture.Name;
        std::vector<std::pair<std::string, std::string>> ours;
        for (const auto& frame : ape.Frames) {
            const std::string key = "ape." + Lower(Utf16ToUtf8(frame->Name));
            if (frame->Format == ffBinary) ours.emplace_back(key, "binary:" + std::to_string(frame->Value().size()));
            else
                for (const auto& value : frame->GetValues()) ours.emplace_back(key, Utf16ToUtf8(value));
        }
        std::sort(ours.begin(), ours.end());
        EXPECT_EQ(ours, PeerAPEv2(test::PeerTags(path))) << fixture.Name;
    }
}

TEST(APEv2File, TheContainerMapsTheToolsValues) {
    TTags tags;
    ASSERT_EQ(tags.LoadFromFile(test::FixturePath("ape-wavpack.wv")), 0);
    EXPECT_EQ(tags.GetText(u"TITLE"), u"WavPack Title");
    EXPECT_EQ(tags.GetText(u"COMMENT"), u"Grüße aus WavPack");
    EXPECT_EQ(tags.GetText(u"TRACKNUMBER"), u"4");
    EXPECT_EQ(tags.GetText(u"TOTALTRACKS"), u"10");
    ASSERT_EQ(tags.CoverArtCount(), 1);  // "Notes" holds a PNG signature, but not where a picture starts
    EXPECT_EQ(tags.CoverArts[0]->Description, u"Cover Art (Front).png");
    EXPECT_EQ(tags.CoverArts[0]->Stream.Bytes(), test::ReadFileBytes(test::FixturePath("cover.png")));

    ASSERT_EQ(tags.LoadFromFile(test::FixturePath("ape-lyrics3-id3v1.mp3")), 0);
    TStringList artists;
    tags.GetMultipleList(u"ARTIST", artists);
    EXPECT_EQ(artists, (TStringList{u"First Artist", u"Second Artist"}));
    EXPECT_EQ(tags.GetText(u"TITLE"), u"Ünïcode Title");  // APEv2 wins over ID3v1
    EXPECT_EQ(tags.GetText(u"TRACKNUMBER"), u"3");
}

// The bytes in front of the APEv2 tag: the audio.
std::vector<uint8_t> AudioBytes(const std::string& path) {
    TAPEv2Tag ape;
    EXPECT_EQ(ape.LoadFromFile(path), 0);
    std::vector<uint8_t> bytes = test::ReadFileBytes(path);
    bytes.resize(static_cast<size_t>(ape.FileSize() - ape.TrailingTagsSize()));
    return bytes;
}

// A Lyrics3 v2 block, from its start marker through its end marker.
std::string Lyrics3Block(const std::string& path) {
    std::vector<uint8_t> bytes = test::ReadFileBytes(path);
    std::string text(bytes.begin(), bytes.end());
    size_t begin = text.find("LYRICSBEGIN"), end = text.find("LYRICS200");
    return begin == std::string::npos || end == std::string::npos ? "" : text.substr(begin, end + 9 - begin);
}

TEST(APEv2File, VelmoraSetWritesWhatPeersReadBackAndNothingElse) {
    VELMORA_REQUIRE_TOOLS("mutagen", "taglib", "ffmpeg");
    const std::string cover = test::FixturePath("cover.jpg");
    for (const TFixture& fixture : kFixtures) {
        SCOPED_TRACE(fixture.Name);
        test::TTempDir dir;
        const std::string path = dir.CopyFixture(fixture.Name);
        const std::string audio = fixture.Decodable ? test::AudioMd5(path) : "";
        const test::TPeerTags before = test::PeerTags(path);
        const std::vector<uint8_t> audioBytes = AudioBytes(path);
        const std::string lyrics = Lyrics3Block(path);

        auto run = Cli({"set", path, "TITLE=Nëw Tïtle", "ALBUM=New Album", "YEAR=2024", "GENRE=Électronique",
                        "COMMENT=A comment", "TRACKNUMBER=2", "TOTALTRACKS=8", "ARTIST=Artist A",
                        "--add", "ARTIST=Artist B"});
        ASSERT_EQ(run.Exit, 0) << run.Stderr;
        run = Cli({"picture", "add", path, cover, "--type", "4"});
        ASSERT_EQ(run.Exit, 0) << run.Stderr;

        const size_t coverSize = test::ReadFileBytes(cover).size() + std::string("cover.jpg").size() + 1;
        // set changes the first value of a name; --add adds one behind the others.
        std::vector<std::string> artists = PeerValues(before, "Artist");
        if (artists.empty()) artists.push_back("Artist A");
        artists.front() = "Artist A";
        artists.push_back("Artist B");
        std::vector<test::TPeerTags> peers = {test::PeerTags(path)};
        if (fixture.TagLibReadsIt) peers.push_back(test::TagLibTags(path));
        for (const test::TPeerTags& peer : peers) {
            ASSERT_TRUE(peer.Ok) << peer.Error;
            EXPECT_EQ(PeerValues(peer, "Title"), std::vector<std::string>{"Nëw Tïtle"});
            EXPECT_EQ(PeerValues(peer, "Album"), std::vector<std::string>{"New Album"});
            EXPECT_EQ(PeerValues(peer, "Year"), std::vector<std::string>{"2024"});
            EXPECT_EQ(PeerValues(peer, "Genre"), std::vector<std::string>{"Électronique"});
            EXPECT_EQ(PeerValues(peer, "Comment"), std::vector<std::string>{"A comment"});
            EXPECT_EQ(PeerValues(peer, "Track"), std::vector<std::string>{"2/8"});
            EXPECT_EQ(PeerValues(peer, "Artist"), artists);
            EXPECT_EQ(PeerValues(peer, "Cover Art (Back)"),
                      std::vector<std::string>{"binary:" + std::to_string(coverSize)});
        }
        // Items the command did not name read as before.
        const test::TPeerTags after = test::PeerTags(path);
        for (const char* key : {"Cover Art (Front)", "Notes"})
            EXPECT_EQ(PeerValues(after, key), PeerValues(before, key)) << key;
        // The Lyrics3 block stays; the ID3v1 trailer, loaded too, took the new values.
        EXPECT_EQ(Lyrics3Block(path), lyrics);
        if (after.Has("id3v1.title")) {
            EXPECT_EQ(after.Get("id3v1.title"), "Nëw Tïtle");
        }
        EXPECT_EQ(AudioBytes(path), audioBytes);
        if (fixture.Decodable) {
            EXPECT_EQ(test::AudioMd5(path), audio);
        }

        // The same again changes no byte.
        const std::vector<uint8_t> saved = test::ReadFileBytes(path);
        run = Cli({"set", path, "TITLE=Nëw Tïtle", "ARTIST=Artist A"});
        ASSERT_EQ(run.Exit, 0) << run.Stderr;
        EXPECT_EQ(test::ReadFileBytes(path), saved);
    }
}

TEST(APEv2File, ShowReportsTheStreamOfTheseFormats) {
    struct TCase {
        const char* name;
        const char* audio;
    } cases[] = {
        {"ape-wavpack.wv", R"("audio":{"duration":0.3,"bitrate":166,"samplerate":44100,"channels":2,"bits":16,"samples":13230})"},
        {"ape-sv8.mpc", R"("samplerate":44100,"channels":2,"samples":22050})"},
        {"ape-monkey.ape", R"("samplerate":44100,"channels":2,"bits":16,"samples":13230})"},
    };
    for (const TCase& c : cases) {
        auto run = Cli({"show", "--json", test::FixturePath(c.name)});
        ASSERT_EQ(run.Exit, 0) << run.Stderr;
        EXPECT_NE(run.Stdout.find(c.audio), std::string::npos) << c.name << ": " << run.Stdout;
    }
}

TEST(APEv2File, AFailedSaveLeavesTheFileAsItWas) {
    test::TTempDir dir;
    const std::string path = dir.CopyFixture("ape-wavpack.wv");
    // The footer claims more bytes than the file has: nothing may be written.
    std::vector<uint8_t> bytes = test::ReadFileBytes(path);
    bytes[bytes.size() - 32 + 12] = 0xFF;
    bytes[bytes.size() - 32 + 13] = 0xFF;
    bytes[bytes.size() - 32 + 14] = 0xFF;
    test::WriteFileBytes(path, bytes);
    TTags tags;
    ASSERT_EQ(tags.LoadFromFile(path), 0);
    tags.SetText(u"TITLE", u"Never written");
    EXPECT_EQ(tags.SaveToFile(path, ttAPEv2), 8);
    EXPECT_EQ(tags.RemoveTagFromFile(path, ttAPEv2), 8);
    EXPECT_EQ(test::ReadFileBytes(path), bytes);

    // A read-only file is refused as such, and stays as it was.
    const std::string readOnly = dir.CopyFixture("ape-monkey.ape");
    const std::vector<uint8_t> original = test::ReadFileBytes(readOnly);
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    ASSERT_EQ(tags.LoadFromFile(readOnly), 0);
    tags.SetText(u"TITLE", u"Never written");
    EXPECT_EQ(tags.SaveToFile(readOnly), result::kReadOnly);
    EXPECT_EQ(test::ReadFileBytes(readOnly), original);
}

}  // namespace
}  // namespace velmora
