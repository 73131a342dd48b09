/*
 * Tests the velmora command line end to end. Each test builds files in its own temporary folder,
 * runs the executable through RunCli, and checks the exit status, stderr wording, stdout and the
 * file's bytes. JSON from show --json is examined with JsonQuery, where d is the whole document
 * and items maps item names to values. Most files are the 2000 bytes of FakeMpegAudio, with or
 * without a 128-byte ID3v1 trailer, so the expected byte counts and offsets follow from those two
 * sizes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "CliHarness.h"
#include "tags/core/FormatBinding.h"

namespace velmora::clitest {
namespace {

// Google Test builds a new fixture for each test, so Dir and every file written into it belong to
// that test alone.
class CliTest : public ::testing::Test {
protected:
    TTempDir Dir;

    // Fake MPEG audio followed by an ID3v1 trailer with the given fields.
    std::string TaggedFile(const std::string& name, const TID3v1Fields& fields) {
        // The result is 2000 audio bytes followed by the 128-byte trailer, 2128 bytes in all.
        std::vector<uint8_t> bytes = FakeMpegAudio();
        std::vector<uint8_t> tag = ID3v1Trailer(fields);
        bytes.insert(bytes.end(), tag.begin(), tag.end());
        return FileOf(name, bytes);
    }
    // Writing a name that already exists replaces the file, so the loops below start each case
    // from fresh bytes under the same name.
    std::string FileOf(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::string path = Dir.File(name);
        WriteAll(path, bytes);
        return path;
    }
    std::string ShowJson(const std::string& file) {
        TRun run = RunCli({"show", "--json", file});
        // EXPECT rather than ASSERT lets the caller still query whatever stdout held.
        EXPECT_EQ(run.Status, 0) << run.Err;
        return run.Out;
    }
};

TEST_F(CliTest, SetStoresItemsThatShowAndFormatReport) {
    std::string file = TaggedFile("song.mp3", {.Title = "Old", .Artist = "Someone"});
    TRun set = RunCli({"set", file, "TITLE=New", "COMMENT=Hi there", "TRACKNUMBER=7"});
    ASSERT_EQ(set.Status, 0) << set.Err;
    EXPECT_EQ(set.Err, "");

    std::string json = ShowJson(file);
    EXPECT_EQ(JsonQuery(json, "d['file']"), file);
    EXPECT_EQ(JsonQuery(json, "d['format']"), "afMPEG");
    EXPECT_EQ(JsonQuery(json, "'ttID3v1' in d['tag_types']"), "True");
    // ARTIST comes from the original trailer, and the other three come from the set. The default
    // '-' makes a missing item show up in the joined string.
    EXPECT_EQ(JsonQuery(json, "'|'.join(items.get(k, '-') for k in ('TITLE', 'ARTIST', 'COMMENT', 'TRACKNUMBER'))"),
              "New|Someone|Hi there|7");
    EXPECT_EQ(JsonQuery(json, "d['pictures']"), "[]");
    EXPECT_TRUE(Contains(ReadAll(file), FakeMpegAudio())) << "the audio bytes must survive the save";

    TRun plain = RunCli({"show", file});
    EXPECT_EQ(plain.Status, 0);
    EXPECT_NE(plain.Out.find("TITLE = New\n"), std::string::npos) << plain.Out;
    EXPECT_NE(plain.Out.find("format: afMPEG"), std::string::npos) << plain.Out;

    TRun format = RunCli({"format", file});
    EXPECT_EQ(format.Status, 0);
    EXPECT_EQ(format.Out, "afMPEG\n");
}

// Options stand anywhere, and tag types go by their code name or a short name
// in any case. An explicit ID3v1 save adds exactly one trailer.
TEST_F(CliTest, OptionsAnywhereAndTagTypeNames) {
    // "@" stands for the file path, which is put in per case. The cases cover an option before or
    // after the file, the --type=VALUE form, mixed-case names and a "--" before the file.
    const std::vector<std::vector<std::string>> cases = {
        {"set", "--type", "id3v1", "@", "TITLE=X"},   {"set", "@", "TITLE=X", "--type", "ttID3v1"},
        {"set", "--type=ID3V1", "@", "TITLE=X"},      {"set", "@", "--type", "TTid3V1", "TITLE=X"},
        {"set", "--add", "TITLE=X", "@", "--type", "id3v1"},
        {"set", "--type", "lyrics2", "--", "@", "TITLE=X"},
    };
    for (const auto& pattern : cases) {
        std::string file = FileOf("plain.mp3", FakeMpegAudio());
        std::vector<std::string> args = pattern;
        for (std::string& arg : args)
            if (arg == "@") arg = file;
        SCOPED_TRACE(::testing::PrintToString(pattern));
        TRun run = RunCli(args);
        ASSERT_EQ(run.Status, 0) << run.Err;
        std::vector<uint8_t> expected = FakeMpegAudio();
        std::vector<uint8_t> bytes = ReadAll(file);
        // Exactly 2000 + 128 bytes shows that a single trailer was appended and nothing else.
        ASSERT_EQ(bytes.size(), expected.size() + 128);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin()));
        // Offset 2000 holds "TAG", and offset 2003 holds the first title byte, 'X'.
        EXPECT_EQ(std::string(bytes.begin() + 2000, bytes.begin() + 2004), "TAGX");
        std::string json = ShowJson(file);
        EXPECT_EQ(JsonQuery(json, "d['tag_types']"), "['ttID3v1']");
        EXPECT_EQ(JsonQuery(json, "items.get('TITLE')"), "X");
    }
}

// A save that succeeds but drops what the format cannot hold is reported.
TEST_F(CliTest, WarnsWhenAValueCannotBeStored) {
    struct TCase {
        std::vector<std::string> Edit;
        std::string Name, Stored;
    };
    const std::vector<TCase> cases = {
        {{"TITLE=" + std::string(40, 't')}, "TITLE", std::string(30, 't')},
        {{"--add", "ARTIST=Second"}, "ARTIST", "First"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string file = TaggedFile("short.mp3", {.Title = "T", .Artist = "First"});
        std::vector<std::string> args = {"set", file, "--type", "id3v1"};
        args.insert(args.end(), c.Edit.begin(), c.Edit.end());
        TRun run = RunCli(args);
        EXPECT_EQ(run.Status, 0) << run.Err;
        // The warning goes to stderr as "FILE: warning: NAME was not stored", and the exit status
        // stays 0.
        EXPECT_NE(run.Err.find(file + ": warning: " + c.Name + " was not stored"), std::string::npos) << run.Err;
        EXPECT_EQ(JsonQuery(ShowJson(file), "items.get('" + c.Name + "')"), c.Stored);
    }
}

TEST_F(CliTest, DeleteRemovesEveryNamedItemAndNothingElse) {
    std::string file = TaggedFile("del.mp3", {.Title = "T", .Artist = "A", .Comment = "C"});
    // The lowercase "comment" still removes COMMENT, so names match regardless of case.
    TRun run = RunCli({"delete", file, "TITLE", "comment"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    std::string json = ShowJson(file);
    EXPECT_EQ(JsonQuery(json, "'|'.join(items.get(k, '-') for k in ('TITLE', 'ARTIST', 'COMMENT'))"), "-|A|-");

    // A name the file lacks leaves the file untouched.
    std::vector<uint8_t> before = ReadAll(file);
    run = RunCli({"delete", "--type", "id3v1", file, "NOSUCHNAME"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    // Deleting an absent name must not rewrite the file; the bytes are compared exactly.
    EXPECT_EQ(ReadAll(file), before);
}

TEST_F(CliTest, RemoveStripsTheTrailer) {
    const std::vector<std::vector<std::string>> cases = {
        {"remove", "@"}, {"remove", "--type", "id3v1", "@"}, {"remove", "@", "--type=auto"}};
    for (const auto& pattern : cases) {
        SCOPED_TRACE(::testing::PrintToString(pattern));
        std::string file = TaggedFile("strip.mp3", {.Title = "T"});
        std::vector<std::string> args = pattern;
        for (std::string& arg : args)
            if (arg == "@") arg = file;
        TRun run = RunCli(args);
        EXPECT_EQ(run.Status, 0) << run.Err;
        // The file must equal the bare audio byte for byte, so the whole trailer is gone and
        // nothing else changed.
        EXPECT_EQ(ReadAll(file), FakeMpegAudio());
        EXPECT_EQ(JsonQuery(ShowJson(file), "d['tag_types']"), "[]");
    }
}

// Mistakes in the command line exit with 2 and never touch the file.
TEST_F(CliTest, UsageErrorsExitWithTwo) {
    std::string file = TaggedFile("usage.mp3", {.Title = "T"});
    std::string image = FileOf("cover.png", {0x89, 'P', 'N', 'G', 1, 2, 3});
    std::string out = Dir.File("out.bin");
    // Each pair is an argument list and a fragment of the expected stderr message. The empty list
    // checks a call with no arguments at all. Picture types run from 0 to 20, and picture numbers
    // start at 1.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"set", file, "TITLE=x", "--type", "bogus"}, "unknown tag type 'bogus'"},
        {{"remove", file, "--type", "nope"}, "unknown tag type 'nope'"},
        {{"frobnicate", file}, "unknown command 'frobnicate'"},
        {{}, "no command"},
        {{"show", "--colour", file}, "unknown option '--colour'"},
        {{"show", "--json=yes", file}, "takes no value"},
        {{"show"}, "needs at least one file"},
        {{"set", file}, "at least one NAME=VALUE"},
        {{"set", file, "=x"}, "expected NAME=VALUE"},
        {{"set", file, "TITLE"}, "expected NAME=VALUE"},
        {{"set", file, "TITLE=x", "--type"}, "needs a value"},
        {{"set", file, "TITLE=x", "--type", "id3v1", "--type", "ape"}, "given twice"},
        {{"delete", file}, "at least one NAME"},
        {{"format", file, file}, "exactly one file"},
        {{"picture", "add", file, image, "--type", "21"}, "from 0 to 20"},
        {{"picture", "add", file, image, "--type", "-1"}, "from 0 to 20"},
        {{"picture", "extract", file, "0", out}, "from 1 to"},
        {{"picture", "extract", file, "one", out}, "not 'one'"},
        {{"picture", "rotate", file}, "unknown picture command"},
    };
    std::vector<uint8_t> before = ReadAll(file);
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        TRun run = RunCli(args);
        EXPECT_EQ(run.Status, 2);
        EXPECT_NE(run.Err.find("velmora: "), std::string::npos);
        EXPECT_NE(run.Err.find(message), std::string::npos) << run.Err;
        // A usage error prints nothing to stdout.
        EXPECT_EQ(run.Out, "");
    }
    EXPECT_EQ(ReadAll(file), before);
    // None of the extract cases may create the output file.
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(CliTest, HelpDocumentsTheCommands) {
    // All three ways of asking for help print to stdout and exit with 0.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"set", "--help"}, {"help"}}) {
        TRun run = RunCli(args);
        EXPECT_EQ(run.Status, 0);
        EXPECT_NE(run.Out.find("picture extract FILE NUMBER OUT"), std::string::npos);
        EXPECT_NE(run.Out.find("Pictures are numbered from"), std::string::npos);
    }
}

// A missing file or one that is not a regular file is an error naming it
// (status 1), never a crash, and no command creates it.
TEST_F(CliTest, MissingFilesAreNamedErrors) {
    std::string good = TaggedFile("good.mp3", {.Title = "Good"});
    std::string image = FileOf("cover.png", {0x89, 'P', 'N', 'G', 1, 2, 3});
    std::string out = Dir.File("out.bin");
    // One name contains a space. The second comes from Dir.File with an empty name; the check
    // after the inner loop requires that neither ends up as a regular file.
    for (const std::string& missing : {Dir.File("missing song.mp3"), Dir.File("")}) {
        const std::vector<std::vector<std::string>> cases = {
            {"show", missing},           {"show", "--json", missing},           {"set", missing, "TITLE=x"},
            {"delete", missing, "TITLE"}, {"remove", missing},                   {"remove", "--type", "id3v1", missing},
            {"format", missing},          {"picture", "add", missing, image}, {"picture", "extract", missing, "1", out},
        };
        for (const auto& args : cases) {
            SCOPED_TRACE(::testing::PrintToString(args));
            TRun run = RunCli(args);
            EXPECT_EQ(run.Signal, 0);
            EXPECT_EQ(run.Status, 1);
            // The error message starts with the program name and then the path, quoted exactly as
            // given.
            EXPECT_NE(run.Err.find("velmora: " + missing + ": "), std::string::npos) << run.Err;
        }
        EXPECT_FALSE(std::filesystem::is_regular_file(missing));
    }
    EXPECT_FALSE(std::filesystem::exists(out));

    // show goes on after a failing file, and still reports the failure.
    TRun run = RunCli({"show", "--json", Dir.File("nope.mp3"), good});
    EXPECT_EQ(run.Status, 1);
    // stdout must still parse as a single JSON object, so the missing file adds nothing there; the
    // exit status still reports the failure.
    EXPECT_EQ(JsonQuery(run.Out, "items['TITLE']"), "Good");

    // A missing picture file names the picture and leaves the audio file alone.
    std::vector<uint8_t> before = ReadAll(good);
    run = RunCli({"picture", "add", good, Dir.File("no-cover.jpg")});
    EXPECT_EQ(run.Status, 1);
    // The message names the picture file and gives the library's error code.
    EXPECT_NE(run.Err.find("no-cover.jpg: cannot read the picture: the file does not exist or cannot be opened or "
                           "created (code 5)"),
              std::string::npos)
        << run.Err;
    EXPECT_EQ(ReadAll(good), before);
}

// Files without any tag, empty or full of noise: every command answers with a
// clear outcome and no crash; a refused save leaves the bytes alone.
TEST_F(CliTest, EmptyAndNoiseFilesNeverCrash) {
    // A fixed seed makes the noise the same on every run.
    std::mt19937 random(1234);
    std::vector<uint8_t> noise(3000);
    for (uint8_t& byte : noise) byte = static_cast<uint8_t>(random() % 0xFF);  // no 0xFF: no MPEG sync
    for (const std::vector<uint8_t>& content : {std::vector<uint8_t>(), noise}) {
        SCOPED_TRACE(content.size());
        std::string file = FileOf("noise.bin", content);
        std::string json = ShowJson(file);
        // The Python tuple is compared through its str() form, which is why empty lists and an
        // empty dict appear literally.
        EXPECT_EQ(JsonQuery(json, "(d['format'], d['tag_types'], d['items'], d['pictures'], d['audio'])"),
                  "('afUnknown', [], [], [], {})");
        TRun plain = RunCli({"show", file});
        EXPECT_EQ(plain.Status, 0);
        EXPECT_NE(plain.Out.find("tag types: none"), std::string::npos) << plain.Out;
        EXPECT_EQ(RunCli({"format", file}).Out, "afUnknown\n");

        TRun extract = RunCli({"picture", "extract", file, "1", Dir.File("x.png")});
        EXPECT_EQ(extract.Status, 1);
        EXPECT_NE(extract.Err.find("there is no picture 1 (the file has 0)"), std::string::npos) << extract.Err;
        // Deleting from a file with no tags still succeeds.
        EXPECT_EQ(RunCli({"delete", file, "TITLE"}).Status, 0);

        // Either outcome is allowed, but a failed save must leave the bytes exactly as they were.
        TRun set = RunCli({"set", file, "TITLE=x"});
        EXPECT_EQ(set.Signal, 0);
        if (set.Status == 0) {
            EXPECT_EQ(JsonQuery(ShowJson(file), "items.get('TITLE')"), "x");
        } else {
            // No format for this content and name is built in yet.
            EXPECT_EQ(set.Status, 1);
            EXPECT_NE(set.Err.find("velmora: " + file + ": cannot save tags: "), std::string::npos) << set.Err;
            EXPECT_EQ(ReadAll(file), content);
        }
    }
}

// Stripping every format from a file that has none is not a failure: the file
// ends up as asked, untouched.
TEST_F(CliTest, RemovingFromAnUntaggedFileSucceeds) {
    // Both an empty file and untagged audio must come out byte-identical with status 0.
    for (const std::vector<uint8_t>& content : {std::vector<uint8_t>(), FakeMpegAudio()}) {
        SCOPED_TRACE(content.size());
        std::string file = FileOf("untagged.mp3", content);
        TRun remove = RunCli({"remove", file});
        EXPECT_EQ(remove.Status, 0) << remove.Err;
        EXPECT_EQ(ReadAll(file), content);
    }
}

// Quotes, backslashes, control characters and non-ASCII text survive as
// valid JSON, and so does a file name that is not UTF-8.
TEST_F(CliTest, JsonEscapesEverythingItPrints) {
    // The name contains 0xFF, which is not valid UTF-8, and a double quote, which JSON must
    // escape.
    std::string file = FileOf("bad\xFF\"name.mp3", FakeMpegAudio());
    // The literal is split after \x01 because "\x01d" would be read as the single hex escape 0x1d.
    // The title carries a quote, a backslash, control byte 0x01, a tab and UTF-8 é, and the artist
    // is UTF-8 €.
    TRun set = RunCli({"set", "--type", "id3v1", file, "TITLE=a\"b\\c\x01" "d\te\xC3\xA9" "f", "ARTIST=\xE2\x82\xAC"});
    ASSERT_EQ(set.Status, 0) << set.Err;
    std::string json = ShowJson(file);
    // ascii() shows the decoded title with escapes, so each special character can be checked
    // exactly.
    EXPECT_EQ(JsonQuery(json, "ascii(items['TITLE'])"), R"('a"b\\c\x01d\te\xe9f')");
    EXPECT_EQ(JsonQuery(json, "ascii(items['ARTIST'])"), R"('\u20ac')");
    // The invalid byte in the file name must come out in the JSON as U+FFFD.
    EXPECT_EQ(JsonQuery(json, "ascii(d['file'])"), "'" + Dir.File("bad\\ufffd\"name.mp3") + "'");
    EXPECT_NE(json.find(R"(\u0001)"), std::string::npos);
    // The last byte is skipped because it may be a trailing newline. Every other byte must be 0x20
    // or above, so even the tab has to be escaped.
    for (size_t i = 0; i + 1 < json.size(); ++i)
        EXPECT_GE(static_cast<unsigned char>(json[i]), 0x20) << "raw control character at " << i;

    // People's output shows control characters, it does not send them.
    TRun plain = RunCli({"show", file});
    EXPECT_EQ(plain.Out.find('\x01'), std::string::npos);
    // The plain output shows 0x01 in caret notation as ^A.
    EXPECT_NE(plain.Out.find("c^Ad"), std::string::npos) << plain.Out;
}

// A UTF-16 title with a lone surrogate must still give valid UTF-8 JSON. Needs
// a format that can carry UTF-16 text; skipped until one reads this file.
TEST_F(CliTest, JsonStaysValidForLoneSurrogates) {
    // The frame text starts with encoding byte 1 and a little-endian BOM, followed by the UTF-16
    // units 'A', an unpaired 0xD800 and 'B'.
    const uint8_t frameText[] = {1, 0xFF, 0xFE, 'A', 0, 0x00, 0xD8, 'B', 0};
    // This is an ID3v2.3 header whose size byte is 10 + 9 = 19, which is small enough to fit in
    // one syncsafe byte. It is followed by a TIT2 frame header whose size is 9.
    std::vector<uint8_t> bytes = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 10 + sizeof frameText,
                                  'T', 'I', 'T', '2', 0, 0, 0, sizeof frameText, 0, 0};
    bytes.insert(bytes.end(), std::begin(frameText), std::end(frameText));
    std::vector<uint8_t> audio = FakeMpegAudio();
    bytes.insert(bytes.end(), audio.begin(), audio.end());
    std::string json = ShowJson(FileOf("surrogate.mp3", bytes));
    if (JsonQuery(json, "'ttID3v2' in d['tag_types']") != "True") GTEST_SKIP() << "no ID3v2 reader built in yet";
    std::string title = JsonQuery(json, "ascii(items.get('TITLE'))");
    // Only the ends are checked, because the test does not fix how the lone surrogate itself is
    // rendered.
    EXPECT_EQ(title.substr(0, 2), "'A") << title;
    EXPECT_EQ(title.substr(title.size() - 2), "B'") << title;
}

// Adding a picture and extracting it again gives the same bytes. With no
// built-in format of this file able to hold pictures, the tool must say so
// instead of reporting success.
TEST_F(CliTest, PictureAddAndExtractRoundTrip) {
    std::string file = TaggedFile("pic.mp3", {.Title = "Pictured"});
    // An 8-byte PNG signature plus 300 bytes makes the 308 expected below.
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (int i = 0; i < 300; ++i) png.push_back(static_cast<uint8_t>(i * 13));
    std::string image = FileOf("front.png", png);
    std::string out = Dir.File("extracted.png");

    // An empty picture file is refused with status 1.
    EXPECT_EQ(RunCli({"picture", "add", file, FileOf("empty.png", {})}).Status, 1);
    TRun add = RunCli({"picture", "add", "--description", "Back side", file, image, "--type", "4"});
    EXPECT_EQ(add.Signal, 0);
    // Without a bound ID3v2 format this file has nowhere to store a picture, so the add must fail
    // while the title and the audio stay intact.
    if (FormatBinding(ttID3v2) == nullptr) {
        EXPECT_EQ(add.Status, 1);
        EXPECT_NE(add.Err.find(file + ": the picture was not stored"), std::string::npos) << add.Err;
        EXPECT_TRUE(Contains(ReadAll(file), FakeMpegAudio()));
        EXPECT_EQ(JsonQuery(ShowJson(file), "(items.get('TITLE'), d['pictures'])"), "('Pictured', [])");
        return;
    }
    ASSERT_EQ(add.Status, 0) << add.Err;
    std::string json = ShowJson(file);
    EXPECT_EQ(JsonQuery(json, "[(p['mime'], p['type'], p['description'], p['size']) for p in d['pictures']]"),
              "[('image/png', 4, 'Back side', 308)]");
    TRun extract = RunCli({"picture", "extract", file, "1", out});
    ASSERT_EQ(extract.Status, 0) << extract.Err;
    EXPECT_EQ(ReadAll(out), png);
    // The file holds one picture, so number 2 is out of range.
    EXPECT_EQ(RunCli({"picture", "extract", file, "2", out}).Status, 1);
    // Extracting onto the audio file itself must be refused, leaving its audio in place.
    TRun self = RunCli({"picture", "extract", file, "1", file});
    EXPECT_EQ(self.Status, 1);
    EXPECT_TRUE(Contains(ReadAll(file), FakeMpegAudio())) << "extracting onto the audio file must be refused";
}

}  // namespace
}  // namespace velmora::clitest
