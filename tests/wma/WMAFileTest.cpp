// WMA and WMV files made by ffmpeg and mutagen (tests/fixtures/make_wma.py):
// they load with the values written, and after `velmora set` mutagen reads
// back every attribute and picture exactly as before but the one changed,
// each in the object it came from, with the audio and the data untouched.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

#include "tags/core/ByteReader.h"
#include "tags/core/Tags.h"
#include "tags/wma/AsfHeader.h"
#include "tags/wma/WMATag.h"
#include "tests/wav/WAVTestSupport.h"

namespace velmora {
namespace {

using test::TTempDir;
using TLines = std::vector<std::pair<std::string, std::string>>;
using wavtest::Cat;
using wavtest::TBytes;

// Converts a UTF-16 name to UTF-8 so that a failed expectation can print which item it was
// checking.
std::string S(const std::u16string& text) { return Utf16ToUtf8(text); }

// Runs the command-line tool with the given arguments after its path; callers check the exit code
// of the result.
test::TCommandResult Velmora(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {test::CliPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::RunCommand(argv);
}

// What mutagen reads of the attributes (values with their types and places),
// in a fixed order: mutagen lists them in no particular one.
TLines Attributes(const std::string& path) {
    // A failed read is reported but does not stop the test, so the caller then compares whatever
    // lines came back, possibly none.
    test::TPeerTags tags = test::PeerTags(path);
    EXPECT_TRUE(tags.Ok) << tags.Error;
    TLines lines;
    // A prefix test: it keeps both the "asf." values and the "asftype." lines that describe each
    // value's type, stream and language, as the removal test below expects.
    for (const auto& entry : tags.Entries)
        if (entry.first.rfind("asf", 0) == 0) lines.push_back(entry);
    // Pairs sort by key and then by value, so repeated keys such as two pictures also compare in a
    // fixed order.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Drops every line whose key matches exactly; it works on a copy, so the caller's list stays whole
// for later comparisons.
TLines Without(TLines lines, const std::string& key) {
    lines.erase(std::remove_if(lines.begin(), lines.end(), [&](const auto& l) { return l.first == key; }), lines.end());
    return lines;
}

// ffmpeg's md5 output hashes the decoded stream chosen by `map` (for example "0:a"), so equal
// hashes mean the content of that stream is unchanged, whatever moved in the header.
std::string StreamMd5(const std::string& path, const char* map) {
    return test::RunCommand({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", map, "-f", "md5", "-"}).Stdout;
}

// csv=p=0 prints the bare duration without a section name, so two calls compare as plain strings.
std::string Duration(const std::string& path) {
    return test::RunCommand({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path}).Stdout;
}

TEST(WMAFiles, LoadWhatTheToolsWrote) {
    TTags tags;
    ASSERT_EQ(tags.LoadFromFile(test::FixturePath("wma-mutagen.wma")), 0);
    const std::pair<const char16_t*, const char16_t*> items[] = {
        {u"TITLE", u"Mutagen WMA Title"}, {u"ALBUM", u"Mutagen WMA Album"}, {u"ALBUMARTIST", u"Album Artist"},
        {u"TRACKNUMBER", u"5"}, {u"RECORDINGDATE", u"2022"}, {u"RATING", u"99"}, {u"BPM", u"120"},
        {u"WM/EncodingTime", u"132000000000000000"}, {u"MyCustomField", u"Custom value"},
        {u"WM/MediaClassPrimaryID", u"{03020100-0504-0706-0809-0A0B0C0D0E0F}"},
    };
    for (const auto& [name, value] : items) EXPECT_EQ(tags.GetText(name), value) << S(name);
    TStringList artists, genres;
    tags.GetMultipleList(u"ARTIST", artists);
    tags.GetMultipleList(u"GENRE", genres);
    EXPECT_EQ(artists, (TStringList{u"First Author", u"Second Author"}));
    EXPECT_EQ(genres, (TStringList{u"Rock", u"Pop"}));
    EXPECT_EQ(tags.GetText(u"LYRICS").size(), 33600u);  // over 64 KiB in the metadata library
    // Exists returns -1 when no item of that name is shown; IsVBR is in the file but is not
    // offered as an item.
    EXPECT_EQ(tags.Exists(u"IsVBR"), -1);
    EXPECT_EQ(tags.Exists(u"WM/StreamNote"), -1);  // an attribute of stream 1
    ASSERT_EQ(tags.CoverArtCount(), 1);
    const TCoverArt& cover = *tags.CoverArts[0];
    EXPECT_EQ(cover.Name, u"Cover art 1");
    EXPECT_EQ(cover.MIMEType, u"image/png");
    EXPECT_EQ(cover.Description, u"WMA cover");
    EXPECT_EQ(cover.CoverType, 3u);
    EXPECT_EQ(cover.PictureFormat, tpfPNG);
    EXPECT_EQ(cover.Stream.Bytes(), test::ReadFileBytes(test::FixturePath("cover.png")));
    // Play time is in seconds; the tolerance of one millisecond allows for rounding in the
    // header's time units.
    EXPECT_NEAR(tags.SourceAudioAttributes.PlayTime(), 0.324, 0.001);
    EXPECT_EQ(tags.SourceAudioAttributes.BitRate(), 32u);
    EXPECT_EQ(tags.SourceAudioAttributes.SamplesPerSec(), 22050u);

    // The same object is loaded again, so these checks rely on each load replacing what the
    // previous file left, such as the two artists.
    ASSERT_EQ(tags.LoadFromFile(test::FixturePath("wma-ffmpeg.wma")), 0);
    EXPECT_EQ(tags.GetText(u"TITLE"), u"FFmpeg WMA Title");
    EXPECT_EQ(tags.GetText(u"ARTIST"), u"FFmpeg WMA Artist");
    EXPECT_EQ(tags.GetText(u"ALBUM"), u"FFmpeg WMA Album");
    EXPECT_EQ(tags.GetText(u"GENRE"), u"Jazz");
    EXPECT_EQ(tags.GetText(u"TRACKNUMBER"), u"7");
    EXPECT_EQ(tags.Native<TWMATag>().CodecInfo, u"Windows Media Audio V8");

    ASSERT_EQ(tags.LoadFromFile(test::FixturePath("wma-video.wmv")), 0);
    EXPECT_EQ(tags.GetText(u"TITLE"), u"WMV Title");
    EXPECT_TRUE(tags.Native<TWMATag>().HasVideo());
}

// The items and stream properties the container loads from a file.
std::vector<std::u16string> Loaded(const std::string& path) {
    TTags tags;
    EXPECT_EQ(tags.LoadFromFile(path), 0);
    // The order of the items is part of the result, so the comparison also fails when the items
    // are loaded in a different order.
    std::vector<std::u16string> seen;
    // A long value by its start and length, so that a difference reads well.
    for (const auto& item : tags.Tags)
        seen.push_back(item->Name + u"=" + item->Value.substr(0, 40) + u" (" + Ascii(std::to_string(item->Value.size())) + u")");
    // Stream properties and the picture count follow the items, so a header that confuses the
    // parser shows up even if the items survive.
    const TSourceAudioAttributes& audio = tags.SourceAudioAttributes;
    seen.push_back(u"pictures " + Ascii(std::to_string(tags.CoverArtCount())));
    seen.push_back(u"audio " + Ascii(std::to_string(audio.PlayTime()) + " " + std::to_string(audio.SamplesPerSec()) +
                                     " " + std::to_string(audio.Channels()) + " " + std::to_string(audio.BitRate())));
    return seen;
}

// The header's first child becomes a padding object that holds a run of MPEG
// audio frames: still an ASF file, whatever a search for MPEG frames finds in it.
TEST(WMAFiles, MPEGFramesInTheHeaderLeaveItAnASFFile) {
    const TBytes frames = test::ReadFileBytes(test::FixturePath("plain.mp3"));
    TTempDir dir;
    for (const char* fixture : {"wma-ffmpeg.wma", "wma-mutagen.wma", "wma-video.wmv"}) {
        SCOPED_TRACE(fixture);
        const TBytes original = test::ReadFileBytes(test::FixturePath(fixture));
        // The padding is spliced in directly after the header object's head, so the fixture must
        // be longer than that head.
        ASSERT_GT(original.size(), kAsfHeaderObjectHead);
        TBytes padding(asfguid::kPadding.begin(), asfguid::kPadding.end());
        // An ASF object is its GUID, a 64-bit little-endian size counting the object header
        // itself, and then the payload.
        PutU64LE(padding, kAsfObjectHeaderSize + frames.size());
        padding.insert(padding.end(), frames.begin(), frames.end());
        TBytes bytes = Cat({TBytes(original.begin(), original.begin() + kAsfHeaderObjectHead), padding,
                            TBytes(original.begin() + kAsfHeaderObjectHead, original.end())});
        // The header object's size sits at offset 16, after its GUID, and its count of children at
        // offset 24; both must grow or the spliced object would not add up.
        TBytes sizes;
        PutU64LE(sizes, TByteReader(bytes.data() + 16, 8).U64LE() + padding.size());
        PutU32LE(sizes, TByteReader(bytes.data() + 24, 4).U32LE() + 1);
        std::copy(sizes.begin(), sizes.end(), bytes.begin() + 16);
        const std::string file = dir.File(std::string("framed-") + fixture);
        test::WriteFileBytes(file, bytes);

        // The framed file must load exactly the same items, picture count and stream properties as
        // the untouched fixture.
        EXPECT_EQ(Loaded(file), Loaded(test::FixturePath(fixture)));
        TTags tags;
        tags.LoadFromFile(file);
        // Loaded confirms the ASF reader took the file rather than treating it as MPEG audio.
        EXPECT_TRUE(tags.Native<TWMATag>().Loaded);
    }
}

TEST(WMAFiles, SetChangesOnlyWhatItSets) {
    // These tests depend on the external tools that read the file back independently.
    VELMORA_REQUIRE_TOOLS("ffmpeg", "ffprobe", "mutagen");
    TTempDir dir;
    const std::string file = dir.CopyFixture("wma-mutagen.wma");
    // The decoded audio hash and duration are taken before any edit, so they can be checked after
    // each write.
    const std::string audio = test::AudioMd5(file);
    const std::string duration = Duration(file);
    const TLines before = Attributes(file);

    ASSERT_EQ(Velmora({"set", file, "TITLE=Neuer Titel"}).Exit, 0);
    TLines after = Attributes(file);
    // Apart from the title, every attribute must read back with the same value, type and place.
    EXPECT_EQ(Without(after, "asf.Title"), Without(before, "asf.Title"));
    EXPECT_EQ(test::PeerTags(file).Get("asf.Title"), "Neuer Titel");
    EXPECT_EQ(test::AudioMd5(file), audio);
    EXPECT_EQ(Duration(file), duration);

    // The same value again changes no byte; a picture added is read back.
    const std::vector<uint8_t> saved = test::ReadFileBytes(file);
    ASSERT_EQ(Velmora({"set", file, "TITLE=Neuer Titel"}).Exit, 0);
    // A save with nothing changed must leave the file byte for byte as it was.
    EXPECT_EQ(test::ReadFileBytes(file), saved);
    ASSERT_EQ(Velmora({"picture", "add", file, test::FixturePath("cover.jpg"), "--type", "4", "--description",
                       "Back"}).Exit, 0);
    const std::vector<std::string> pictures = test::PeerTags(file).GetAll("asf.WM/Picture");
    // Mutagen's own description of each picture: the original PNG of 96 bytes, then the added JPEG
    // of 207 bytes.
    EXPECT_EQ(pictures, (std::vector<std::string>{"type=3 mime=image/png desc=WMA cover size=96 data=96",
                                                  "type=4 mime=image/jpeg desc=Back size=207 data=207"}));
    // Apart from the pictures, the attributes must match what the title change left.
    EXPECT_EQ(Without(Without(Attributes(file), "asf.WM/Picture"), "asftype.WM/Picture"),
              Without(Without(after, "asf.WM/Picture"), "asftype.WM/Picture"));
    EXPECT_EQ(test::AudioMd5(file), audio);
}

TEST(WMAFiles, HeaderGrowsThroughARewriteAndThenFitsItsPadding) {
    VELMORA_REQUIRE_TOOLS("ffmpeg", "mutagen");
    TTempDir dir;
    const std::string file = dir.CopyFixture("wma-ffmpeg.wma");  // no padding object
    const std::string audio = test::AudioMd5(file);
    const int64_t size = static_cast<int64_t>(test::ReadFileBytes(file).size());
    // The longer values no longer fit the header, which has no padding, so the file is rewritten
    // larger.
    ASSERT_EQ(Velmora({"set", file, "COMPOSER=Someone", "TITLE=Longer title than before"}).Exit, 0);
    const int64_t grown = static_cast<int64_t>(test::ReadFileBytes(file).size());
    EXPECT_GT(grown, size);
    // The shorter values fit the space the rewrite made, so the file keeps its grown size and is
    // written in place.
    ASSERT_EQ(Velmora({"set", file, "COMPOSER=Someone Else", "TITLE=Short"}).Exit, 0);
    EXPECT_EQ(static_cast<int64_t>(test::ReadFileBytes(file).size()), grown);  // written in place
    test::TPeerTags tags = test::PeerTags(file);
    EXPECT_EQ(tags.Get("asf.WM/Composer"), "Someone Else");
    EXPECT_EQ(tags.Get("asf.Title"), "Short");
    // An attribute not named in either command keeps its value through both writes.
    EXPECT_EQ(tags.Get("asf.Author"), "FFmpeg WMA Artist");
    EXPECT_EQ(test::AudioMd5(file), audio);
}

TEST(WMAFiles, RemovalKeepsOtherStreamsAttributes) {
    VELMORA_REQUIRE_TOOLS("ffmpeg", "mutagen");
    TTempDir dir;
    const std::string file = dir.CopyFixture("wma-mutagen.wma");
    const std::string audio = test::AudioMd5(file);
    // Removing the tag deletes the file-level attributes only; the note belongs to stream 1 and is
    // kept.
    ASSERT_EQ(Velmora({"remove", file, "--type", "wma"}).Exit, 0);
    const TLines left = Attributes(file);
    EXPECT_EQ(left, (TLines{{"asf.WM/StreamNote", "Stream one note"},
                            {"asftype.WM/StreamNote", "ASFUnicodeAttribute stream=1 language=None"}}));
    EXPECT_EQ(test::AudioMd5(file), audio);
}

TEST(WMAFiles, VideoAndSoundStayAsTheyWere) {
    VELMORA_REQUIRE_TOOLS("ffmpeg", "ffprobe");
    TTempDir dir;
    const std::string file = dir.CopyFixture("wma-video.wmv");
    // Audio and video are hashed separately, so a change to either stream is caught on its own.
    const std::string audio = StreamMd5(file, "0:a");
    const std::string video = StreamMd5(file, "0:v");
    ASSERT_EQ(Velmora({"set", file, "TITLE=Video Title", "ALBUM=Video Album"}).Exit, 0);
    test::TPeerTags probe = test::FfprobeTags(file);
    EXPECT_EQ(probe.Get("format.title"), "Video Title");
    EXPECT_EQ(probe.Get("format.album"), "Video Album");
    EXPECT_EQ(StreamMd5(file, "0:a"), audio);
    EXPECT_EQ(StreamMd5(file, "0:v"), video);
}

TEST(WMAFiles, RatingNormalisedTo255AndBack) {
    VELMORA_REQUIRE_TOOLS("mutagen");
    TTempDir dir;
    const std::string file = dir.CopyFixture("wma-mutagen.wma");
    TWMATag tag;
    tag.NormalizeRatingTo255 = true;
    ASSERT_EQ(tag.LoadFromFile(file), 0);
    // With normalising on, the stored rating of 99 reads as 255.
    EXPECT_EQ(tag.GetInteger(u"WM/SharedUserRating"), 255u);
    tag.SetText(u"Title", u"Rated");
    ASSERT_EQ(tag.SaveToFile(file), 0);
    // The rating was not changed, so the save writes the value as it was stored, not the
    // normalised one.
    EXPECT_EQ(test::PeerTags(file).Get("asf.WM/SharedUserRating"), "99");
}

// A GUID-typed value in the extended content description, where writers put
// none: as read, it stays there, so an unchanged save writes nothing and a
// save of another attribute leaves it where it was.
TEST(WMAFiles, AnAttributeAsReadStaysInItsObject) {
    TTempDir dir;
    const std::string file = dir.File("guid-in-extended.wma");
    TBytes bytes = test::ReadFileBytes(test::FixturePath("wma-ffmpeg.wma"));
    TBytes name;
    // The name is searched for with its terminating NUL, so that only the whole name matches and
    // not a longer name that begins the same way.
    for (char16_t c : std::u16string(u"WM/TrackNumber")) PutU16LE(name, c);
    PutU16LE(name, 0);
    const auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
    ASSERT_NE(at, bytes.end());
    // The value type is a little-endian word right after the name; only its low byte is set, and
    // the assertions below require that value to be the GUID type.
    at[static_cast<ptrdiff_t>(name.size())] = 6;  // the type that follows the name
    test::WriteFileBytes(file, bytes);

    auto trackFrame = [](const TWMATag& tag) -> const TWMATagFrame* {
        const int index = tag.FrameExists(u"WM/TrackNumber");
        // FrameExists gives a negative index when the attribute is missing, mapped here to nullptr
        // so the asserts can test it.
        return index < 0 ? nullptr : tag.Frames[static_cast<size_t>(index)].get();
    };
    TWMATag tag;
    ASSERT_EQ(tag.LoadFromFile(file), 0);
    ASSERT_NE(trackFrame(tag), nullptr);
    ASSERT_EQ(trackFrame(tag)->Format, WMT_TYPE_GUID);
    EXPECT_EQ(tag.SaveToFile(file), 0);
    // The GUID value is kept as read, so a save that changes nothing rewrites no byte.
    EXPECT_EQ(test::ReadFileBytes(file), bytes);

    tag.SetText(u"WM/Composer", u"Composer");
    ASSERT_EQ(tag.SaveToFile(file), 0);
    TWMATag again;
    ASSERT_EQ(again.LoadFromFile(file), 0);
    EXPECT_EQ(again.GetText(u"WM/Composer"), u"Composer");
    ASSERT_NE(trackFrame(again), nullptr);
    // After a save of another attribute, the GUID value stays in the extended content description
    // with its stored bytes unchanged.
    EXPECT_EQ(trackFrame(again)->Place, TAsfPlace::ExtendedContent);
    EXPECT_EQ(trackFrame(again)->FileBytes, trackFrame(tag)->FileBytes);
}

TEST(WMAFiles, AFailedOrRefusedWriteLeavesTheFile) {
    TTempDir dir;
    const std::string file = dir.CopyFixture("wma-ffmpeg.wma");
    const std::vector<uint8_t> original = test::ReadFileBytes(file);
    TWMATag tag;
    ASSERT_EQ(tag.LoadFromFile(file), 0);
    // A value of 3000 characters makes the header too big for its space, so the save must write
    // past the original length.
    tag.SetText(u"WM/Composer", std::u16string(3000, u'x'));
    int saved = -1;
    {
        // The limit lives only inside this block, so it is lifted before the file is read back;
        // writing beyond the original size fails, as on a full disk.
        wavtest::TFileSizeLimit limit(original.size());
        saved = tag.SaveToFile(file);
    }
    EXPECT_EQ(saved, wmaresult::kUnexpected);
    // The failed write must leave the file exactly as it was.
    EXPECT_EQ(test::ReadFileBytes(file), original);
    // A read-only file is refused before anything is written.
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    EXPECT_EQ(tag.SaveToFile(file), wmaresult::kReadOnly);
    EXPECT_EQ(test::ReadFileBytes(file), original);

    // A header whose objects do not add up is not written.
    const std::string damaged = dir.File("damaged.wma");
    std::vector<uint8_t> bytes = original;
    // Offset 30 is past the header object's head and 16 more skips the first child's GUID, so this
    // corrupts the low byte of that child's size.
    bytes[30 + 16] = 0xFF;  // the first object's size
    test::WriteFileBytes(damaged, bytes);
    EXPECT_EQ(tag.SaveToFile(damaged), wmaresult::kDamagedAttributes);
    EXPECT_EQ(test::ReadFileBytes(damaged), bytes);
}

// Two content description objects (one too many): a change to their fields
// would keep only one of each, so it is refused; other attributes still save
// and leave both objects as they were.
TEST(WMAFiles, TwoContentDescriptionsAreNotMerged) {
    TTempDir dir;
    const std::string file = dir.File("two-descriptions.wma");
    TBytes bytes = test::ReadFileBytes(test::FixturePath("wma-ffmpeg.wma"));
    const TBytes id = {0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
    // The search starts after the header object's head, so only a child object's ID can match.
    const auto at = std::search(bytes.begin() + 30, bytes.end(), id.begin(), id.end());
    ASSERT_NE(at, bytes.end());
    const size_t from = static_cast<size_t>(at - bytes.begin());
    // The whole object is copied using the size read 16 bytes in, after its ID.
    const TBytes object(at, at + static_cast<ptrdiff_t>(TByteReader(&bytes[from + 16], 8).U64LE()));
    // The copy goes directly after the original, so the header now holds two adjacent identical
    // objects.
    bytes.insert(bytes.begin() + static_cast<ptrdiff_t>(from + object.size()), object.begin(), object.end());
    // The header object's size and child count are updated by hand, in little-endian order, so the
    // file still adds up and loads.
    const uint64_t headerSize = TByteReader(&bytes[16], 8).U64LE() + object.size();
    const uint32_t count = TByteReader(&bytes[24], 4).U32LE() + 1;
    for (int i = 0; i < 8; ++i) bytes[16 + i] = static_cast<uint8_t>(headerSize >> (8 * i));
    for (int i = 0; i < 4; ++i) bytes[24 + i] = static_cast<uint8_t>(count >> (8 * i));
    test::WriteFileBytes(file, bytes);

    TWMATag tag;
    ASSERT_EQ(tag.LoadFromFile(file), 0);
    const std::u16string title = tag.GetText(u"Title");
    ASSERT_FALSE(title.empty());
    tag.SetText(u"Title", u"New title");
    // A change to a field that both objects hold is refused, since the save would keep only one of
    // each.
    EXPECT_EQ(tag.SaveToFile(file), wmaresult::kDamagedAttributes);
    EXPECT_EQ(test::ReadFileBytes(file), bytes);

    TWMATag other;
    ASSERT_EQ(other.LoadFromFile(file), 0);
    other.SetText(u"WM/Composer", u"Composer");
    // A change that touches neither object is still saved.
    ASSERT_EQ(other.SaveToFile(file), 0);
    TWMATag again;
    ASSERT_EQ(again.LoadFromFile(file), 0);
    EXPECT_EQ(again.GetText(u"WM/Composer"), u"Composer");
    EXPECT_EQ(again.GetText(u"Title"), title);
    const TBytes saved = test::ReadFileBytes(file);
    int copies = 0;
    // After each match the search restarts one byte further on, so every occurrence is counted
    // once.
    for (auto it = saved.begin(); (it = std::search(it, saved.end(), object.begin(), object.end())) != saved.end(); ++it)
        ++copies;
    EXPECT_EQ(copies, 2);  // both objects byte for byte
}

}  // namespace
}  // namespace velmora
