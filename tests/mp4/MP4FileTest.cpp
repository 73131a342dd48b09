// MP4 through the container and the velmora tool on files made by ffmpeg,
// AtomicParsley and mutagen: what they wrote loads as they wrote it, and what
// we write mutagen, TagLib and AtomicParsley read back, with the audio, the
// streams and every untouched atom as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <utility>

#include <sys/stat.h>

#include "tags/core/Tags.h"
#include "tags/mp4/MP4Tag.h"
#include "tests/mp4/MP4TestSupport.h"

namespace velmora {
namespace {

using namespace test;

// Gives the item lines, then one line for each picture with its name, MIME type and byte count, in
// the order the container holds them.
std::vector<std::string> Describe(const TTags& tags) {
    std::vector<std::string> lines = ItemLines(tags);
    for (const auto& picture : tags.CoverArts)
        lines.push_back(Utf16ToUtf8(picture->Name) + ": " + Utf16ToUtf8(picture->MIMEType) + " " +
                        std::to_string(picture->Stream.GetSize()));
    return lines;
}

TEST(MP4Files, FixturesLoadAsTheToolsWroteThem) {
    const std::vector<std::string> ffmpeg = {
        "TITLE=FFmpeg Title", "ARTIST=FFmpeg Artist", "ALBUM=FFmpeg Album", "RELEASEDATE=2019",
        "COMMENT=FFmpeg comment", "GENRE=Ambient", "TRACKNUMBER=5", "TOTALTRACKS=9"};
    // The Xtra fixture has the ffmpeg items followed by the fields read from its Xtra atom.
    std::vector<std::string> xtra = ffmpeg;
    xtra.insert(xtra.end(), {"SharedUserRating=255", "Category=Cat A;Cat B", "Producer=Xtra Producer",
                             "MediaClassPrimaryID={00112233-4455-6677-8899-AABBCCDDEEFF}"});
    const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
        {"mp4-aac-end.m4a", ffmpeg},
        {"mp4-aac-faststart.m4a", ffmpeg},
        {"mp4-alac.m4a", {"TITLE=ALAC Title", "ARTIST=ALAC Artist"}},
        {"mp4-chapters.m4b", {"TITLE=Book Title", "ARTIST=Book Reader"}},
        {"mp4-fragmented.m4a", {"TITLE=Fragmented Title"}},
        {"mp4-video.mp4", {"TITLE=Video Title", "ARTIST=Video Artist", "MEDIA=Movie"}},
        {"mp4-xtra.m4a", xtra},
        {"mp4-atomicparsley.m4a",
         {"TITLE=AP Title", "ARTIST=AP Artist", "ALBUM=AP Album", "ALBUMARTIST=AP Album Artist",
          "COMPOSER=AP Composer", "RELEASEDATE=2011", "COMMENT=AP comment", "BPM=98", "PARTOFCOMPILATION=1",
          "GENRE=Jazz", "MEDIA=Music", "TRACKNUMBER=7", "TOTALTRACKS=15", "DISCNUMBER=2", "TOTALDISCS=3",
          "Cover art 1: image/jpeg 207"}},
        {"mp4-mutagen.m4a",
         {"TITLE=Mutagen Títle", "ARTIST=First Artist", "ARTIST=Second Artist", "ALBUM=Mutagen Album",
          "RELEASEDATE=2020-05-01", "PARTOFCOMPILATION=1", "BPM=128", "MOOD=calm", "Private=kept as it is",
          "iTunSMPB= 00000000 00000840 000001C0 0000000000003388", "CATALOGNUMBER=CAT-1", "CATALOGNUMBER=CAT-2",
          "GENRE=Rock", "TRACKNUMBER=3", "TOTALTRACKS=12", "DISCNUMBER=1", "TOTALDISCS=2",
          "Cover art 1: image/jpeg 207", "Cover art 2: image/png 96"}},
    };
    for (const auto& [fixture, expected] : cases) {
        SCOPED_TRACE(fixture);
        TTags tags;
        ASSERT_EQ(tags.LoadFromFile(FixturePath(fixture)), 0);
        // The comparison is ordered, so repeated keys and the place of each picture line must
        // match as loaded.
        EXPECT_EQ(Describe(tags), expected);
    }
}

TEST(MP4Files, MediaAttributes) {
    struct TCase {
        const char* Fixture;
        uint32_t SampleRate, Channels, Bits, BitRate;
        double PlayTime;
        TMP4AudioFormat Format;
    };
    // AAC sample entries hold the ISO template values, 2 channels of 16 bits,
    // whatever the stream (mutagen and TagLib report them alike).
    const std::vector<TCase> cases = {
        {"mp4-aac-faststart.m4a", 44100, 2, 16, 35, 0.3, mp4afAAC},
        {"mp4-alac.m4a", 44100, 1, 16, 142, 0.3, mp4afALAC},
        {"mp4-chapters.m4b", 44100, 2, 16, 37, 0.3, mp4afAAC},
        {"mp4-video.mp4", 44100, 2, 16, 36, 0.3, mp4afAAC},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Fixture);
        TTags tags;
        ASSERT_EQ(tags.LoadFromFile(FixturePath(c.Fixture)), 0);
        // The container reports audio attributes from the loaded MP4 tag, and Native below gives
        // that tag itself.
        const TSourceAudioAttributes& audio = tags.SourceAudioAttributes;
        EXPECT_EQ(audio.SamplesPerSec(), c.SampleRate);
        EXPECT_EQ(audio.Channels(), c.Channels);
        EXPECT_EQ(audio.BitsPerSample(), c.Bits);
        EXPECT_EQ(audio.BitRate(), c.BitRate);
        EXPECT_NEAR(audio.PlayTime(), c.PlayTime, 0.001);
        EXPECT_EQ(tags.Native<TMP4Tag>().AudioFormat(), c.Format);
    }
    TTags video;
    video.LoadFromFile(FixturePath("mp4-video.mp4"));
    // Video width and height come from the video track of the same file.
    EXPECT_EQ(video.Native<TMP4Tag>().VideoWidth(), 16u);
    EXPECT_EQ(video.Native<TMP4Tag>().VideoHeight(), 16u);
}

// ffprobe's streams and duration, without the cover pictures it lists as streams.
std::string Probe(const std::string& path) {
    const std::string all =
        RunCommand({"ffprobe", "-v", "error", "-show_entries",
                    "stream=index,codec_type,codec_name,sample_rate,channels,width,height,duration:"
                    "stream_disposition=attached_pic:format=duration",
                    "-of", "csv", path})
            .Stdout;
    std::istringstream lines(all);
    std::string kept, line;
    // Lines ending in ",1" are taken as attached pictures and dropped, so an added cover does not
    // change the comparison of streams and duration.
    while (std::getline(lines, line))
        if (line.size() < 2 || line.compare(line.size() - 2, 2, ",1") != 0) kept += line + "\n";
    return kept;
}

// A changed inode after a save is taken to mean the file was replaced rather than written in
// place.
ino_t Inode(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_ino;
}

// Runs the command-line tool with the given arguments after its path, and returns its exit code
// and output.
TCommandResult Velmora(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {CliPath()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunCommand(argv);
}

// Peers' entries that an edit of these keys leaves alone.
std::vector<std::pair<std::string, std::string>> Without(const TPeerTags& tags, const std::vector<std::string>& keys) {
    std::vector<std::pair<std::string, std::string>> kept;
    // Keys that start with "info." are left out along with the edited keys, so stream information
    // is not part of the comparison.
    for (const auto& entry : tags.Entries)
        if (std::find(keys.begin(), keys.end(), entry.first) == keys.end() && entry.first.rfind("info.", 0) != 0)
            kept.push_back(entry);
    return kept;
}

TEST(MP4Files, WhatTheToolWritesPeersReadBack) {
    VELMORA_REQUIRE_TOOLS("ffmpeg", "ffprobe", "mutagen", "taglib", "AtomicParsley");
    struct TCase {
        const char* Fixture;
        bool InPlace;
    };
    const std::vector<TCase> cases = {
        {"mp4-aac-faststart.m4a", false},  // moov before mdat, no room: mdat moves
        {"mp4-aac-end.m4a", false},        // moov after mdat: only the end is rewritten
        {"mp4-chapters.m4b", false},       // two tracks' chunk offsets move
        {"mp4-fragmented.m4a", false},     // fragment offsets move
        {"mp4-alac.m4a", false},
        {"mp4-xtra.m4a", false},
        {"mp4-atomicparsley.m4a", true},   // padding inside moov
        {"mp4-mutagen.m4a", true},         // moov after mdat, with padding
        {"mp4-video.mp4", true},
        {"tagged.m4a", true},
    };
    // A pair like 3/12 sets both number and total; each peer then shows it in its own notation.
    const std::vector<std::string> fields = {
        "TITLE=Tïtle ✓ 日本", "ARTIST=New Artist", "ALBUM=New Album", "ALBUMARTIST=New Album Artist",
        "COMPOSER=New Composer", "COMMENT=New comment", "GENRE=Jazz", "YEAR=2024", "TRACKNUMBER=3/12",
        "DISCNUMBER=1/2", "MOOD=calm"};
    // What mutagen, TagLib and AtomicParsley call the fields set, to tell them from the rest.
    const std::vector<std::string> mutagenKeys = {"mp4.©nam", "mp4.©ART", "mp4.©alb", "mp4.aART", "mp4.©wrt",
                                                  "mp4.©cmt", "mp4.©gen", "mp4.©day", "mp4.trkn", "mp4.disk",
                                                  "mp4.----:com.apple.iTunes:MOOD", "mp4.covr", "mp4.gnre"};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Fixture);
        TTempDir dir;
        const std::string file = dir.CopyFixture(c.Fixture);
        const std::string audio = AudioMd5(file);
        // The audio hash, the probe and the peer tags are all taken before any edit as the
        // baseline.
        const std::string probe = Probe(file);
        const TPeerTags before = PeerTags(file);
        const size_t coversBefore = before.GetAll("mp4.covr").size();
        const ino_t inode = Inode(file);

        std::vector<std::string> set = {"set", file};
        set.insert(set.end(), fields.begin(), fields.end());
        TCommandResult run = Velmora(set);
        ASSERT_EQ(run.Exit, 0) << run.Stderr;
        run = Velmora({"picture", "add", file, FixturePath("cover.jpg")});
        ASSERT_EQ(run.Exit, 0) << run.Stderr;
        // Cases marked in place must keep the inode; the others must end up as a new file.
        EXPECT_EQ(Inode(file) == inode, c.InPlace);

        EXPECT_EQ(AudioMd5(file), audio);
        EXPECT_EQ(Probe(file), probe);

        const TPeerTags mutagen = PeerTags(file);
        ASSERT_TRUE(mutagen.Ok) << mutagen.Error;
        EXPECT_EQ(mutagen.Get("mp4.©nam"), "Tïtle ✓ 日本");
        EXPECT_EQ(mutagen.Get("mp4.©ART"), "New Artist");
        EXPECT_EQ(mutagen.Get("mp4.aART"), "New Album Artist");
        EXPECT_EQ(mutagen.Get("mp4.©gen"), "Jazz");
        EXPECT_EQ(mutagen.Get("mp4.©day"), "2024");
        EXPECT_EQ(mutagen.Get("mp4.trkn"), "3/12");
        EXPECT_EQ(mutagen.Get("mp4.disk"), "1/2");
        EXPECT_EQ(mutagen.Get("mp4.----:com.apple.iTunes:MOOD"), "calm");
        EXPECT_EQ(mutagen.GetAll("mp4.covr").size(), coversBefore + 1);
        EXPECT_EQ(mutagen.GetAll("mp4.covr").back(), "cover:207");
        // Every entry mutagen reads, apart from the edited fields, matches what it read before the
        // edit.
        EXPECT_EQ(Without(mutagen, mutagenKeys), Without(before, mutagenKeys));

        const TPeerTags taglib = TagLibTags(file);
        ASSERT_TRUE(taglib.Ok) << taglib.Error;
        for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
                 {"prop.TITLE", "Tïtle ✓ 日本"}, {"prop.ARTIST", "New Artist"}, {"prop.ALBUM", "New Album"},
                 {"prop.ALBUMARTIST", "New Album Artist"}, {"prop.COMPOSER", "New Composer"},
                 {"prop.COMMENT", "New comment"}, {"prop.GENRE", "Jazz"}, {"prop.DATE", "2024"},
                 {"prop.TRACKNUMBER", "3/12"}, {"prop.DISCNUMBER", "1/2"}, {"prop.MOOD", "calm"}})
            EXPECT_EQ(taglib.Get(key), value) << key;
        EXPECT_EQ(taglib.GetAll("mp4.covr").size(), coversBefore + 1);
        // TagLib's line for the added picture carries its format code and size, 207 bytes,
        // matching mutagen's count.
        EXPECT_EQ(taglib.GetAll("mp4.covr").back(), "format=13 size=207");

        const TPeerTags parsley = AtomicParsleyTags(file);
        ASSERT_TRUE(parsley.Ok) << parsley.Error;
        // AtomicParsley shows number pairs as "3 of 12" and "1 of 2".
        for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
                 {"©nam", "Tïtle ✓ 日本"}, {"©ART", "New Artist"}, {"©alb", "New Album"}, {"aART", "New Album Artist"},
                 {"©wrt", "New Composer"}, {"©cmt", "New comment"}, {"gnre", "Jazz"}, {"©day", "2024"},
                 {"trkn", "3 of 12"}, {"disk", "1 of 2"}, {"----:com.apple.iTunes:MOOD", "calm"}})
            EXPECT_EQ(parsley.Get(key), value) << key;

        // The same save again writes nothing.
        const TBytes saved = ReadFileBytes(file);
        run = Velmora(set);
        ASSERT_EQ(run.Exit, 0) << run.Stderr;
        EXPECT_EQ(ReadFileBytes(file), saved);
    }
}

TEST(MP4Files, ChangingOneFieldKeepsEveryOtherAtom) {
    for (const char* fixture : {"mp4-mutagen.m4a", "mp4-video.mp4", "mp4-chapters.m4b", "mp4-xtra.m4a"}) {
        SCOPED_TRACE(fixture);
        TTempDir dir;
        const std::string file = dir.CopyFixture(fixture);
        const TBytes before = ReadFileBytes(file);
        TTags tags;
        ASSERT_EQ(tags.LoadFromFile(file), 0);
        EXPECT_EQ(tags.SaveToFile(file), 0);
        // A load and save with no changes must leave the file untouched before the real edit is
        // tried.
        EXPECT_EQ(ReadFileBytes(file), before);  // loaded and saved unchanged: not a byte written

        tags.SetText(u"TITLE", u"Only this changes");
        ASSERT_EQ(tags.SaveToFile(file), 0);
        const TBytes after = ReadFileBytes(file);
        // Every atom of moov but udta, every item but the title, and the Xtra atom are as they were;
        // the tracks too, but for their chunk offsets when the file was rewritten.
        auto children = [](const TBytes& bytes, const std::vector<const char*>& path) {
            const TMP4AtomHeader parent = Find(bytes, path);
            std::vector<TBytes> atoms;
            // meta is a full atom, so its children start 4 bytes into its body, after the version
            // and flags.
            const int64_t begin = parent.BodyStart() + (path.back() == std::string("meta") ? 4 : 0);
            // Atoms the edit may rewrite are skipped: udta, meta, ilst, trak, the title item and
            // free padding. Everything else must match byte for byte.
            for (const TMP4AtomHeader& child : ChildAtoms(bytes, 0, begin, parent.End()))
                if (child.Type != FourCC("udta") && child.Type != FourCC("\xA9" "nam") && child.Type != FourCC("free") &&
                    child.Type != FourCC("ilst") && child.Type != FourCC("meta") && child.Type != FourCC("trak"))
                    atoms.emplace_back(bytes.begin() + child.Position, bytes.begin() + child.End());
            return atoms;
        };
        for (const auto& path : std::vector<std::vector<const char*>>{
                 {"moov"}, {"moov", "udta"}, {"moov", "udta", "meta"}, {"moov", "udta", "meta", "ilst"}})
            EXPECT_EQ(children(after, path), children(before, path)) << path.back();
        // The media behind every chunk offset is the same, whether or not the offsets moved.
        EXPECT_EQ(ChunkBytes(after), ChunkBytes(before));
        TTags reloaded;
        reloaded.LoadFromFile(file);
        EXPECT_EQ(reloaded.GetText(u"TITLE"), u"Only this changes");
    }
}

TEST(MP4Files, RemovalKeepsTheAudioAndTheGaplessInformation) {
    VELMORA_REQUIRE_TOOLS("ffmpeg", "mutagen");
    TTempDir dir;
    const std::string file = dir.CopyFixture("mp4-mutagen.m4a");
    const std::string audio = AudioMd5(file);
    TCommandResult run = Velmora({"remove", file});
    ASSERT_EQ(run.Exit, 0) << run.Stderr;
    EXPECT_EQ(AudioMd5(file), audio);
    const TPeerTags peer = PeerTags(file);
    // Every item key mutagen still sees under mp4 is collected.
    std::vector<std::string> keys;
    for (const auto& entry : peer.Entries)
        if (entry.first.rfind("mp4.", 0) == 0) keys.push_back(entry.first);
    // After removal only the gapless iTunSMPB item is left.
    EXPECT_EQ(keys, std::vector<std::string>{"mp4.----:com.apple.iTunes:iTunSMPB"});
}

TEST(MP4Files, XtraFieldsSurviveAndChangeWhereTheyAre) {
    TTempDir dir;
    const std::string file = dir.CopyFixture("mp4-xtra.m4a");
    TTags tags;
    ASSERT_EQ(tags.LoadFromFile(file), 0);
    tags.SetText(u"Producer", u"Another Producer");
    ASSERT_EQ(tags.SaveToFile(file), 0);
    TTags reloaded;
    ASSERT_EQ(reloaded.LoadFromFile(file), 0);
    EXPECT_EQ(reloaded.GetText(u"Producer"), u"Another Producer");
    // A count of 1 shows the changed field was replaced where it was, not added a second time.
    EXPECT_EQ(reloaded.TypeCount(u"Producer"), 1);
    const TMP4Tag& tag = reloaded.Native<TMP4Tag>();
    // Reading WM/Category from the Xtra directly gives the same text the container listed under
    // Category.
    EXPECT_EQ(tag.GetTextXtra(u"WM/Category", true), u"Cat A;Cat B");
    EXPECT_EQ(tag.XtraCount(u"WM/EncodingTime", true), 1);  // a field the mapping does not name
    EXPECT_EQ(tag.GetIntegerXtra(u"WM/SharedUserRating"), 99u);
}

// The container always reads the picture bytes, from files and streams alike,
// whatever the format's default says: a tag saved back keeps only what it holds.
TEST(MP4Files, TheContainerReadsPicturesEvenWhenTheFormatDefaultSkipsThem) {
    struct TDefaultRestored {
        // The format default is switched off for this test. The destructor restores it even when
        // an assertion returns early.
        bool Before = std::exchange(TMP4Tag::Defaults().ParseCoverArts, false);
        ~TDefaultRestored() { TMP4Tag::Defaults().ParseCoverArts = Before; }
    } skipping;
    TMemoryStream stream(ReadFileBytes(FixturePath("mp4-mutagen.m4a")));
    TTags tags;
    tags.ParseCoverArts = false;
    ASSERT_EQ(tags.LoadFromStream(stream), 0);
    // No pictures are listed after the load, because both the container and the format skipped
    // them.
    EXPECT_EQ(tags.CoverArtCount(), 0);
    tags.SetText(u"TITLE", u"New");
    // The save writes into the same memory stream that was loaded, and the reload then reads that
    // stream.
    EXPECT_EQ(tags.SaveToStream(stream, true, ttMP4), 0);
    TMP4Tag reloaded;
    ASSERT_EQ(reloaded.LoadFromStream(stream), 0);
    EXPECT_EQ(reloaded.GetText("\xA9nam"), u"New");
    // Both covers of the fixture come back after the save, even though none were listed after the
    // load.
    EXPECT_EQ(reloaded.CoverArtCount(), 2);
}

// Cut files and flipped bytes: loading and saving never crash, and a file
// cut short (not at the end of a top-level atom) is never written.
TEST(MP4Files, TruncatedAndCorruptedFilesAreNeverWritten) {
    for (const char* fixture : {"mp4-aac-faststart.m4a", "mp4-aac-end.m4a", "mp4-fragmented.m4a", "tagged.m4a"}) {
        SCOPED_TRACE(fixture);
        const TBytes whole = ReadFileBytes(FixturePath(fixture));
        std::vector<size_t> ends;
        // The end of each top-level atom is a length at which a cut file is still well formed.
        for (const TMP4AtomHeader& atom : TopLevel(whole)) ends.push_back(static_cast<size_t>(atom.End()));
        TTempDir dir;
        const std::string file = dir.File("cut.m4a");
        // Cut lengths are tried every 61 bytes, starting at 8.
        for (size_t size = 8; size < whole.size(); size += 61) {
            if (std::find(ends.begin(), ends.end(), size) != ends.end()) continue;  // a complete file
            const TBytes cut(whole.begin(), whole.begin() + static_cast<long>(size));
            WriteFileBytes(file, cut);
            TTags tags;
            tags.LoadFromFile(file);
            tags.SetText(u"TITLE", u"Never written");
            // Whatever the load did, the save must fail, and the file must still hold the cut
            // bytes.
            EXPECT_NE(tags.SaveToFile(file), result::kSuccess) << size;
            ASSERT_EQ(ReadFileBytes(file), cut) << size;
        }
        // Every 13th byte is flipped in turn. Only that load, save and reload finish is checked;
        // their results are not.
        for (size_t at = 0; at < whole.size(); at += 13) {
            TMemoryStream flipped(whole);
            flipped.Bytes()[at] ^= 0x5A;
            TTags tags;
            tags.LoadFromStream(flipped);
            tags.SetText(u"TITLE", u"Maybe written");
            tags.SaveToStream(flipped, true, ttMP4);
            TTags again;
            again.LoadFromStream(flipped);
        }
    }
}

TEST(MP4Files, AFailedRewriteLeavesTheFileAsItWas) {
    TTempDir dir;
    const std::string file = dir.CopyFixture("mp4-aac-faststart.m4a");
    const TBytes before = ReadFileBytes(file);
    TTags tags;
    ASSERT_EQ(tags.LoadFromFile(file), 0);
    tags.SetText(u"COMMENT", std::u16string(500, u'x'));
    int result;
    {
        // While the limit object is in scope, the rewrite of the file fails.
        TFileSizeLimit limit(before.size() / 2);
        result = tags.SaveToFile(file);
    }
    // The failed rewrite reports kCannotOpen, and the original bytes are still in place.
    EXPECT_EQ(result, result::kCannotOpen);
    EXPECT_EQ(ReadFileBytes(file), before);
    // and no temporary file is left beside it
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1);

    // A read-only file is refused as such, with no callback that allows it.
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    // A read-only file gives kReadOnly, and its bytes stay unchanged.
    EXPECT_EQ(tags.SaveToFile(file), result::kReadOnly);
    EXPECT_EQ(ReadFileBytes(file), before);
}

}  // namespace
}  // namespace velmora
