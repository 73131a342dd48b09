// Runs the velmora executable for the command-line tests and builds the small
// files they work on. Temporary folders and program runs come from the shared
// test support.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace velmora::clitest {

using test::TTempDir;

struct TRun {
    int Status = -1;    // exit status; -1 when the program did not exit normally
    int Signal = 0;     // the signal that ended it, if any
    std::string Out;
    std::string Err;
};

// Runs program with args; stdin is /dev/null, stdout and stderr are captured.
TRun RunProgram(const std::string& program, const std::vector<std::string>& args);
TRun RunCli(const std::vector<std::string>& args);

inline std::vector<uint8_t> ReadAll(const std::string& fileName) { return test::ReadFileBytes(fileName); }
inline void WriteAll(const std::string& fileName, const std::vector<uint8_t>& bytes) {
    test::WriteFileBytes(fileName, bytes);
}

// 2000 bytes of MPEG frames: a frame header every 417 bytes, no other 0xFF.
std::vector<uint8_t> FakeMpegAudio();

struct TID3v1Fields {
    std::string Title{}, Artist{}, Album{}, Year{}, Comment{};
    uint8_t Track = 0;
    uint8_t Genre = 255;
};
// A 128-byte ID3v1.1 trailer.
std::vector<uint8_t> ID3v1Trailer(const TID3v1Fields& fields);

// True when needle occurs in haystack as one contiguous block.
bool Contains(const std::vector<uint8_t>& haystack, const std::vector<uint8_t>& needle);

// Evaluates a Python expression over the JSON text bound to d (json.loads of
// strictly decoded UTF-8; items maps each item name to its first value) and
// returns str() of the result as UTF-8. Fails the current test and returns
// "<error>" when the text is not valid JSON.
std::string JsonQuery(const std::string& json, const std::string& expression);

}  // namespace velmora::clitest
