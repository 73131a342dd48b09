#include "CliHarness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

namespace velmora::clitest {

namespace {

std::string ReadText(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TRun RunProgram(const std::string& program, const std::vector<std::string>& args) {
    TTempDir capture;
    std::string outName = capture.Path("stdout"), errName = capture.Path("stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    TRun run;
    pid_t pid = 0;
    int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        ADD_FAILURE() << "cannot start " << program;
        return run;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) run.Status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.Signal = WTERMSIG(status);
    run.Out = ReadText(outName);
    run.Err = ReadText(errName);
    return run;
}

TRun RunCli(const std::vector<std::string>& args) { return RunProgram(VELMORA_CLI, args); }

TTempDir::TTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-cli-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary directory");
    FPath = pattern;
}

TTempDir::~TTempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
}

std::vector<uint8_t> ReadAll(const std::string& fileName) {
    std::string text = ReadText(fileName);
    return std::vector<uint8_t>(text.begin(), text.end());
}

void WriteAll(const std::string& fileName, const std::vector<uint8_t>& bytes) {
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> FakeMpegAudio() {
    std::vector<uint8_t> audio(2000);
    for (size_t i = 0; i < audio.size(); ++i) audio[i] = static_cast<uint8_t>((i * 37) % 200);
    audio[0] = 0xFF;
    audio[1] = 0xFB;
    audio[2] = 0x90;
    audio[3] = 0x64;
    return audio;
}

std::vector<uint8_t> ID3v1Trailer(const TID3v1Fields& fields) {
    std::vector<uint8_t> tag(128, 0);
    auto put = [&](size_t offset, size_t width, const std::string& text) {
        for (size_t i = 0; i < width && i < text.size(); ++i) tag[offset + i] = static_cast<uint8_t>(text[i]);
    };
    put(0, 3, "TAG");
    put(3, 30, fields.Title);
    put(33, 30, fields.Artist);
    put(63, 30, fields.Album);
    put(93, 4, fields.Year);
    put(97, 28, fields.Comment);
    tag[126] = fields.Track;
    tag[127] = fields.Genre;
    return tag;
}

bool Contains(const std::vector<uint8_t>& haystack, const std::vector<uint8_t>& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

std::string JsonQuery(const std::string& json, const std::string& expression) {
    TTempDir dir;
    std::string input = dir.Path("input.json");
    WriteAll(input, std::vector<uint8_t>(json.begin(), json.end()));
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
