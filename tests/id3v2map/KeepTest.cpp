// A save changes only what the user changed: on every fixture a new title
// leaves every other frame byte for byte as it was (and what mutagen reads),
// a second identical save changes nothing, an unchanged save writes nothing;
// several frames of one ID each keep their own value; dates, totals and URLs
// land where the peers (mutagen, TagLib, ffprobe, exiftool) look for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tags/core/Tags.h"
#include "tests/support/TestSupport.h"

namespace velmora {
namespace {

using test::TTempDir;

// One frame as the file holds it.
struct TRawFrame {
    std::string ID;
    uint16_t Flags = 0;
    std::vector<uint8_t> Data;
    bool operator==(const TRawFrame&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TRawFrame& frame) {
    return out << frame.ID << " flags " << frame.Flags << " " << frame.Data.size() << " bytes";
}

struct TRawTag {
    int Version = 0;  // 0: none
    std::vector<TRawFrame> Frames;
};

uint32_t BigEndian(const uint8_t* bytes, bool syncsafe) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = syncsafe ? (value << 7) | (bytes[i] & 0x7F) : (value << 8) | bytes[i];
    return value;
}

// The frames of the first ID3v2.3 or 2.4 tag in the file (at its start, or
// in a container's chunk), read on their own terms, independent of the library.
TRawTag RawTag(const std::string& path) {
    const std::vector<uint8_t> file = test::ReadFileBytes(path);
    TRawTag tag;
    for (size_t at = 0; at + 10 <= file.size(); ++at) {
        if (file[at] != 'I' || file[at + 1] != 'D' || file[at + 2] != '3' || (file[at + 3] != 3 && file[at + 3] != 4) ||
            file[at + 4] != 0)
            continue;
        tag.Version = file[at + 3];
        const size_t end = std::min(file.size(), at + 10 + BigEndian(&file[at + 6], true));
        size_t frame = at + 10;
        // Where a frame may end: at the end, in padding, or at another frame.
        auto boundary = [&](size_t next) {
            return next == end || (next < end && file[next] == 0) ||
                   (next + 4 <= end && std::all_of(&file[next], &file[next] + 4, [](uint8_t c) { return std::isalnum(c) != 0; }));
        };
        while (frame + 10 <= end && std::isalnum(file[frame]) != 0) {
            size_t size = BigEndian(&file[frame + 4], tag.Version == 4);
            // 2.4 sizes that taggers wrote as plain numbers, read as the peers read them.
            if (const size_t plain = BigEndian(&file[frame + 4], false);
                tag.Version == 4 && !boundary(frame + 10 + size) && boundary(frame + 10 + plain))
                size = plain;
            if (frame + 10 + size > end) break;
            tag.Frames.push_back({std::string(file.begin() + static_cast<ptrdiff_t>(frame),
                                              file.begin() + static_cast<ptrdiff_t>(frame + 4)),
                                  static_cast<uint16_t>(file[frame + 8] << 8 | file[frame + 9]),
                                  {file.begin() + static_cast<ptrdiff_t>(frame + 10),
                                   file.begin() + static_cast<ptrdiff_t>(frame + 10 + size)}});
            frame += 10 + size;
        }
        break;
    }
    return tag;
}

std::vector<TRawFrame> Without(std::vector<TRawFrame> frames, const std::string& id) {
    std::erase_if(frames, [&](const TRawFrame& frame) { return frame.ID == id; });
    return frames;
}

std::vector<TRawFrame> Only(std::vector<TRawFrame> frames, const std::string& id) {
    std::erase_if(frames, [&](const TRawFrame& frame) { return frame.ID != id; });
    return frames;
}

// What mutagen reads, but the keys that start with one of the prefixes.
std::vector<std::pair<std::string, std::string>> PeerEntriesBut(const test::TPeerTags& tags,
                                                                  const std::vector<std::string>& prefixes) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& entry : tags.Entries)
        if (std::none_of(prefixes.begin(), prefixes.end(),
                         [&](const std::string& prefix) { return entry.first.rfind(prefix, 0) == 0; }))
            entries.push_back(entry);
    return entries;
}

test::TCommandResult Velmora(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {test::CliPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::RunCommand(argv);
}

std::vector<std::string> AllFixtures() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(test::FixturePath("")))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Whether the file's type calls for an ID3v2 tag, which a save must then write.
// A WAV file takes its title in LIST INFO; it gets an ID3v2 tag only where it has one.
bool TakesID3v2(const std::string& name) {
    for (const char* extension : {".mp3", ".aiff"})
        if (name.ends_with(extension)) return true;
    return false;
}

TEST(ID3v2Keep, ANewTitleChangesNothingElseOnAnyFixture) {
    VELMORA_REQUIRE_TOOLS("ffmpeg", "mutagen");
    TTempDir dir;
    for (const std::string& name : AllFixtures()) {
        SCOPED_TRACE(name);
        const std::string path = dir.CopyFixture(name);
        const std::vector<uint8_t> before = test::ReadFileBytes(path);
        const TRawTag tagBefore = RawTag(path);
        const test::TPeerTags peerBefore = test::PeerTags(path);
        // The damaged tags are all built on plain.mp3, whose audio ffmpeg reads
        // wrongly behind some of them (a header that lies about its size).
        const bool damaged = name.starts_with("damaged-");
        const std::string audio = test::AudioMd5(damaged ? test::FixturePath("plain.mp3") : path);

        const test::TCommandResult set = Velmora({"set", path, "TITLE=x"});
        if (set.Exit != 0) {
            // Not a file whose tags we can write, or a tag that cannot be read
            // whole: it must be as it was.
            if (damaged) EXPECT_NE(set.Stderr.find("damaged structure"), std::string::npos) << set.Stderr;
            else EXPECT_FALSE(TakesID3v2(name)) << set.Stderr;
            EXPECT_EQ(test::ReadFileBytes(path), before);
            continue;
        }
        EXPECT_EQ(test::AudioMd5(path), audio);
        const TRawTag tagAfter = RawTag(path);
        if (tagBefore.Version != 0) {
            EXPECT_EQ(tagAfter.Version, tagBefore.Version);
            EXPECT_EQ(Without(tagAfter.Frames, "TIT2"), Without(tagBefore.Frames, "TIT2"));
        }
        // An MP3 whose APEv2 tag was saved gains no ID3v2 tag: the APEv2 tag is its tag.
        const bool hadAPEv2 = peerBefore.HasPrefix("ape.");
        const bool gainsID3v2 = TakesID3v2(name) && !hadAPEv2;
        if (gainsID3v2 || tagBefore.Version != 0) {
            EXPECT_EQ(Only(tagAfter.Frames, "TIT2").size(), 1u);
        }

        // mutagen reads the same but for the title (and, where the file had no
        // ID3v2 tag, the one it gained).
        const test::TPeerTags peerAfter = test::PeerTags(path);
        if (damaged && !peerBefore.Ok) {
            // A tag mutagen refused (its header lies about its size) is written
            // back with a size it believes, in the same room (its frames are
            // compared above).
            ASSERT_TRUE(peerAfter.Ok) << peerAfter.Error;
            EXPECT_EQ(peerAfter.GetAll("id3v2.TIT2"), std::vector<std::string>{"x"});
            EXPECT_EQ(test::ReadFileBytes(path).size(), before.size());
        } else {
            ASSERT_EQ(peerAfter.Ok, peerBefore.Ok) << peerAfter.Error;
            // WMA attributes, title included, are the WMA tests' to check.
            std::vector<std::string> changed = {"id3v2.TIT2", "id3v1.title", "mp4.\xC2\xA9nam", "info.",
                                                "ape.",       "asf",         "vorbis.TITLE",     "vorbis.title"};
            if (tagBefore.Version == 0) changed.push_back("id3v2.");
            // A FLAC file without comments gains them, with a vendor.
            if (!peerBefore.Has("vorbis_vendor")) changed.push_back("vorbis_vendor");
            // Beside an APEv2 tag, the ID3v1 trailer is written with the values that
            // won the merge, the APEv2 ones.
            if (hadAPEv2) changed.push_back("id3v1.");
            EXPECT_EQ(PeerEntriesBut(peerAfter, changed), PeerEntriesBut(peerBefore, changed));
            // APEv2 takes the title too (its keys in any case); every other item
            // stays, and the container's items the tag lacked may join it.
            for (const auto& entry : PeerEntriesBut(peerBefore, {"ape.Title", "ape.TITLE"}))
                if (entry.first.rfind("ape.", 0) == 0) {
                    const auto& after = peerAfter.Entries;
                    EXPECT_NE(std::find(after.begin(), after.end(), entry), after.end()) << entry.first;
                }
            if (gainsID3v2 || tagBefore.Version != 0) {
                EXPECT_EQ(peerAfter.GetAll("id3v2.TIT2"), std::vector<std::string>{"x"});
            }
        }

        const std::vector<uint8_t> once = test::ReadFileBytes(path);
        ASSERT_EQ(Velmora({"set", path, "TITLE=x"}).Exit, 0);
        EXPECT_EQ(test::ReadFileBytes(path), once);
    }
}

// Loading and saving without a change writes nothing, whatever the tag holds.
// (A file with only an ID3v1 trailer gains the ID3v2 tag its type calls for.)
TEST(ID3v2Keep, AnUnchangedSaveWritesNothing) {
    TTempDir dir;
    for (const std::string& name : AllFixtures()) {
        SCOPED_TRACE(name);
        const std::string path = dir.CopyFixture(name);
        const std::vector<uint8_t> before = test::ReadFileBytes(path);
        TTags tags;
        ASSERT_EQ(tags.LoadFromFile(path), 0);
        if (RawTag(path).Version == 0 && name.ends_with(".mp3")) continue;
        tags.SaveToFile(path);
        EXPECT_EQ(test::ReadFileBytes(path), before);
    }
}

// Two POPM of different e-mail addresses, two WCOM and two WOAR, TXXX whose
// descriptions differ in case, and two COMM of one language and description:
// an edit of one changes that frame alone; the first comment, the one shown,
// wins an edit of the comment.
TEST(ID3v2Keep, SeveralFramesOfOneIDKeepTheirOwnValues) {
    VELMORA_REQUIRE_TOOLS("mutagen");
    TTempDir dir;
    for (const char* fixture : {"id3v23-duplicates.mp3", "id3v24-duplicates.mp3"}) {
        SCOPED_TRACE(fixture);
        const std::string path = dir.CopyFixture(fixture);
        const TRawTag before = RawTag(path);
        auto nth = [](TTags& tags, const std::u16string& name, int n) -> TTag& {
            for (const auto& item : tags.Tags)
                if (item->Name == name && n-- == 0) return *item;
            throw std::runtime_error("no such item");
        };
        {
            TTags tags;
            ASSERT_EQ(tags.LoadFromFile(path), 0);
            nth(tags, u"RATING", 0).Value = u"100";
            nth(tags, u"BUYCDURL", 1).Value = u"http://shop.three/";
            nth(tags, u"MYFIELD", 0).Value = u"UPPER";
            ASSERT_EQ(tags.SaveToFile(path), 0);
        }
        const TRawTag after = RawTag(path);
        // Frames of the same IDs stay where they were; only the edited ones changed.
        ASSERT_EQ(after.Frames.size(), before.Frames.size());
        int changed = 0;
        for (size_t i = 0; i < after.Frames.size(); ++i) {
            EXPECT_EQ(after.Frames[i].ID, before.Frames[i].ID);
            changed += after.Frames[i] == before.Frames[i] ? 0 : 1;
        }
        EXPECT_EQ(changed, 3);
        test::TPeerTags peer = test::PeerTags(path);
        EXPECT_EQ(peer.Get("id3v2.POPM:a@example.com"), "POPM(email='a@example.com', rating=100, count=3)");
        EXPECT_EQ(peer.Get("id3v2.POPM:b@example.com"), "POPM(email='b@example.com', rating=64, count=0)");
        EXPECT_TRUE(peer.Has("id3v2.WCOM:http://shop.one/"));
        EXPECT_TRUE(peer.Has("id3v2.WCOM:http://shop.three/"));
        EXPECT_FALSE(peer.Has("id3v2.WCOM:http://shop.two/"));
        EXPECT_EQ(peer.GetAll("id3v2.WOAR:http://artist.two/").size(), 1u);
        EXPECT_EQ(peer.Get("id3v2.TXXX:MyField"), "lower");
        EXPECT_EQ(peer.Get("id3v2.TXXX:MYFIELD"), "UPPER");
        EXPECT_EQ(peer.GetAll("id3v2.COMM::eng"), (std::vector<std::string>{"first comment", "second comment"}));

        {
            TTags tags;
            ASSERT_EQ(tags.LoadFromFile(path), 0);
            EXPECT_EQ(tags.GetText(u"COMMENT"), u"first comment");
            tags.SetText(u"COMMENT", u"edited");
            ASSERT_TRUE(tags.Delete(nth(tags, u"RATING", 1).GetIndex()));
            ASSERT_EQ(tags.SaveToFile(path), 0);
        }
        peer = test::PeerTags(path);
        EXPECT_EQ(peer.GetAll("id3v2.COMM::eng"), std::vector<std::string>{"edited"});
        EXPECT_TRUE(peer.Has("id3v2.POPM:a@example.com"));
        EXPECT_FALSE(peer.Has("id3v2.POPM:b@example.com"));
        TTags back;
        ASSERT_EQ(back.LoadFromFile(path), 0);
        EXPECT_EQ(back.TypeCount(u"COMMENT"), 1);
        EXPECT_EQ(back.TypeCount(u"RATING"), 1);
    }
}

// The year goes where each peer reads it: TYER in 2.3 (TDAT stays), TDRC in
// 2.4 (never TYER). Every peer then reports 1999 and no other year.
TEST(ID3v2Keep, AYearIsWhatEveryPeerReads) {
    VELMORA_REQUIRE_TOOLS("mutagen", "taglib", "ffprobe", "exiftool");
    struct TCase {
        const char* Fixture;
        const char* YearFrame;
        const char* MutagenDate;
    };
    const TCase cases[] = {
        {"plain.mp3", "TYER", "1999"},
        {"id3v23-mutagen.mp3", "TYER", "1999"},
        {"id3v23-id3lib.mp3", "TYER", "1999"},
        {"id3v23-duplicates.mp3", "TYER", "1999-05-01"},  // its TDAT is kept
        {"id3v24-mutagen.mp3", "TDRC", "1999"},
        {"id3v24-eyed3.mp3", "TDRC", "1999"},
        {"id3v24-duplicates.mp3", "TDRC", "1999"},
    };
    TTempDir dir;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Fixture);
        const std::string path = dir.CopyFixture(c.Fixture);
        const std::vector<TRawFrame> tdat = Only(RawTag(path).Frames, "TDAT");
        ASSERT_EQ(Velmora({"set", path, "YEAR=1999"}).Exit, 0);

        const TRawTag tag = RawTag(path);
        EXPECT_EQ(Only(tag.Frames, c.YearFrame).size(), 1u);
        EXPECT_EQ(Only(tag.Frames, tag.Version == 4 ? "TYER" : "TDRC").size(), 0u);
        EXPECT_EQ(Only(tag.Frames, "TDAT"), tdat);

        EXPECT_EQ(test::PeerTags(path).GetAll("id3v2.TDRC"), std::vector<std::string>{c.MutagenDate});
        EXPECT_EQ(test::TagLibTags(path).Get("year"), "1999");
        const test::TPeerTags ffprobe = test::FfprobeTags(path);
        EXPECT_EQ(ffprobe.Get("format.date").substr(0, 4), "1999");
        for (const auto& [key, value] : ffprobe.Entries) {
            if (key.find("date") != std::string::npos || key.find("year") != std::string::npos ||
                key == "format.TYER" || key == "format.TDAT") {
                EXPECT_EQ(value.find("20"), std::string::npos) << key << "=" << value;
            }
        }
        int years = 0;
        for (const auto& [key, value] : test::ExiftoolTags(path).Entries) {
            if (!key.ends_with(":Year") && !key.ends_with(":RecordingTime") && !key.ends_with(":DateTimeOriginal"))
                continue;
            ++years;
            EXPECT_EQ(value.substr(0, 4), "1999") << key << "=" << value;
        }
        EXPECT_GT(years, 0);
    }
}

// A number typed with its total replaces number and total; saved again it stays.
TEST(ID3v2Keep, ANumberTypedWithItsTotalReplacesBoth) {
    VELMORA_REQUIRE_TOOLS("mutagen", "taglib");
    TTempDir dir;
    const std::string path = dir.CopyFixture("id3v23-mutagen.mp3");  // TRCK 3/12, TPOS 1/2
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(Velmora({"set", path, "TRACKNUMBER=5/10", "DISCNUMBER=2/3"}).Exit, 0);
        const test::TPeerTags peer = test::PeerTags(path);
        EXPECT_EQ(peer.GetAll("id3v2.TRCK"), std::vector<std::string>{"5/10"});
        EXPECT_EQ(peer.GetAll("id3v2.TPOS"), std::vector<std::string>{"2/3"});
        EXPECT_EQ(test::TagLibTags(path).Get("track"), "5");
    }
    TTags tags;
    ASSERT_EQ(tags.LoadFromFile(path), 0);
    EXPECT_EQ(tags.GetText(u"TRACKNUMBER"), u"5");
    EXPECT_EQ(tags.GetText(u"TOTALTRACKS"), u"10");
}

// An item named URL (Corvane's URL field) is a user-defined URL frame.
TEST(ID3v2Keep, AURLItemIsAWXXXFrame) {
    VELMORA_REQUIRE_TOOLS("mutagen");
    TTempDir dir;
    const std::string path = dir.CopyFixture("plain.mp3");
    ASSERT_EQ(Velmora({"set", path, "URL=http://example.org/"}).Exit, 0);
    const test::TPeerTags peer = test::PeerTags(path);
    EXPECT_EQ(peer.Get("id3v2.WXXX:"), "http://example.org/");
    EXPECT_FALSE(peer.Has("id3v2.TXXX:URL"));
}

// Deleting the last item removes the tag, leaving the audio as it was.
TEST(ID3v2Keep, DeletingTheLastItemRemovesTheTag) {
    VELMORA_REQUIRE_TOOLS("mutagen");
    TTempDir dir;
    const std::string path = dir.CopyFixture("id3v23-title-only.mp3");
    const test::TCommandResult run = Velmora({"delete", path, "TITLE"});
    EXPECT_EQ(run.Exit, 0) << run.Stderr;
    EXPECT_EQ(test::ReadFileBytes(path), test::ReadFileBytes(test::FixturePath("plain.mp3")));
    EXPECT_FALSE(test::PeerTags(path).Has("id3v2.version"));
}

// A multi-valued item gives ID3v1 its first value, never its values joined:
// TPE1 "First Artist" + "Second Artist" and TCON "Rock" + "Pop".
TEST(ID3v2Keep, ID3v1TakesTheFirstOfSeveralValues) {
    VELMORA_REQUIRE_TOOLS("mutagen");
    TTempDir dir;
    const std::string path = dir.CopyFixture("id3v24-mutagen.mp3");
    ASSERT_EQ(Velmora({"set", path, "--type", "id3v1", "TITLE=With a trailer"}).Exit, 0);
    const test::TPeerTags v1 = test::PeerTags(path);
    EXPECT_EQ(v1.Get("id3v1.artist"), "First Artist");
    EXPECT_EQ(v1.Get("id3v1.genre"), "Rock");
}

}  // namespace
}  // namespace velmora
