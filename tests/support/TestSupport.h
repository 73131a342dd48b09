// Helpers for the real-file tests: temporary copies of the committed fixtures,
// running programs without a shell, and the peer tools that read back what we
// wrote (ffmpeg for the decoded audio, mutagen and ffprobe for the tags).
//
// Typical use:
//   TEST(MyFormat, SaveKeepsAudio) {
//       VELMORA_REQUIRE_TOOLS("ffmpeg", "mutagen");
//       test::TTempDir dir;
//       std::string file = dir.CopyFixture("id3v1-id3lib.mp3");
//       std::string audio = test::AudioMd5(file);
//       ... save through the library or the CLI ...
//       EXPECT_EQ(test::AudioMd5(file), audio);
//       EXPECT_EQ(test::PeerTags(file).Get("id3v1.title"), "New title");
//   }
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace velmora::test {

// The repository root and a committed fixture (tests/fixtures/files/NAME).
std::string SourceDir();
std::string FixturePath(const std::string& name);
// The velmora command-line tool built with the tests.
std::string CliPath();

// A fresh directory under $TMPDIR (or /tmp), removed with its content when the
// object goes out of scope. Tests work on copies; the fixtures stay untouched.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::string& Path() const { return FPath; }
    // The path of NAME inside the directory (the file need not exist).
    std::string File(const std::string& name) const;
    // Copies a fixture into the directory (under newName when given) and
    // returns the copy's path, writable.
    std::string CopyFixture(const std::string& fixtureName, const std::string& newName = "") const;

private:
    std::string FPath;
};

std::vector<uint8_t> ReadFileBytes(const std::string& path);  // empty when unreadable
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// Files may not grow beyond `limit` bytes while it lives: writing further
// fails (EFBIG), which lets a test make a rewrite fail half-way.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(uint64_t limit);
    ~TFileSizeLimit();
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    uint64_t FOldLimit = 0;
    void (*FOldHandler)(int) = nullptr;
};

struct TCommandResult {
    int Exit = -1;    // the exit status; -1 when the program could not be started or was killed
    int Signal = 0;   // the signal that killed it, if one did
    std::string Stdout;
    std::string Stderr;
};

// Runs argv[0] (searched in PATH) with the arguments as given: no shell, so
// file names are never interpreted. Standard input is /dev/null.
TCommandResult RunCommand(const std::vector<std::string>& argv);

// Peer tools by name: any program in PATH, plus "mutagen" (Debian's
// /usr/bin/python3 with python3-mutagen) and "taglib" (the TagLib peer built
// with the tests). Returns the ones not available.
std::vector<std::string> MissingTools(const std::vector<std::string>& tools);

// Skips the current test when a peer tool is missing, or fails it when the
// environment variable CI is set (CI must have every tool). Use at the top of
// a TEST body, since it returns from the enclosing function.
#define VELMORA_REQUIRE_TOOLS(...)                                                                      \
    do {                                                                                                \
        if (auto velmoraMissing = ::velmora::test::MissingTools({__VA_ARGS__}); !velmoraMissing.empty()) { \
            std::string velmoraNames;                                                                   \
            for (const auto& velmoraName : velmoraMissing) velmoraNames += " " + velmoraName;           \
            if (::velmora::test::RunningInCI()) FAIL() << "peer tool missing in CI:" << velmoraNames;   \
            GTEST_SKIP() << "peer tool missing:" << velmoraNames;                                      \
        }                                                                                               \
    } while (0)
bool RunningInCI();

// The MD5 of the decoded audio (ffmpeg -f md5 over every audio stream): equal
// before and after a tag write when the audio was left alone. Empty on failure.
std::string AudioMd5(const std::string& path);

// Key/value pairs read by a peer, in the peer's order. A key may repeat
// (multi-valued fields). Ok is false when the peer could not read the file.
struct TPeerTags {
    bool Ok = false;
    std::string Error;
    std::vector<std::pair<std::string, std::string>> Entries;

    std::string Get(const std::string& key) const;  // first value, "" when absent
    std::vector<std::string> GetAll(const std::string& key) const;
    bool Has(const std::string& key) const;
    // Whether any key starts with the prefix ("id3v2.", "ape.", ...).
    bool HasPrefix(const std::string& prefix) const;
};

// What mutagen reads (tests/support/peer_tags.py documents the keys: format,
// info.*, id3v1.*, id3v2.<mutagen hash key>, ape.*, vorbis.*, picture, mp4.*,
// asf.*). Note: mutagen reads an ID3v1.0 trailer's last comment byte as a
// track number; use Id3libV1Tags for ID3v1.0 comments.
TPeerTags PeerTags(const std::string& path);

// The ID3v1 trailer as id3lib's id3v2 -l shows it: id3v1.title, artist,
// album, year, comment, track (absent for ID3v1.0), genre (the name).
TPeerTags Id3libV1Tags(const std::string& path);

// ffprobe's tags: "format.<key>" for the container, "stream.<key>" for the
// first audio stream (where Ogg and Opus keep their comments).
TPeerTags FfprobeTags(const std::string& path);

// What TagLib reads (tests/support/taglib_tags.cpp documents the keys: title,
// year, ..., prop.<KEY>, id3v2.<FRAMEID>). The tool name is "taglib".
TPeerTags TagLibTags(const std::string& path);

// What exiftool reads: "<group>:<tag name>" keys such as "ID3v2_4:RecordingTime".
TPeerTags ExiftoolTags(const std::string& path);

}  // namespace velmora::test
