// FLAC, Ogg FLAC, Vorbis, Opus and Theora files made by the tools of the
// field, read by us as those tools wrote them, and written by `velmora`
// so that mutagen and TagLib read back exactly what was set, the audio stays
// the same and what was not touched stays as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "tags/core/Tags.h"
#include "tags/vorbis/flac/FlacTag.h"
#include "tags/vorbis/oggtag/OpusTag.h"
#include "tests/support/TestSupport.h"
#include "tests/vorbis/VorbisTestSupport.h"

namespace velmora {
namespace {

using test::TTempDir;

// Each fixture is checked by the peer tests on every entry. MutagenFormat is matched against the
// format mutagen reports and also selects the Theora duration source, the FLAC-only picture check
// and which native list holds the comments.
struct TFixture {
    const char* Name;
    const char* MutagenFormat;
    bool Flac;       // flac -t verifies it
    // When false, the TagLib readbacks are skipped. Only the Theora entry has it false.
    bool TagLibReadsIt;
};

// Eight files covering native FLAC, Ogg FLAC, Vorbis, Opus and Theora. Each test in this file
// except the first loops over all of them.
const TFixture kFixtures[] = {
    {"flac-pictures.flac", "FLAC", true, true},   {"flac-id3v2.flac", "FLAC", true, true},
    {"flac-streaminfo.flac", "FLAC", true, true}, {"flac-ogg.oga", "OggFLAC", true, true},
    {"vorbis-picture.ogg", "OggVorbis", false, true}, {"vorbis-coverart.ogg", "OggVorbis", false, true},
    {"opus-picture.opus", "OggOpus", false, true}, {"theora.ogv", "OggTheora", false, false},
};

std::string Utf8(const std::u16string& text) { return Utf16ToUtf8(text); }

// A key ffprobe did not print comes back empty and counts as 0. Non-numeric text would make
// std::stod throw.
double Number(const std::string& text) { return text.empty() ? 0 : std::stod(text); }

// ffprobe's "key=value" lines for the first audio stream.
std::string Probe(const std::string& path, const std::string& key) {
    // "a:0" limits the output to the first audio stream, and "default=nw=1" prints bare key=value
    // lines. ffprobe is run again on each call.
    auto run = test::RunCommand({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                 "stream=sample_rate,channels,duration", "-of", "default=nw=1", path});
    std::istringstream lines(run.Stdout);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return "";
}

// These cases read the fixtures in place and need no outside tools.
TEST(VorbisPeer, FixturesLoadWithTheValuesTheToolsWrote) {
    struct TCase {
        const char* Fixture;
        const char* Name;
        std::vector<std::string> Values;
    };
    const TCase cases[] = {
        {"flac-pictures.flac", "ARTIST", {"Björk", "Sigur Rós"}},
        {"flac-pictures.flac", "TRACKNUMBER", {"3"}},
        {"flac-pictures.flac", "TOTALTRACKS", {"12"}},
        {"flac-pictures.flac", "COMMENT", {"a=b=c"}},
        {"flac-id3v2.flac", "TITLE", {"FLAC Behind ID3"}},  // FLAC stands before ID3v2
        {"flac-ogg.oga", "TITLE", {"Ogg FLAC Title"}},
        {"vorbis-picture.ogg", "ARTIST", {"Second Artist", "Vorbis Artist"}},
        {"vorbis-picture.ogg", "COMMENT", {"Ünïcödé"}},
        {"vorbis-coverart.ogg", "COVERARTMIME", {"image/jpeg"}},
        {"opus-picture.opus", "ARTIST", {"Opus Artist One", "Opus Artist Two"}},
        {"opus-picture.opus", "TOTALTRACKS", {"9"}},
        {"theora.ogv", "TITLE", {"Theora Title"}},
        {"tagged.flac", "ARTIST", {"FLAC Artist One", "FLAC Artist Two"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Fixture) + " " + c.Name);
        TTags tags;
        ASSERT_EQ(tags.LoadFromFile(test::FixturePath(c.Fixture)), 0);
        std::vector<std::string> values;
        for (const auto& item : tags.Tags)
            if (SameText(item->Name, Ascii(c.Name))) values.push_back(Utf8(item->Value));
        EXPECT_EQ(values, c.Values);
    }

    struct TPictureCase {
        const char* Fixture;
        const char* Name;
        uint32_t Type;
        const char* Mime;
        const char* Description;
        const char* ImageFixture;  // nullptr: only its size is checked
        int64_t Size;
    };
    const TPictureCase pictures[] = {
        {"flac-pictures.flac", "Cover art 1", 3, "image/jpeg", "Front", "cover.jpg", 207},
        {"flac-pictures.flac", "Cover art 2", 4, "image/png", "Back", "cover.png", 96},
        {"flac-ogg.oga", "Cover art 1", 3, "image/png", "Ogg FLAC cover", "cover.png", 96},
        {"vorbis-picture.ogg", "METADATA_BLOCK_PICTURE", 3, "image/png", "Noise", nullptr, 55410},
        {"vorbis-coverart.ogg", "COVERART", 0, "image/jpeg", "", "cover.jpg", 207},
        {"opus-picture.opus", "METADATA_BLOCK_PICTURE", 3, "image/jpeg", "Opus front", "cover.jpg", 207},
    };
    for (const TPictureCase& c : pictures) {
        SCOPED_TRACE(std::string(c.Fixture) + " " + c.Name);
        TTags tags;
        ASSERT_EQ(tags.LoadFromFile(test::FixturePath(c.Fixture)), 0);
        // Pictures are looked up by the name the loader gives them: "Cover art N" for FLAC picture
        // blocks, the field name for Ogg comments.
        const TCoverArt* picture = tags.CoverArt(Ascii(c.Name));
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->CoverType, c.Type);
        EXPECT_EQ(Utf8(picture->MIMEType), c.Mime);
        EXPECT_EQ(Utf8(picture->Description), c.Description);
        // The size is checked before the bytes, so a mismatch shows a number rather than a large
        // byte dump.
        EXPECT_EQ(static_cast<int64_t>(picture->Stream.Bytes().size()), c.Size);
        if (c.ImageFixture) {
            EXPECT_EQ(picture->Stream.Bytes(), test::ReadFileBytes(test::FixturePath(c.ImageFixture)));
        }
    }
}

TEST(VorbisPeer, AudioAttributesAgreeWithPeers) {
    VELMORA_REQUIRE_TOOLS("ffprobe", "mutagen");
    for (const TFixture& fixture : kFixtures) {
        SCOPED_TRACE(fixture.Name);
        const std::string path = test::FixturePath(fixture.Name);
        TTags tags;
        ASSERT_EQ(tags.LoadFromFile(path), 0);
        const TSourceAudioAttributes& audio = tags.SourceAudioAttributes;
        // Sample rate and channel count must match ffprobe exactly, while play time below is
        // allowed a 1% margin.
        EXPECT_EQ(audio.SamplesPerSec(), Number(Probe(path, "sample_rate")));
        EXPECT_EQ(audio.Channels(), Number(Probe(path, "channels")));
        // mutagen's length counts what a decoder plays (Opus without its
        // pre-skip); ffprobe's audio stream duration for the Theora file.
        double peer = std::string(fixture.MutagenFormat) == "OggTheora" ? Number(Probe(path, "duration"))
                                                                         : Number(test::PeerTags(path).Get("info.length"));
        ASSERT_GT(peer, 0);
        EXPECT_NEAR(audio.PlayTime(), peer, peer * 0.01);
        // Sample count and bit rate are only required to be positive.
        EXPECT_GT(audio.SampleCount(), 0);
        EXPECT_GT(audio.BitRate(), 0u);
    }
}

TEST(VorbisPeer, ShowReportsFormatAndStream) {
    // Sample counts as the encoders were asked for (0.3 s at 44.1 and 48 kHz,
    // 0.25 s at 48 kHz, 0.4 s at 22.05 kHz); Vorbis's nominal bit rate at -q 0.
    const struct {
        const char* Name;
        const char* Expected;
    } cases[] = {
        {"flac-pictures.flac", R"("format":"afFLAC")"},
        {"flac-pictures.flac", R"("samplerate":44100,"channels":2,"bits":16,"samples":13230})"},
        {"flac-id3v2.flac", R"("samplerate":48000,"channels":1,"bits":24,"samples":12000})"},
        {"flac-ogg.oga", R"("format":"afOggFLAC")"},
        {"flac-ogg.oga", R"("samplerate":44100,"channels":2,"bits":16,"samples":13230})"},
        {"vorbis-picture.ogg", R"("format":"afVorbis")"},
        {"vorbis-picture.ogg", R"("bitrate":64,"samplerate":44100,"channels":2,"samples":13230})"},
        {"opus-picture.opus", R"("format":"afOpus")"},
        {"opus-picture.opus", R"("duration":0.3,"bitrate":56,"samplerate":48000,"channels":2,"samples":14400})"},
        {"theora.ogv", R"("format":"afTheora")"},
        {"theora.ogv", R"("samplerate":22050,"channels":1,"samples":8820})"},
    };
    for (const auto& c : cases) {
        // The CLI's JSON output is searched as text, so each expected snippet must appear with the
        // same key order and spacing.
        auto run = test::RunCommand({test::CliPath(), "show", "--json", test::FixturePath(c.Name)});
        ASSERT_EQ(run.Exit, 0) << run.Stderr;
        EXPECT_NE(run.Stdout.find(c.Expected), std::string::npos) << c.Name << ": " << run.Stdout;
    }
}

// Reads what a peer sees of one field, in order.
std::vector<std::string> MutagenValues(const test::TPeerTags& peer, const std::string& name) {
    // Only keys starting with "vorbis." count. The remainder is ASCII upper-cased, so
    // "vorbis.artist" and "vorbis.Artist" both match "ARTIST", and peer order is kept.
    std::vector<std::string> values;
    for (const auto& [key, value] : peer.Entries) {
        if (key.rfind("vorbis.", 0) != 0) continue;
        if (Utf8(AsciiUpperCase(Utf8ToUtf16(key.substr(7)))) == name) values.push_back(value);
    }
    return values;
}

TEST(VorbisPeer, SetFieldsAndPictureReadBackInMutagenAndTagLib) {
    VELMORA_REQUIRE_TOOLS("ffmpeg", "mutagen", "taglib", "flac");
    for (const TFixture& fixture : kFixtures) {
        SCOPED_TRACE(fixture.Name);
        TTempDir dir;
        const std::string file = dir.CopyFixture(fixture.Name);
        const std::string audio = test::AudioMd5(file);
        ASSERT_FALSE(audio.empty());
        const test::TPeerTags before = test::PeerTags(file);
        // Builds the expected ARTIST list. The CLI's plain ARTIST= is expected to replace the
        // first existing value in place and keep later ones, and --add appends. A file with no
        // artist gets a placeholder that is then overwritten.
        std::vector<std::string> artists = MutagenValues(before, "ARTIST");
        if (artists.empty()) artists.push_back("");
        artists.front() = "Ärtist Ünö";
        artists.push_back("Second Ärtist");
        // A total the file holds stays with the new number in one item ("n/m").
        std::string track = "5";
        // Keeps an existing total, so an old "3/12" means "5/12" is expected after setting 5.
        if (auto old = MutagenValues(before, "TRACKNUMBER"); !old.empty() && old.front().find('/') != std::string::npos)
            track += old.front().substr(old.front().find('/'));

        auto set = test::RunCommand({test::CliPath(), "set", file, "TITLE=Títle 日本", "ARTIST=Ärtist Ünö",
                                     "--add", "ARTIST=Second Ärtist", "ALBUM=Album", "DATE=2024", "GENRE=Jazz",
                                     "TRACKNUMBER=5", "COMMENT=line one\nline two", "PERFORMER=P1", "--add",
                                     "PERFORMER=P2"});
        ASSERT_EQ(set.Exit, 0) << set.Stderr;
        // Adds cover.png as picture type 4. The "size=96" checks below match that image's size.
        auto picture = test::RunCommand({test::CliPath(), "picture", "add", file, test::FixturePath("cover.png"),
                                         "--type", "4", "--description", "Added"});
        ASSERT_EQ(picture.Exit, 0) << picture.Stderr;

        EXPECT_EQ(test::AudioMd5(file), audio);
        // flac -t runs for every FLAC-coded fixture, including the Ogg FLAC one.
        if (fixture.Flac) {
            EXPECT_EQ(test::RunCommand({"flac", "-t", "-s", file}).Exit, 0);
        }
        // Every fixture without ".flac" in its name is an Ogg container and gets its page
        // structure checked.
        if (std::string(fixture.Name).find(".flac") == std::string::npos) {
            EXPECT_TRUE(test::OggPagesSound(file));
        }

        const test::TPeerTags mutagen = test::PeerTags(file);
        ASSERT_TRUE(mutagen.Ok) << mutagen.Error;
        EXPECT_EQ(mutagen.Get("format"), fixture.MutagenFormat);
        EXPECT_EQ(MutagenValues(mutagen, "TITLE"), std::vector<std::string>{"Títle 日本"});
        EXPECT_EQ(MutagenValues(mutagen, "ARTIST"), artists);
        EXPECT_EQ(MutagenValues(mutagen, "PERFORMER"), (std::vector<std::string>{"P1", "P2"}));
        EXPECT_EQ(MutagenValues(mutagen, "COMMENT"), std::vector<std::string>{"line one\nline two"});
        EXPECT_EQ(MutagenValues(mutagen, "TRACKNUMBER"), std::vector<std::string>{track});
        if (std::string(fixture.MutagenFormat) == "FLAC") {
            // back() expects the added picture to come after any pictures the file already had.
            EXPECT_EQ(mutagen.GetAll("picture").back(), "type=4 mime=image/png desc=Added size=96");
        }

        if (fixture.TagLibReadsIt) {
            const test::TPeerTags taglib = test::TagLibTags(file);
            ASSERT_TRUE(taglib.Ok) << taglib.Error;
            EXPECT_EQ(taglib.GetAll("prop.TITLE"), std::vector<std::string>{"Títle 日本"});
            EXPECT_EQ(taglib.GetAll("prop.ARTIST"), artists);
            EXPECT_EQ(taglib.GetAll("prop.PERFORMER"), (std::vector<std::string>{"P1", "P2"}));
            EXPECT_EQ(taglib.GetAll("prop.DATE"), std::vector<std::string>{"2024"});
            if (std::string(fixture.MutagenFormat) != "OggFLAC") {  // TagLib shows no Ogg FLAC pictures
                EXPECT_EQ(taglib.GetAll("picture").back(), "type=4 mime=image/png desc=Added size=96");
            }
        }

        // The same values once more: not a byte changes.
        const auto saved = test::ReadFileBytes(file);
        // Repeating values that are already stored must leave every byte of the file as it is.
        auto again = test::RunCommand({test::CliPath(), "set", file, "TITLE=Títle 日本", "ALBUM=Album"});
        ASSERT_EQ(again.Exit, 0) << again.Stderr;
        EXPECT_EQ(test::ReadFileBytes(file), saved);
    }
}

TEST(VorbisPeer, ChangingOneFieldLeavesTheRestAsItWas) {
    VELMORA_REQUIRE_TOOLS("mutagen", "taglib");
    for (const TFixture& fixture : kFixtures) {
        SCOPED_TRACE(fixture.Name);
        TTempDir dir;
        const std::string file = dir.CopyFixture(fixture.Name);
        const test::TPeerTags before = test::PeerTags(file);
        // Only ALBUM is set, so every other peer-visible entry must come out identical.
        ASSERT_EQ(test::RunCommand({test::CliPath(), "set", file, "ALBUM=Only This Changed"}).Exit, 0);
        const test::TPeerTags after = test::PeerTags(file);
        // A file without comments gains them, with a vendor.
        const bool hadVendor = before.Has("vorbis_vendor");
        auto others = [hadVendor](const test::TPeerTags& peer) {
            std::vector<std::pair<std::string, std::string>> kept;
            for (const auto& entry : peer.Entries)
                // The ID3v2 tag in front of a FLAC file is saved too, with the container's values.
                if (entry.first.rfind("info.", 0) != 0 && entry.first.rfind("id3v2.", 0) != 0 &&
                    (hadVendor || entry.first != "vorbis_vendor") &&
                    Utf8(AsciiUpperCase(Utf8ToUtf16(entry.first))) != "VORBIS.ALBUM")
                    kept.push_back(entry);
            return kept;
        };
        EXPECT_EQ(others(after), others(before));
        EXPECT_EQ(MutagenValues(after, "ALBUM"), std::vector<std::string>{"Only This Changed"});
        if (fixture.TagLibReadsIt) {
            // Pictures as TagLib reports them must match those of the pristine fixture.
            EXPECT_EQ(test::TagLibTags(file).GetAll("picture"), test::TagLibTags(test::FixturePath(fixture.Name)).GetAll("picture"));
        }
    }
}

// FLAC and Ogg FLAC keep their comments in the FLAC native tag, and the other Ogg formats in the
// Opus one. The reference points into tags and lives only as long as it does.
TVorbisCommentList& CommentsOf(TTags& tags, const TFixture& fixture) {
    const std::string format = fixture.MutagenFormat;
    if (format == "FLAC" || format == "OggFLAC") return tags.Native<TFlacTag>();
    return tags.Native<TOpusTag>();
}

TEST(VorbisPeer, AVendorSetByTheCallerReplacesTheFilesOwnWhichOtherwiseStands) {
    VELMORA_REQUIRE_TOOLS("ffmpeg", "mutagen");
    for (const TFixture& fixture : kFixtures) {
        SCOPED_TRACE(fixture.Name);
        TTempDir dir;
        const std::string file = dir.CopyFixture(fixture.Name);
        const std::string audio = test::AudioMd5(file);
        {
            TTags tags;
            ASSERT_EQ(tags.LoadFromFile(file), 0);
            TVorbisCommentList& comments = CommentsOf(tags, fixture);
            // The vendor read on load must be the one mutagen reports for the file.
            EXPECT_EQ(Utf8(comments.GetVendor()), test::PeerTags(file).Get("vorbis_vendor"));
            // Held, not set: a vendor taken over from elsewhere leaves the file's.
            comments.VendorString = u"Taken over";
            tags.SetText(u"ALBUM", u"Vendor Album");
            ASSERT_EQ(tags.SaveToFile(file), 0);
        }
        // A file with no comment block yet takes the held vendor.
        std::string original = test::PeerTags(test::FixturePath(fixture.Name)).Get("vorbis_vendor");
        EXPECT_EQ(test::PeerTags(file).Get("vorbis_vendor"), original.empty() ? "Taken over" : original);
        {
            TTags tags;
            ASSERT_EQ(tags.LoadFromFile(file), 0);
            // SetVendor marks the vendor as set, so unlike the assignment above it replaces the
            // file's own.
            CommentsOf(tags, fixture).SetVendor(u"Velmora vendör");
            ASSERT_EQ(tags.SaveToFile(file), 0);
        }
        const test::TPeerTags peer = test::PeerTags(file);
        EXPECT_EQ(peer.Get("vorbis_vendor"), "Velmora vendör");
        EXPECT_EQ(MutagenValues(peer, "ALBUM"), std::vector<std::string>{"Vendor Album"});
        EXPECT_EQ(test::AudioMd5(file), audio);
        TTags reloaded;
        ASSERT_EQ(reloaded.LoadFromFile(file), 0);
        EXPECT_EQ(Utf8(CommentsOf(reloaded, fixture).GetVendor()), "Velmora vendör");
        // The set flag is not restored by loading, so a reloaded vendor counts as held, not set.
        EXPECT_FALSE(CommentsOf(reloaded, fixture).VendorSet());
    }
}

}  // namespace
}  // namespace velmora
