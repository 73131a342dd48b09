// Files on disk: append or overwrite, read-only files, failed writes, file
// times, and the container's ID3v1 steps (load, map, save, remove, delete).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tags/core/FileUtil.h"
#include "tags/core/Tags.h"
#include "tags/id3v1/ID3v1Mapping.h"
#include "tags/id3v1/ID3v1Tag.h"
#include "tests/id3v1/ID3v1TestData.h"
#include "tests/support/TestSupport.h"

namespace velmora {
namespace {

using namespace id3v1test;
using test::ReadFileBytes;
using test::TTempDir;
using test::WriteFileBytes;

// First size bytes of a buffer; size must not exceed bytes.size(), as the iterator arithmetic is
// not checked.
TBytes Head(const TBytes& bytes, size_t size) { return TBytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)); }

// Audio followed by an APEv2-like tag: everything a trailer write must leave alone.
TBytes AudioAndApe() { return Join({Audio(1000), B("APETAGEX"), Audio(32)}); }

// A memory stream whose writes fail after a budget of bytes, or whose reads fail.
class TFailingStream : public TMemoryStream {
public:
    using TMemoryStream::TMemoryStream;
    // Bytes Write still lets through before it throws; the default never runs out.
    int64_t WriteBudget = INT64_MAX;
    bool FailReads = false;
    // A write that does not fit stores only the part that fits, sets the budget to 0 and throws
    // EStreamError, so the tag code sees a partial write. With budget 20 and a 128-byte write, 20
    // bytes land and every later write throws at once.
    int32_t Write(const void* buffer, int32_t count) override {
        if (count > WriteBudget) {
            if (WriteBudget > 0) TMemoryStream::Write(buffer, static_cast<int32_t>(WriteBudget));
            WriteBudget = 0;
            throw EStreamError("disk full");
        }
        WriteBudget -= count;
        return TMemoryStream::Write(buffer, count);
    }
    int32_t Read(void* buffer, int32_t count) override {
        // With FailReads set, every Read throws before passing the call on to the memory stream.
        if (FailReads) throw EStreamError("read error");
        return TMemoryStream::Read(buffer, count);
    }
};

class TReadOnlyCallbackGuard {
public:
    // Clears the read-only callback when the test ends, even if an ASSERT returns early, so a
    // callback that allows writes cannot reach later tests.
    ~TReadOnlyCallbackGuard() { SetReadOnlyCallback(nullptr); }
};

TEST(ID3v1File, AppendsToAnUntaggedFileThenOverwritesInPlace) {
    TTempDir dir;
    const std::string file = dir.File("song.mp3");
    const TBytes front = AudioAndApe();
    WriteFileBytes(file, front);

    TID3v1Tag tag;
    tag.Title = U("One");
    ASSERT_EQ(tag.SaveToFile(file, false), 0);
    EXPECT_EQ(tag.SourceFileName, file);
    // The first save appends a trailer after the audio and APE-like bytes and records the path in
    // SourceFileName. Track 0 marks the 1.1 layout, and the genre stays at its default of 255.
    EXPECT_EQ(ReadFileBytes(file), Join({front, TTrailer{"One", "", "", "", "", 0}.Bytes()}));

    ASSERT_EQ(tag.LoadFromFile(file), 0);
    tag.Title = U("Two");
    ASSERT_EQ(tag.SaveToFile(file, false), 0);
    // After a reload the second save replaces the trailer in place instead of adding a second one.
    EXPECT_EQ(ReadFileBytes(file), Join({front, TTrailer{"Two", "", "", "", "", 0}.Bytes()}));
}

TEST(ID3v1File, TrailerOnlySaveKeepsTheLyricsBlockInFront) {
    TTempDir dir;
    const std::string file = dir.File("song.mp3");
    const TBytes block = Block(Field("LYR", "words") + Field("ETT", "Old title"));
    WriteFileBytes(file, Join({AudioAndApe(), block, TTrailer{"Old title", "", "", "", "", 1, 17}.Bytes()}));
    TID3v1Tag tag;  // holds no Lyrics3 fields
    tag.Title = U("New");
    // Saving with false replaces only the trailer. The Lyrics3 block, whose ETT still holds the
    // old title, stays as it was, even though this tag has no Lyrics3 fields.
    ASSERT_EQ(tag.SaveToFile(file, false), 0);
    EXPECT_EQ(ReadFileBytes(file), Join({AudioAndApe(), block, TTrailer{"New", "", "", "", "", 0}.Bytes()}));
}

TEST(ID3v1File, ReadOnlyFileIsRefusedUnlessTheCallbackAllowsIt) {
    TReadOnlyCallbackGuard restoreCallback;
    TTempDir dir;
    const std::string file = dir.File("song.mp3");
    const TBytes original = Join({AudioAndApe(), TTrailer{"T", "", "", "", "", 1, 17}.Bytes()});
    WriteFileBytes(file, original);
    // 0444 makes the file read-only for everyone.
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);

    TID3v1Tag tag;
    tag.Title = U("Changed");
    // Both save modes and the removal give kReadOnly, and the file keeps its bytes. A refused save
    // leaves SourceFileName empty.
    EXPECT_EQ(tag.SaveToFile(file, false), id3v1result::kReadOnly);
    EXPECT_EQ(tag.SaveToFile(file, true), id3v1result::kReadOnly);
    EXPECT_EQ(ID3v1RemoveFromFile(file, false), id3v1result::kReadOnly);
    EXPECT_EQ(ReadFileBytes(file), original);
    EXPECT_TRUE(tag.SourceFileName.empty());

    // A callback that returns true lets the save go ahead on the same read-only file; the guard
    // clears it afterwards.
    SetReadOnlyCallback([](const std::string&) { return true; });
    EXPECT_EQ(tag.SaveToFile(file, false), 0);
    EXPECT_EQ(ReadFileBytes(file), Join({AudioAndApe(), TTrailer{"Changed", "", "", "", "", 0}.Bytes()}));
}

TEST(ID3v1File, FailedWriteLeavesEverythingInFrontOfTheTag) {
    const TBytes front = AudioAndApe();
    const TBytes original = Join({front, Block(Field("LYR", "words")), TTrailer{"T", "", "", "", "", 1, 17}.Bytes()});
    // Budget 0 fails on the first write, while 20 and 150 fail after part of the longer new tail
    // is written. Each budget gets a fresh stream holding the same original bytes.
    for (int64_t budget : {0, 20, 150}) {
        SCOPED_TRACE(budget);
        TFailingStream stream(original);
        TID3v1Tag tag;
        ASSERT_EQ(tag.LoadFromStream(stream), 0);
        tag.SetLyrics(U(std::string(500, 'x')));  // the new tail is longer than the old one
        stream.WriteBudget = budget;
        // Saving with true writes the Lyrics3 block and the trailer; the stream's exception comes
        // back as kWriteError instead of escaping.
        EXPECT_EQ(tag.SaveToStream(stream, true), id3v1result::kWriteError);
        // Nothing was cut before the new bytes were in place, and nothing in front was touched.
        ASSERT_GE(stream.Bytes().size(), original.size());
        // Whatever the budget, the audio and APE-like bytes must match exactly; only bytes from
        // the old tag onward may differ.
        EXPECT_EQ(Head(stream.Bytes(), front.size()), front);
        if (budget == 0) {
            // With nothing written, the stream still equals the original, so nothing was cut
            // before the first write.
            EXPECT_EQ(stream.Bytes(), original);
        }
    }

    TFailingStream unreadable(original);
    unreadable.FailReads = true;
    TID3v1Tag tag;
    tag.Title = U("X");
    // A stream that cannot be read stops the save with kReadError before any byte changes, and a
    // load from it leaves Loaded false.
    EXPECT_EQ(tag.SaveToStream(unreadable, true), id3v1result::kReadError);
    EXPECT_EQ(unreadable.Bytes(), original);
    EXPECT_EQ(tag.LoadFromStream(unreadable), id3v1result::kReadError);
    EXPECT_FALSE(tag.Loaded);
}

TEST(ID3v1File, MissingFilesAndPaths) {
    TTempDir dir;
    TID3v1Tag tag;
    EXPECT_EQ(tag.LoadFromFile(dir.File("missing.mp3")), id3v1result::kCannotOpen);
    // Loading a missing file reports kCannotOpen, but removing from it reports kNoTag.
    EXPECT_EQ(ID3v1RemoveFromFile(dir.File("missing.mp3"), false), id3v1result::kNoTag);
    tag.Title = U("Created");
    // A directory that does not exist gives kCannotOpen. A new file in an existing directory is
    // created and holds only the 128-byte trailer.
    EXPECT_EQ(tag.SaveToFile(dir.File("no-such-dir/x.mp3"), false), id3v1result::kCannotOpen);
    ASSERT_EQ(tag.SaveToFile(dir.File("new.mp3"), false), 0);
    EXPECT_EQ(ReadFileBytes(dir.File("new.mp3")), TTrailer({"Created", "", "", "", "", 0}).Bytes());

    const std::string untagged = dir.File("untagged.mp3");
    WriteFileBytes(untagged, AudioAndApe());
    // A file with no trailer gives kNoTag and keeps all its bytes.
    EXPECT_EQ(ID3v1RemoveFromFile(untagged, false), id3v1result::kNoTag);
    EXPECT_EQ(ReadFileBytes(untagged), AudioAndApe());
}

TEST(ID3v1File, KeepsTheModificationTimeWhenAsked) {
    TTempDir dir;
    const std::string file = dir.File("song.mp3");
    WriteFileBytes(file, Join({AudioAndApe(), Block(Field("LYR", "w")), TTrailer{"T", "", "", "", "", 1, 17}.Bytes()}));
    const int64_t past = 1000000000LL * 1000000000LL;
    // The time is set before loading. A Lyrics3 save and a removal, each told to keep the time,
    // must leave it unchanged.
    SetModificationTime(file, past);
    TID3v1Tag tag;
    ASSERT_EQ(tag.LoadFromFile(file), 0);
    tag.PreserveFileDateTime = true;
    tag.Title = U("New");
    ASSERT_EQ(tag.SaveToFile(file, true), 0);
    EXPECT_EQ(ModificationTime(file), past);
    ASSERT_EQ(ID3v1RemoveFromFile(file, true), 0);
    EXPECT_EQ(ModificationTime(file), past);
    // Removal with true strips the Lyrics3 block as well as the trailer.
    EXPECT_EQ(ReadFileBytes(file), AudioAndApe());
}

// Through the container.

TBytes TaggedFile() {
    // The ETT title is longer than the 30-byte trailer title, which holds only its first 30 bytes.
    // IND and LYR are further Lyrics3 fields, and track 7 and genre 17 fill the last two bytes.
    return Join({AudioAndApe(),
                 Block(Field("IND", "100") + Field("LYR", "words") +
                       Field("ETT", "Title Long Enough To Need The Extension")),
                 TTrailer{"Title Long Enough To Need The ", "Artist", "Album", "2001", "Comment", 7, 17}.Bytes()});
}

TEST(ID3v1Container, LoadsTheFieldsAsItems) {
    TTempDir dir;
    const std::string file = dir.File("song.mp3");
    WriteFileBytes(file, TaggedFile());
    TTags tags;
    ASSERT_EQ(tags.LoadFromFile(file), 0);
    EXPECT_TRUE(tags.Loaded);
    const std::pair<const char*, const char*> expected[] = {
        {"title", "Title Long Enough To Need The Extension"}, {"ARTIST", "Artist"}, {"ALBUM", "Album"},
        {"YEAR", "2001"}, {"COMMENT", "Comment"}, {"TRACKNUMBER", "7"}, {"GENRE", "Rock"}};
    // Names are looked up without regard to case, as the lowercase "title" shows. The title comes
    // in full from ETT, and genre 17 appears by name.
    for (const auto& [name, value] : expected) EXPECT_EQ(S(tags.GetText(U(name))), value) << name;
    // Only the seven trailer fields become items; IND and LYR add none.
    EXPECT_EQ(tags.Count(), 7);
    // The trailer and the Lyrics3 block in front of it.
    EXPECT_EQ(tags.GetSize(), static_cast<int64_t>(TaggedFile().size() - AudioAndApe().size()));

    TTags coversOnly;
    coversOnly.OnlyParseCoverArts = true;
    ASSERT_EQ(coversOnly.LoadFromFile(file), 0);
    // With only cover art wanted, no ID3v1 field becomes an item.
    EXPECT_EQ(coversOnly.Count(), 0);

    // Track 0 adds no TRACKNUMBER.
    WriteFileBytes(file, Join({Audio(10), TTrailer{"T", "", "", "", "", 0, 255}.Bytes()}));
    ASSERT_EQ(tags.LoadFromFile(file), 0);
    // Reloading into the same TTags drops the old items. Track byte 0 adds no TRACKNUMBER, genre
    // 255 adds no GENRE, and with no Lyrics3 block the size is the trailer's 128 bytes.
    EXPECT_EQ(tags.Exists(u"TRACKNUMBER"), -1);
    EXPECT_EQ(tags.Exists(u"GENRE"), -1);
    EXPECT_EQ(tags.GetSize(), 128);
}

TEST(ID3v1Container, LoadMappingReplacesItemsOfTheSameNames) {
    TTags tags;
    tags.Add(u"title")->Value = u"older";
    tags.Add(u"Track")->Value = u"9";
    tags.Add(u"ALBUM")->Value = u"kept";
    tags.Native<TID3v1Tag>().Title = u"newer";
    tags.Native<TID3v1Tag>().Track = 4;
    // LoadID3v1Tags merges the native tag into the existing items. TITLE is replaced, not
    // duplicated, and the older "Track" item is removed in favour of TRACKNUMBER.
    LoadID3v1Tags(tags);
    EXPECT_TRUE(tags.Loaded);
    EXPECT_EQ(tags.TypeCount(u"TITLE"), 1);
    EXPECT_EQ(tags.GetText(u"TITLE"), u"newer");
    EXPECT_EQ(tags.TypeCount(u"TRACK"), 0);
    EXPECT_EQ(tags.GetText(u"TRACKNUMBER"), u"4");
    EXPECT_EQ(tags.GetText(u"ALBUM"), u"kept");  // an empty ID3v1 field leaves the item alone
}

TEST(ID3v1Container, SaveWritesTheItemsAndLeavesTheFrontAlone) {
    TTempDir dir;
    const std::string file = dir.File("song.mp3");
    const TBytes original = TaggedFile();
    WriteFileBytes(file, original);
    TTags tags;
    ASSERT_EQ(tags.LoadFromFile(file), 0);

    // Unchanged, the save gives back the same bytes.
    ASSERT_EQ(tags.SaveToFile(file, ttID3v1), 0);
    // Unchanged items saved as ID3v1 reproduce the file exactly, Lyrics3 block and IND field
    // included.
    EXPECT_EQ(ReadFileBytes(file), original);

    tags.SetText(u"TITLE", u"Short");
    tags.SetText(u"GENRE", u"Psychadelic");
    // Saving as ttLyrics2 rewrites ETT to the new title and keeps IND and LYR. The spelling
    // "Psychadelic" is accepted as genre 67, which reloads as "Psychedelic".
    ASSERT_EQ(tags.SaveToFile(file, ttLyrics2), 0);
    const TBytes expected =
        Join({AudioAndApe(), Block(Field("IND", "100") + Field("LYR", "words") + Field("ETT", "Short")),
              TTrailer{"Short", "Artist", "Album", "2001", "Comment", 7, 67}.Bytes()});
    EXPECT_EQ(ReadFileBytes(file), expected);

    TTags reloaded;
    ASSERT_EQ(reloaded.LoadFromFile(file), 0);
    EXPECT_EQ(reloaded.GetText(u"TITLE"), u"Short");
    EXPECT_EQ(reloaded.GetText(u"GENRE"), u"Psychedelic");
}

TEST(ID3v1Container, SaveMapsTrackYearAndGenre) {
    struct TCase {
        std::vector<std::pair<std::u16string, std::u16string>> items;
        uint8_t track;
        std::string year;
        uint8_t genre;
    };
    // No genre is 255 (none); one that is no name of the table, 12 ("Other").
    const TCase cases[] = {
        {{{u"TRACKNUMBER", u"3/12"}}, 0, "", 255},
        {{{u"TRACKNUMBER", u"3/12"}, {u"TRACK", u"4"}}, 4, "", 255},
        {{{u"TRACKNUMBER", u"300"}}, 44, "", 255},
        {{{u"TRACKNUMBER", u"256"}, {u"TRACK", u"5"}}, 5, "", 255},  // low byte 0 falls back to TRACK
        {{{u"YEAR", u"2019-05-01"}, {u"RELEASEDATE", u"1990"}}, 0, "2019", 255},
        {{{u"RELEASEDATE", u"2018-01-01"}, {u"RECORDINGDATE", u"1990"}}, 0, "2018", 255},
        {{{u"RECORDINGDATE", u"1987-02-03"}}, 0, "1987", 255},
        {{{u"GENRE", u"17"}}, 0, "", 17},
        {{{u"GENRE", u"(17)"}}, 0, "", 12},
        // A multi-valued item gives its first value.
        {{{u"GENRE", u"Rock\r\nPop"}}, 0, "", 17},
        {{{u"GENRE", u"Jazz"}, {u"GENRE", u"Rock"}}, 0, "", 8},
        {{{u"TRACKNUMBER", u"7\r\n8"}, {u"YEAR", u"2001\r\n2002"}}, 7, "2001", 255},
    };
    // Each case starts from empty items and saves only a trailer: bytes 93 to 96 hold the year,
    // 126 the track and 127 the genre.
    for (const TCase& c : cases) {
        SCOPED_TRACE(S(c.items[0].first + u"=" + c.items[0].second));
        TTags tags;
        for (const auto& [name, value] : c.items) tags.Add(name)->Value = value;
        TMemoryStream stream;
        ASSERT_EQ(tags.SaveToStream(stream, false, ttID3v1), 0);
        ASSERT_EQ(stream.GetSize(), 128);
        const TBytes& bytes = stream.Bytes();
        // TRACKNUMBER keeps its low byte: 300 - 256 = 44. "3/12" is no plain number, so the track
        // stays 0 unless TRACK gives one.
        EXPECT_EQ(bytes[126], c.track);
        EXPECT_EQ(Str(TBytes(bytes.begin() + 93, bytes.begin() + 93 + static_cast<std::ptrdiff_t>(c.year.size()))),
                  c.year);
        // The byte after the expected year must be zero. A longer date is cut to its first four
        // characters, and an empty year leaves byte 93 zero.
        EXPECT_EQ(bytes[93 + c.year.size()], 0);
        EXPECT_EQ(bytes[127], c.genre);
    }
}

TEST(ID3v1Container, DeletedItemsDoNotComeBackFromTheTrailer) {
    TTempDir dir;
    const std::string file = dir.File("song.mp3");
    WriteFileBytes(file, Join({Audio(100), TTrailer{"Title", "Artist", "", "", "", 3, 17}.Bytes()}));
    TTags tags;
    ASSERT_EQ(tags.LoadFromFile(file), 0);
    // Deleting an item clears the matching native field, so the next save cannot bring back the
    // old trailer value. ARTIST is not deleted and keeps its value.
    EXPECT_TRUE(tags.Delete(u"TITLE"));
    EXPECT_TRUE(tags.Delete(u"TRACKNUMBER"));
    EXPECT_TRUE(tags.Native<TID3v1Tag>().Title.empty());
    EXPECT_EQ(tags.Native<TID3v1Tag>().Track, 0);
    EXPECT_EQ(tags.Native<TID3v1Tag>().Artist, u"Artist");

    TTags copy;
    // Assign copies the native ID3v1 tag along with the items, Loaded flag and artist included.
    ASSERT_TRUE(copy.Assign(tags, false));
    EXPECT_TRUE(copy.Native<TID3v1Tag>().Loaded);
    EXPECT_EQ(copy.Native<TID3v1Tag>().Artist, u"Artist");

    ASSERT_EQ(tags.SaveToFile(file, ttID3v1), 0);
    // The rewritten trailer has an empty title and track 0, while the untouched genre 17 is
    // written again.
    EXPECT_EQ(ReadFileBytes(file), Join({Audio(100), TTrailer{"", "Artist", "", "", "", 0, 17}.Bytes()}));
}

TEST(ID3v1Container, RemoveTagFromFileStripsTrailerAndBlockOnly) {
    TTempDir dir;
    const std::string file = dir.File("song.mp3");
    WriteFileBytes(file, TaggedFile());
    TTags tags;
    // Removal through the container strips the Lyrics3 block and the trailer together.
    EXPECT_EQ(tags.RemoveTagFromFile(file, ttID3v1), 0);
    EXPECT_EQ(ReadFileBytes(file), AudioAndApe());
    // Nothing left to strip: the native "no tag" has no container meaning.
    EXPECT_EQ(tags.RemoveTagFromFile(file, ttID3v1), result::kUnexpected);
    EXPECT_EQ(ReadFileBytes(file), AudioAndApe());
    // ttLyrics2 gives the same result once nothing is left to strip.
    EXPECT_EQ(tags.RemoveTagFromFile(file, ttLyrics2), result::kUnexpected);
}

}  // namespace
}  // namespace velmora
