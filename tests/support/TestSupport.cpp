/*
 * Runs outside programs and peer readers as child processes, captures their output and turns it
 * into key/value entries in TPeerTags for the tests to compare. RunCommand spawns through
 * posix_spawnp with both output streams on pipes, and Drain reads those pipes to their end before
 * the process is reaped. PeerLines applies a per-tool line splitter to that output, while
 * Id3libV1Tags and AtomicParsleyTags parse their tool's layout by hand. TTempDir, the fixture
 * paths and TFileSizeLimit give each test its own files and a temporary write limit, and
 * ToolAvailable caches which peers can run so tests can skip when one is missing.
 */
#include "tests/support/TestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>

// The environment handed to each spawned child.
extern char** environ;

namespace velmora::test {
namespace {

namespace fs = std::filesystem;

const char* const kPython = "/usr/bin/python3";

// The TagLib peer program built beside the tests, when TagLib was found.
#ifdef VELMORA_TAGLIB_PEER
const char* const kTagLibPeer = VELMORA_TAGLIB_PEER;
#else
// An empty path means no TagLib peer was built, and ToolAvailable("taglib") then answers false.
const char* const kTagLibPeer = "";
#endif

// Closes a descriptor once; the pipes below have several early exits.
class TFd {
public:
    explicit TFd(int fd = -1) : FFd(fd) {}
    ~TFd() { Close(); }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }
    // The old descriptor is closed before the new one is kept, so Reset never leaks.
    void Reset(int fd) {
        Close();
        FFd = fd;
    }
    void Close() {
        if (FFd >= 0) close(FFd);
        FFd = -1;
    }

private:
    int FFd;
};

bool MakePipe(TFd& readEnd, TFd& writeEnd) {
    int fds[2];
    // O_CLOEXEC keeps the other pipe ends out of the child; the dup2 onto descriptors 1 and 2
    // gives the child copies without that flag.
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    readEnd.Reset(fds[0]);
    writeEnd.Reset(fds[1]);
    return true;
}

// Reads both pipes to their end without letting either fill up and block the child.
void Drain(int outFd, int errFd, std::string& out, std::string& err) {
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {&out, &err};
    int open = 2;
    char buffer[65536];
    while (open > 0) {
        // Waits with no timeout; a signal interruption retries, and any other poll failure stops
        // reading and leaves what was already collected.
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        for (int i = 0; i < 2; ++i) {
            // A descriptor set to -1 is finished, and poll ignores negative descriptors.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

bool InPath(const std::string& program) {
    // A name containing a slash is checked as a path, without any PATH search.
    if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    // When PATH is unset, the search falls back to /usr/bin and /bin.
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

bool ToolAvailable(const std::string& tool) {
    // Asked once per process: each answer costs a program start.
    static std::mutex lock;
    static std::map<std::string, bool> known;
    std::lock_guard guard(lock);
    if (auto it = known.find(tool); it != known.end()) return it->second;
    // mutagen is a Python module, so it is available when the import succeeds; taglib needs the
    // built peer path; any other tool must be an executable on PATH.
    bool available = tool == "mutagen"  ? RunCommand({kPython, "-c", "import mutagen"}).Exit == 0
                     : tool == "taglib" ? *kTagLibPeer != 0 && InPath(kTagLibPeer)
                                        : InPath(tool);
    known[tool] = available;
    return available;
}

std::string Unescape(const std::string& text) {
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end is kept as it is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            result += text[i];
            continue;
        }
        char c = text[++i];
        // \n, \t and \r become control characters, and any other escaped character stands for
        // itself: "\\" gives one backslash, "a\tb" gives a, a tab, b.
        result += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
    }
    return result;
}

std::string TrimRight(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// Runs a peer and keeps the key and value of each output line that `split`
// takes apart.
using TLineSplit = std::function<std::optional<std::pair<std::string, std::string>>(const std::string& line)>;
TPeerTags PeerLines(const std::vector<std::string>& argv, const TLineSplit& split) {
    TPeerTags tags;
    TCommandResult run = RunCommand(argv);
    tags.Ok = run.Exit == 0;
    tags.Error = run.Stderr;
    std::istringstream lines(run.Stdout);
    std::string line;
    while (std::getline(lines, line))
        if (auto entry = split(line)) tags.Entries.push_back(std::move(*entry));
    return tags;
}

// The "key<TAB>value" lines that the peer scripts and programs of the tests print.
std::optional<std::pair<std::string, std::string>> TabSeparated(const std::string& line) {
    // The key ends at the first tab; tabs inside values arrive escaped as \t.
    size_t tab = line.find('\t');
    if (tab == std::string::npos) return std::nullopt;
    return std::pair(Unescape(line.substr(0, tab)), Unescape(line.substr(tab + 1)));
}

}  // namespace

std::string SourceDir() {
    // A non-empty VELMORA_SOURCE_DIR in the environment takes precedence over the path fixed at
    // build time.
    if (const char* dir = std::getenv("VELMORA_SOURCE_DIR"); dir && *dir) return dir;
    return VELMORA_SOURCE_DIR;
}

std::string FixturePath(const std::string& name) { return SourceDir() + "/tests/fixtures/files/" + name; }

std::string CliPath() { return VELMORA_CLI; }

TTempDir::TTempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/velmora-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkdtemp replaces the XXXXXX in place, so the buffer holds the new directory's name.
    if (!mkdtemp(buffer.data())) throw std::runtime_error("cannot create a temporary directory");
    FPath = buffer.data();
}

TTempDir::~TTempDir() {
    std::error_code ignored;
    // Read-only copies made by a test must not keep their directory alive.
    for (auto& entry : fs::recursive_directory_iterator(FPath, ignored))
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(FPath, ignored);
}

std::string TTempDir::File(const std::string& name) const { return FPath + "/" + name; }

std::string TTempDir::CopyFixture(const std::string& fixtureName, const std::string& newName) const {
    std::string target = File(newName.empty() ? fixtureName : newName);
    fs::copy_file(FixturePath(fixtureName), target, fs::copy_options::overwrite_existing);
    // Owner read and write are added so that a test can modify the copy even when the fixture
    // itself is read-only.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    return target;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, the same as an empty file.
    if (!in) return {};
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

TCommandResult RunCommand(const std::vector<std::string>& argv) {
    TCommandResult result;
    // An empty argv returns the default result without starting anything.
    if (argv.empty()) return result;
    TFd outRead, outWrite, errRead, errWrite;
    if (!MakePipe(outRead, outWrite) || !MakePipe(errRead, errWrite)) return result;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard input is /dev/null, so it cannot wait for input.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outWrite.Get(), 1);
    posix_spawn_file_actions_adddup2(&actions, errWrite.Get(), 2);

    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    pid_t pid = 0;
    // posix_spawnp searches PATH for args[0] and returns an error number rather than setting
    // errno.
    int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write ends must be closed here; otherwise the pipes never reach end of file and
    // Drain blocks forever.
    outWrite.Close();
    errWrite.Close();
    if (spawned != 0) {
        result.Stderr = "cannot start " + argv[0] + ": " + std::strerror(spawned);
        return result;
    }

    // Both pipes are drained before waitpid, so a child writing a lot cannot block on a full pipe
    // while the parent waits for it.
    Drain(outRead.Get(), errRead.Get(), result.Stdout, result.Stderr);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Exit is -1 when the child did not exit normally, for example when a signal killed it; the
    // signal number goes to Signal.
    result.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (WIFSIGNALED(status)) result.Signal = WTERMSIG(status);
    return result;
}

bool RunningInCI() {
    const char* ci = std::getenv("CI");
    // CI counts only when it is set and not empty.
    return ci && *ci;
}

std::vector<std::string> MissingTools(const std::vector<std::string>& tools) {
    std::vector<std::string> missing;
    for (const auto& tool : tools)
        if (!ToolAvailable(tool)) missing.push_back(tool);
    return missing;
}

std::string AudioMd5(const std::string& path) {
    // Hashes only the decoded audio streams, so changes to the tags leave the sum the same.
    TCommandResult run = RunCommand({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:a", "-f", "md5", "-"});
    const std::string prefix = "MD5=";
    // An empty string means ffmpeg failed or printed something unexpected.
    if (run.Exit != 0 || run.Stdout.rfind(prefix, 0) != 0) return "";
    return TrimRight(run.Stdout.substr(prefix.size()));
}

// Returns the first value for the key; a missing key gives "", the same as an empty value.
std::string TPeerTags::Get(const std::string& key) const {
    for (const auto& [k, v] : Entries)
        if (k == key) return v;
    return "";
}

std::vector<std::string> TPeerTags::GetAll(const std::string& key) const {
    std::vector<std::string> values;
    for (const auto& [k, v] : Entries)
        if (k == key) values.push_back(v);
    return values;
}

bool TPeerTags::Has(const std::string& key) const {
    for (const auto& entry : Entries)
        if (entry.first == key) return true;
    return false;
}

bool TPeerTags::HasPrefix(const std::string& prefix) const {
    for (const auto& entry : Entries)
        if (entry.first.rfind(prefix, 0) == 0) return true;
    return false;
}

TFileSizeLimit::TFileSizeLimit(uint64_t limit) {
    rlimit current{};
    ::getrlimit(RLIMIT_FSIZE, &current);
    FOldLimit = current.rlim_cur;
    // SIGXFSZ is ignored, so a write past the limit fails with EFBIG instead of killing the test
    // process; only the soft limit is changed.
    FOldHandler = ::signal(SIGXFSZ, SIG_IGN);
    current.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &current);
}

// Restores the soft limit and the SIGXFSZ handler that were saved by the constructor.
TFileSizeLimit::~TFileSizeLimit() {
    rlimit current{};
    ::getrlimit(RLIMIT_FSIZE, &current);
    current.rlim_cur = FOldLimit;
    ::setrlimit(RLIMIT_FSIZE, &current);
    ::signal(SIGXFSZ, FOldHandler);
}

TPeerTags PeerTags(const std::string& path) {
    return PeerLines({kPython, SourceDir() + "/tests/support/peer_tags.py", path}, TabSeparated);
}

TPeerTags TagLibTags(const std::string& path) { return PeerLines({kTagLibPeer, path}, TabSeparated); }

TPeerTags ExiftoolTags(const std::string& path) {
    // -args prints "-Group:Name=value" lines; -a keeps duplicate tags, -G1
    // names the group (ID3v2_3, ID3v1, Composite, ...).
    return PeerLines({"exiftool", "-a", "-G1", "-args", "-charset", "UTF8", path},
                     [](const std::string& line) -> std::optional<std::pair<std::string, std::string>> {
                         size_t equals = line.find('=');
                         // Only lines beginning with '-' are kept, and they are split at the first
                         // '=', so "-ID3v2_3:Title=A=B" gives key "ID3v2_3:Title" and value "A=B".
                         if (line.empty() || line[0] != '-' || equals == std::string::npos) return std::nullopt;
                         return std::pair(line.substr(1, equals - 1), line.substr(equals + 1));
                     });
}

TPeerTags Id3libV1Tags(const std::string& path) {
    // id3v2 -l prints the trailer in fixed columns:
    //   Title  : <30 chars>  Artist: <30 chars>
    //   Album  : <30 chars>  Year: <4>, Genre: <name> (<n>)
    //   Comment: <30 chars>  Track: <n>
    TPeerTags tags;
    TCommandResult run = RunCommand({"id3v2", "-l", path});
    tags.Error = run.Stderr;
    std::istringstream lines(run.Stdout);
    std::string line;
    auto field = [&](const std::string& key, size_t from, size_t length) {
        // A field whose start column lies past the end of the line is skipped; a short line gives
        // a shorter, trimmed value.
        if (from < line.size()) tags.Entries.emplace_back(key, TrimRight(line.substr(from, length)));
    };
    while (std::getline(lines, line)) {
        // Ok depends on whether the id3v1 section appears, not on the exit code.
        if (line.rfind("id3v1 tag info", 0) == 0) tags.Ok = true;
        if (line.rfind("Title  : ", 0) == 0) {
            field("id3v1.title", 9, 30);
            field("id3v1.artist", 49, 30);
        } else if (line.rfind("Album  : ", 0) == 0) {
            field("id3v1.album", 9, 30);
            field("id3v1.year", 47, 4);
            size_t genre = line.find(", Genre: ");
            size_t number = line.rfind(" (");
            // The genre name is the text between ", Genre: " (9 characters) and the last " (" that
            // holds its number.
            if (genre != std::string::npos && number != std::string::npos && number > genre)
                tags.Entries.emplace_back("id3v1.genre", line.substr(genre + 9, number - genre - 9));
        } else if (line.rfind("Comment: ", 0) == 0) {
            field("id3v1.comment", 9, 30);
            // A track is read only when "  Track: " appears exactly at column 39.
            if (line.size() > 48 && line.compare(39, 9, "  Track: ") == 0) field("id3v1.track", 48, 3);
        }
    }
    return tags;
}

TPeerTags FfprobeTags(const std::string& path) {
    // The flat writer prints one line per tag: format.tags.KEY="value" and
    // streams.stream.0.tags.KEY="value", with \ " ` $ and LF escaped.
    return PeerLines({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", "format_tags:stream_tags",
                      "-of", "flat", path},
                     [](const std::string& line) -> std::optional<std::pair<std::string, std::string>> {
                         static const std::pair<std::string, std::string> kPrefixes[] = {
                             {"format.tags.", "format."}, {"streams.stream.0.tags.", "stream."}};
                         size_t equals = line.find("=\"");
                         // An empty line is rejected by the find check before line.back() is
                         // reached.
                         if (equals == std::string::npos || line.back() != '"') return std::nullopt;
                         const std::string key = line.substr(0, equals);
                         for (const auto& [from, to] : kPrefixes)
                             if (key.rfind(from, 0) == 0)
                                 return std::pair(to + key.substr(from.size()),
                                                  Unescape(line.substr(equals + 2, line.size() - equals - 3)));
                         // Tags from other sections or streams are dropped.
                         return std::nullopt;
                     });
}

}  // namespace velmora::test
