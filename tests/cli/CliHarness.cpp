/*
 * Helpers for the command-line tests: they start programs and build small synthetic files.
 * RunProgram captures the exit status, signal and output of any program. RunCli points it at the
 * velmora executable named by VELMORA_CLI. FakeMpegAudio and ID3v1Trailer produce bytes that tests
 * join into a tagged file, and Contains checks afterwards that those bytes survived. JsonQuery
 * hands JSON text and a Python expression to python3 so that tests can check the program's JSON
 * output field by field.
 */
#include "CliHarness.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velmora::clitest {

TRun RunProgram(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    test::TCommandResult result = test::RunCommand(argv);
    // A negative exit with no signal means the child never ran, so the test is failed here, while
    // the run is still returned for the caller's own checks.
    if (result.Exit < 0 && result.Signal == 0) ADD_FAILURE() << "cannot start " << program;
    return TRun{result.Exit, result.Signal, result.Stdout, result.Stderr};
}

TRun RunCli(const std::vector<std::string>& args) { return RunProgram(VELMORA_CLI, args); }

std::vector<uint8_t> FakeMpegAudio() {
    std::vector<uint8_t> audio(2000);
    // The filler is (i*37)%200, which stays below 200 and so never produces 0xFF. Only the headers
    // written next can look like a frame sync.
    for (size_t i = 0; i < audio.size(); ++i) audio[i] = static_cast<uint8_t>((i * 37) % 200);
    // MPEG-1 layer III, 128 kbit/s at 44.1 kHz: a header every 417 bytes.
    for (size_t frame = 0; frame + 4 <= audio.size(); frame += 417) {
        // Headers land at offsets 0, 417, 834, 1251 and 1668, which is five in all; the next
        // offset, 2085, fails the frame + 4 <= 2000 test.
        audio[frame] = 0xFF;
        audio[frame + 1] = 0xFB;
        audio[frame + 2] = 0x90;
        audio[frame + 3] = 0x64;
    }
    return audio;
}

std::vector<uint8_t> ID3v1Trailer(const TID3v1Fields& fields) {
    std::vector<uint8_t> tag(128, 0);
    auto put = [&](size_t offset, size_t width, const std::string& text) {
        // Text longer than the width is cut off. Shorter text leaves the rest of the field zero,
        // since the tag starts all zeros.
        for (size_t i = 0; i < width && i < text.size(); ++i) tag[offset + i] = static_cast<uint8_t>(text[i]);
    };
    put(0, 3, "TAG");
    put(3, 30, fields.Title);
    put(33, 30, fields.Artist);
    put(63, 30, fields.Album);
    put(93, 4, fields.Year);
    // The comment covers bytes 97 to 124, so byte 125 stays zero and marks the track byte at 126
    // in the ID3v1.1 layout.
    put(97, 28, fields.Comment);
    tag[126] = fields.Track;
    tag[127] = fields.Genre;
    return tag;
}

bool Contains(const std::vector<uint8_t>& haystack, const std::vector<uint8_t>& needle) {
    // An empty needle matches at the start, so it counts as contained.
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

std::string JsonQuery(const std::string& json, const std::string& expression) {
    TTempDir dir;
    std::string input = dir.File("input.json");
    // The JSON goes through a file rather than argv, so bytes that are not valid UTF-8 reach
    // Python unchanged and its strict decode can reject them.
    WriteAll(input, std::vector<uint8_t>(json.begin(), json.end()));
    // The dict comprehension walks the items in reverse, so when a name repeats the first item's
    // value is the one that remains.
    static const char kScript[] =
        "import json, sys\n"
        "d = json.loads(open(sys.argv[1], 'rb').read().decode('utf-8'))\n"
        "items = {i['name']: i['value'] for i in reversed(d['items'])} if isinstance(d, dict) and 'items' in d else {}\n"
        "sys.stdout.buffer.write(str(eval(sys.argv[2])).encode('utf-8'))\n";
    TRun run = RunProgram("/usr/bin/python3", {"-c", kScript, input, expression});
    if (run.Status != 0) {
        ADD_FAILURE() << "not valid JSON or query failed: " << expression << "\n" << run.Err << "\nJSON: " << json;
        return "<error>";
    }
    return run.Out;
}

}  // namespace velmora::clitest
