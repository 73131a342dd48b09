// ID3v2 through the container on real files: what other taggers wrote loads
// as they wrote it, and what we write (through the velmora tool and the
// library) mutagen and ffprobe read back, with the audio untouched and a
// second save identical to the first.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tags/core/Tags.h"
#include "tags/id3v2/ID3v2Tag.h"
#include "tests/support/TestSupport.h"

namespace velmora {
namespace {

using test::TTempDir;

// Converts to UTF-8 so items can be compared and printed as std::string.
std::string S(const std::u16string& text) { return Utf16ToUtf8(text); }

// A save that leaves both the inode and the size unchanged is taken as written in place; a new
// inode or a new size means the file was replaced or grew.
struct TFileState {
    ino_t Inode = 0;
    off_t Size = 0;
    bool operator==(const TFileState&) const = default;
};

TFileState StateOf(const std::string& path) {
    // info is zeroed, so a failed stat is reported by the expectation and returns inode 0 and size
    // 0.
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return {info.st_ino, info.st_size};
}

// "NAME=value [language] (description)" per item, in order.
std::vector<std::string> Describe(const TTags& tags) {
    // Language and description are added only when they are not empty, so an item without them is
    // just "NAME=value".
    std::vector<std::string> lines;
    for (const auto& item : tags.Tags) {
        std::string line = S(item->Name) + "=" + S(item->Value);
        if (!item->Language.empty()) line += " [" + S(item->Language) + "]";
        if (!item->Description.empty()) line += " (" + S(item->Description) + ")";
        lines.push_back(line);
    }
    return lines;
}

// One line per picture: name, MIME type, picture type, quoted description and data size in bytes.
std::vector<std::string> DescribePictures(const TTags& tags) {
    std::vector<std::string> lines;
    for (const auto& picture : tags.CoverArts)
        lines.push_back(S(picture->Name) + ": " + S(picture->MIMEType) + " type " + std::to_string(picture->CoverType) +
                        " \"" + S(picture->Description) + "\" " + std::to_string(picture->Stream.GetSize()));
    return lines;
}

TEST(ID3v2Files, FixturesLoadAsTheToolsWroteThem) {
    struct TCase {
        const char* Fixture;
        std::vector<std::string> Items;
        std::vector<std::string> Pictures;
    };
    // The items are listed in the order the container loads them; values the taggers stored as
    // several strings are joined with CRLF, as in the 2.4 artist and genre.
    const std::vector<TCase> cases = {
        {"id3v23-mutagen.mp3",
         {"TITLE=Tïtle v2.3", "ARTIST=Mutagen Artist", "TRACKNUMBER=3", "TOTALTRACKS=12", "ALBUM=Mutagen Album",
          "DISCNUMBER=1", "TOTALDISCS=2", "GENRE=Rock", "YEAR=2003", "MyField=My value (MyField)",
          "COMMENT=A v2.3 comment [eng]", "LYRICS=Lyric line one\nLyric line two [eng]"},
         {"Cover art 1: image/png type 3 \"Front\" 96"}},
        {"id3v24-mutagen.mp3",
         {"TITLE=Títle v2.4", "ARTIST=First Artist\r\nSecond Artist", "TRACKNUMBER=9", "ALBUM=Mutagen Album 2.4",
          "YEAR=2020-05-01", "GENRE=Rock\r\nPop", "ALBUMARTIST=Album Artist",
          "COMMENT=Ein Kommentar [deu] (Note)", "CATALOGNUMBER=CAT-0042 (CATALOGNUMBER)",
          "Home=http://example.com/ (Home)"},
         {"Cover art 1: image/png type 4 \"Back\" 96", "Cover art 2: image/jpeg type 3 \"Cover\" 207"}},
        {"id3v24-eyed3.mp3",
         {"COMMENT=eyed v2.4 comment [eng]", "ALBUM=Eyed Album", "GENRE=Jazz", "RELEASEDATE=2018",
          "TITLE=Eyed v2.4 Title", "ARTIST=Eyed Artist", "TRACKNUMBER=02", "TOTALTRACKS=10", "MOOD=calm (MOOD)"},
         {"Cover art 1: image/png type 3 \"Eyed cover\" 96"}},
        // id3lib writes the comment's language as three zero bytes.
        {"id3v23-id3lib.mp3",
         {"TITLE=Id3lib Title", "ARTIST=Id3lib Artist", "ALBUM=Id3lib Album", "YEAR=1995", "COMMENT=id3lib comment",
          "TRACKNUMBER=1", "TOTALTRACKS=3", "GENRE=Classical"},
         {}},
        // ID3v2 stands before ID3v1 in the merge, so its values win.
        {"id3v23-id3v1-ffmpeg.mp3",
         {"TITLE=FFmpeg Title", "ARTIST=FFmpeg Artist", "ALBUM=FFmpeg Album", "YEAR=2021", "TRACKNUMBER=6",
          "GENRE=Ambient"},
         {}},
        {"id3v24-mutagen.aiff", {"TITLE=AIFF Title", "ARTIST=AIFF Artist"}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Fixture);
        TTags tags;
        // Fixtures are loaded straight from the fixture directory, since nothing is written in
        // this test.
        ASSERT_EQ(tags.LoadFromFile(test::FixturePath(c.Fixture)), 0);
        EXPECT_TRUE(tags.Native<TID3v2Tag>().Loaded);
        EXPECT_EQ(Describe(tags), c.Items);
        EXPECT_EQ(DescribePictures(tags), c.Pictures);
    }
}

// Loading and saving without a change keeps every item and picture, and a
// second save writes the same bytes as the first.
TEST(ID3v2Files, UnchangedSavesKeepItemsAndBytes) {
    VELMORA_REQUIRE_TOOLS("ffmpeg");
    TTempDir dir;
    for (const char* fixture : {"id3v23-mutagen.mp3", "id3v24-mutagen.mp3", "id3v24-eyed3.mp3", "id3v23-id3lib.mp3",
                                "id3v23-id3v1-ffmpeg.mp3", "id3v24-mutagen.aiff"}) {
        SCOPED_TRACE(fixture);
        const std::string path = dir.CopyFixture(fixture);
        const std::string audio = test::AudioMd5(path);
        TTags original;
        ASSERT_EQ(original.LoadFromFile(path), 0);
        // The first save may rewrite the tag; from then on the bytes must stay fixed.
        ASSERT_EQ(original.SaveToFile(path), 0);
        const std::vector<uint8_t> once = test::ReadFileBytes(path);

        TTags saved;
        ASSERT_EQ(saved.LoadFromFile(path), 0);
        EXPECT_EQ(Describe(saved), Describe(original));
        EXPECT_EQ(DescribePictures(saved), DescribePictures(original));
        ASSERT_EQ(saved.SaveToFile(path), 0);
        // The second save must give exactly the bytes of the first.
        EXPECT_EQ(test::ReadFileBytes(path), once);
        EXPECT_EQ(test::AudioMd5(path), audio);
    }
}

// The values the issue names, set with the velmora tool, on an untagged MP3
// and on tags that mutagen, id3lib and eyeD3 wrote.
TEST(ID3v2Files, PeersReadWhatWeWrite) {
    VELMORA_REQUIRE_TOOLS("ffmpeg", "ffprobe", "mutagen");
    struct TCase {
        const char* Fixture;
        bool FirstSaveInPlace;  // the comment fits the tag's padding
    };
    // plain.mp3 starts with no tag and so no padding, so its first save must grow the file; every
    // other fixture has room for the comment.
    const TCase cases[] = {
        {"plain.mp3", false},
        {"id3v23-mutagen.mp3", true},
        {"id3v23-id3lib.mp3", true},
        {"id3v24-eyed3.mp3", true},
        {"id3v24-mutagen.mp3", true},
    };
    const std::string unicode = "Ünïcødé – 日本語";
    TTempDir dir;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Fixture);
        const std::string path = dir.CopyFixture(c.Fixture);
        const std::string audio = test::AudioMd5(path);
        ASSERT_FALSE(audio.empty());
        const TFileState before = StateOf(path);

        // The comment gets its language and description through the tool's options, which mutagen
        // later shows as COMM:Desc:fra.
        const test::TCommandResult comment = test::RunCommand({test::CliPath(), "set", path,
                                                               "COMMENT=Un commentaire", "--language", "fra",
                                                               "--description", "Desc"});
        ASSERT_EQ(comment.Exit, 0) << comment.Stderr;
        // Writing in place is expected exactly when the fixture has padding for the comment.
        EXPECT_EQ(StateOf(path) == before, c.FirstSaveInPlace);

        const test::TCommandResult set = test::RunCommand(
            {test::CliPath(), "set", path, "TITLE=Title", "ARTIST=Artist", "ALBUM=" + unicode, "TRACKNUMBER=3",
             "TOTALTRACKS=12", "DISCNUMBER=1", "TOTALDISCS=2", "YEAR=2019", "GENRE=Rock",
             "MyField=Set value"});
        ASSERT_EQ(set.Exit, 0) << set.Stderr;
        const test::TCommandResult picture =
            test::RunCommand({test::CliPath(), "picture", "add", path, test::FixturePath("cover.png")});
        ASSERT_EQ(picture.Exit, 0) << picture.Stderr;
        // After three tool runs the audio checksum must still match the one taken first.
        EXPECT_EQ(test::AudioMd5(path), audio);

        const test::TPeerTags mutagen = test::PeerTags(path);
        ASSERT_TRUE(mutagen.Ok) << mutagen.Error;
        EXPECT_EQ(mutagen.GetAll("id3v2.TIT2"), std::vector<std::string>{"Title"});
        EXPECT_EQ(mutagen.GetAll("id3v2.TPE1"), std::vector<std::string>{"Artist"});
        EXPECT_EQ(mutagen.Get("id3v2.TALB"), unicode);
        // TRACKNUMBER and TOTALTRACKS are written together as "3/12", and the disc numbers as
        // "1/2".
        EXPECT_EQ(mutagen.Get("id3v2.TRCK"), "3/12");
        EXPECT_EQ(mutagen.Get("id3v2.TPOS"), "1/2");
        EXPECT_EQ(mutagen.Get("id3v2.TDRC"), "2019");
        EXPECT_EQ(mutagen.GetAll("id3v2.TCON"), std::vector<std::string>{"Rock"});
        EXPECT_EQ(mutagen.Get("id3v2.COMM:Desc:fra"), "Un commentaire");
        EXPECT_EQ(mutagen.Get("id3v2.TXXX:MyField"), "Set value");
        // The picture's description is the added file's name, so mutagen keys it as
        // APIC:cover.png.
        EXPECT_EQ(mutagen.Get("id3v2.APIC:cover.png"), "type=3 mime=image/png size=96");

        const test::TPeerTags ffprobe = test::FfprobeTags(path);
        ASSERT_TRUE(ffprobe.Ok) << ffprobe.Error;
        EXPECT_EQ(ffprobe.Get("format.title"), "Title");
        EXPECT_EQ(ffprobe.Get("format.artist"), "Artist");
        EXPECT_EQ(ffprobe.Get("format.album"), unicode);
        EXPECT_EQ(ffprobe.Get("format.track"), "3/12");
        EXPECT_EQ(ffprobe.Get("format.disc"), "1/2");
        EXPECT_EQ(ffprobe.Get("format.date"), "2019");
        EXPECT_EQ(ffprobe.Get("format.genre"), "Rock");
        // ffprobe lists the comment under its description, "Desc".
        EXPECT_EQ(ffprobe.Get("format.Desc"), "Un commentaire");
        EXPECT_EQ(ffprobe.Get("format.MyField"), "Set value");

        // Saving again changes nothing, in place.
        const std::vector<uint8_t> bytes = test::ReadFileBytes(path);
        const TFileState saved = StateOf(path);
        TTags again;
        ASSERT_EQ(again.LoadFromFile(path), 0);
        ASSERT_EQ(again.SaveToFile(path), 0);
        EXPECT_EQ(test::ReadFileBytes(path), bytes);
        // The same inode and size show the unchanged save was made in place.
        EXPECT_EQ(StateOf(path), saved);
    }
}

}  // namespace
}  // namespace velmora
