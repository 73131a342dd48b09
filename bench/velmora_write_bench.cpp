// velmora_write_bench FOLDER [--rounds N]
//
// The same in-place edit, a new TITLE, on every file under FOLDER, through our
// library (TTags: load, set, automatic save) and through TagLib (FileRef: open,
// setTitle, save), each on its own copy of the folder, in one process. Prints
// files per second for each, the bytes read and written per file (rchar and
// wchar of /proc/self/io, every system call alike) and the ratio, by the
// wall clock and by the processor time the process spent (user and system,
// getrusage), which a busy machine disturbs less.
//
// Both first save every file once untimed: that first save settles the layout
// each library writes (TagLib turns a 2.3 tag into 2.4 and adds an ID3v1
// tag), so the timed rounds measure the edit users repeat. The rounds take
// turns, ours then TagLib's, so that a change in the machine's load falls on
// both. A measurement only: nothing here passes or fails.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "tags/core/Tags.h"

#ifdef VELMORA_BENCH_TAGLIB
#include <taglib/fileref.h>
#include <taglib/tag.h>
#endif

namespace {

namespace fs = std::filesystem;

struct TIO {
    int64_t Read = 0;
    int64_t Written = 0;
};

// Every read and write system call of this process so far, in bytes.
TIO ProcessIO() {
    std::ifstream io("/proc/self/io");
    std::string key;
    int64_t value = 0;
    TIO counts;
    while (io >> key >> value) {
        if (key == "rchar:") counts.Read = value;
        if (key == "wchar:") counts.Written = value;
    }
    return counts;
}

// Processor time of this process so far (user and system), in seconds.
double ProcessorSeconds() {
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// One writer: gives the file a new title; false when it failed.
using TWriter = std::function<bool(const std::string& path, const std::string& title)>;

bool WriteWithVelmora(const std::string& path, const std::string& title) {
    using namespace velmora;
    TTags tags;
    if (tags.LoadFromFile(path) != result::kSuccess) return false;
    tags.SetText(u"TITLE", Utf8ToUtf16(title));
    return tags.SaveToFile(path) == result::kSuccess;
}

#ifdef VELMORA_BENCH_TAGLIB
bool WriteWithTagLib(const std::string& path, const std::string& title) {
    TagLib::FileRef file(path.c_str());
    if (file.isNull() || file.tag() == nullptr) return false;
    file.tag()->setTitle(TagLib::String(title, TagLib::String::UTF8));
    return file.save();
}
#endif

struct TLibrary {
    TLibrary(const char* name, TWriter write, std::vector<std::string> files)
        : Name(name), Write(std::move(write)), Files(std::move(files)) {}

    const char* Name;
    TWriter Write;
    std::vector<std::string> Files;  // its own copies
    double Seconds = 0;
    double ProcessorSeconds = 0;
    TIO IO;
    int64_t Writes = 0;
    int64_t Failures = 0;
};

void Round(TLibrary& library, const std::string& title, bool timed) {
    const TIO before = ProcessIO();
    const double processorStart = ProcessorSeconds();
    const auto start = std::chrono::steady_clock::now();
    int64_t failures = 0;
    for (const std::string& file : library.Files)
        if (!library.Write(file, title)) ++failures;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double processor = ProcessorSeconds() - processorStart;
    const TIO after = ProcessIO();
    library.Failures += failures;
    if (!timed) return;
    library.Seconds += seconds;
    library.ProcessorSeconds += processor;
    library.IO.Read += after.Read - before.Read;
    library.IO.Written += after.Written - before.Written;
    library.Writes += static_cast<int64_t>(library.Files.size());
}

void Report(const TLibrary& library) {
    const double writes = static_cast<double>(std::max<int64_t>(library.Writes, 1));
    std::printf("%-8s %8.0f files/s %8.0f files/processor-s %9.0f bytes read/file %8.0f bytes written/file",
                library.Name, library.Seconds > 0 ? writes / library.Seconds : 0.0,
                library.ProcessorSeconds > 0 ? writes / library.ProcessorSeconds : 0.0, library.IO.Read / writes,
                library.IO.Written / writes);
    if (library.Failures > 0) std::printf("  (%lld failed)", static_cast<long long>(library.Failures));
    std::printf("\n");
}

std::vector<std::string> CopyFolder(const std::vector<std::string>& files, const fs::path& from, const fs::path& to) {
    std::vector<std::string> copies;
    for (const std::string& file : files) {
        const fs::path target = to / fs::relative(file, from);
        fs::create_directories(target.parent_path());
        fs::copy_file(file, target, fs::copy_options::overwrite_existing);
        copies.push_back(target.string());
    }
    return copies;
}

int Usage() {
    std::fprintf(stderr, "usage: velmora_write_bench FOLDER [--rounds N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder;
    int rounds = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
            if (rounds < 1) return Usage();
        } else if (folder.empty() && arg.rfind("--", 0) != 0) {
            folder = arg;
        } else {
            return Usage();
        }
    }
    if (folder.empty()) return Usage();

    std::vector<std::string> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
        if (it->is_regular_file()) files.push_back(it->path().string());
    if (error || files.empty()) {
        std::fprintf(stderr, "velmora_write_bench: no files under %s\n", folder.c_str());
        return 1;
    }
    std::sort(files.begin(), files.end());

    const fs::path work = fs::temp_directory_path() / ("velmora-write-bench-" + std::to_string(::getpid()));
    std::vector<TLibrary> libraries;
    libraries.emplace_back("velmora", WriteWithVelmora, CopyFolder(files, folder, work / "velmora"));
#ifdef VELMORA_BENCH_TAGLIB
    libraries.emplace_back("taglib", WriteWithTagLib, CopyFolder(files, folder, work / "taglib"));
#endif
    std::printf("%zu files, %d timed round(s) of an in-place TITLE change\n", files.size(), rounds);

    for (TLibrary& library : libraries) Round(library, "Settled title", false);
    for (int round = 0; round < rounds; ++round)
        for (TLibrary& library : libraries) Round(library, round % 2 ? "Benchmark title A" : "Benchmark title B", true);
    for (const TLibrary& library : libraries) Report(library);

#ifdef VELMORA_BENCH_TAGLIB
    const TLibrary& ours = libraries[0];
    const TLibrary& taglib = libraries[1];
    if (ours.Seconds > 0 && taglib.Seconds > 0 && ours.ProcessorSeconds > 0)
        std::printf("ratio    velmora/taglib: %.2f x the files per second, %.2f x per processor second\n",
                    taglib.Seconds / ours.Seconds, taglib.ProcessorSeconds / ours.ProcessorSeconds);
#else
    std::printf("taglib   not measured: built without TagLib (pkg-config taglib not found)\n");
#endif
    fs::remove_all(work, error);
    return 0;
}
