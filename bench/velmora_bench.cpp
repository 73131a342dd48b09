// velmora_bench FOLDER [--repeat N]
//
// Reads the tags, pictures and audio attributes of every file under FOLDER in
// one process, first through our library, then through TagLib (when built
// with it), and prints files per second and bytes read per file for each.
// Bytes read are measured the same way for both: the process's rchar counter
// in /proc/self/io (every read system call, whoever makes it); ours is also
// shown as TFileStream::TotalBytesRead, the bytes our streams asked for.
// A measurement only: nothing here passes or fails.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tags/core/NumericCast.h"
#include "tags/core/Tags.h"

#ifdef VELMORA_BENCH_TAGLIB
#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>
#endif

namespace {

namespace fs = std::filesystem;

// Every read system call of this process so far, in bytes; -1 when the kernel does not say.
int64_t ReadChars() {
    std::ifstream io("/proc/self/io");
    std::string key;
    int64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return -1;
}

struct TMeasure {
    double Seconds = 0;
    double CpuSeconds = 0;  // the process's CPU time: steadier than the clock on a busy machine
    int64_t ReadChars = 0;
    int64_t StreamBytes = -1;  // only known for our library
};

// Everything the readers return ends here, so the compiler keeps the reads.
volatile uint64_t gSink = 0;

// One reader: returns a value derived from everything it read.
using TReader = std::function<uint64_t(const std::string& path)>;

uint64_t ReadWithVelmora(const std::string& path) {
    using namespace velmora;
    TTags tags;
    // TagLib reads the stream properties of these formats too.
    tags.ParseWavPackAudioAttributes = tags.ParseMusePackAudioAttributes = tags.ParseMonkeyAudioAttributes = true;
    uint64_t sink = static_cast<uint64_t>(tags.LoadFromFile(path));
    for (const auto& tag : tags.Tags) sink += tag->Name.size() + tag->Value.size();
    for (const auto& picture : tags.CoverArts) sink += picture->Stream.Bytes().size();
    const TSourceAudioAttributes& audio = tags.SourceAudioAttributes;
    sink += audio.Channels() + audio.SamplesPerSec() + audio.BitsPerSample() + audio.BitRate();
    sink += static_cast<uint64_t>(audio.SampleCount()) + ClampToInteger<uint64_t>(audio.PlayTime() * 1000);
    return sink;
}

#ifdef VELMORA_BENCH_TAGLIB
uint64_t ReadWithTagLib(const std::string& path) {
    TagLib::FileRef file(path.c_str(), true, TagLib::AudioProperties::Average);
    if (file.isNull()) return 0;
    uint64_t sink = 0;
    const TagLib::PropertyMap properties = file.file()->properties();
    for (const auto& [key, values] : properties) {
        sink += key.size();
        for (const auto& value : values) sink += value.size();
    }
    if (const TagLib::AudioProperties* audio = file.audioProperties())
        sink += static_cast<uint64_t>(audio->lengthInMilliseconds() + audio->bitrate() + audio->sampleRate() +
                                      audio->channels());
    return sink;
}
#endif

double ProcessCpuSeconds() {
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

TMeasure Measure(const std::vector<std::string>& files, int repeat, const TReader& reader, bool ours) {
    TMeasure measure;
    const double cpuBefore = ProcessCpuSeconds();
    const int64_t streamBefore = velmora::TFileStream::TotalBytesRead();
    const int64_t charsBefore = ReadChars();
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < repeat; ++round)
        for (const auto& file : files) gSink = gSink + reader(file);
    measure.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    measure.CpuSeconds = ProcessCpuSeconds() - cpuBefore;
    measure.ReadChars = ReadChars() - charsBefore;
    if (ours) measure.StreamBytes = velmora::TFileStream::TotalBytesRead() - streamBefore;
    return measure;
}

void Report(const char* name, const TMeasure& measure, size_t reads) {
    const double perFile = static_cast<double>(reads);
    std::printf("%-8s %10.0f files/s %12.0f bytes read/file (rchar)", name,
                measure.Seconds > 0 ? perFile / measure.Seconds : 0.0, measure.ReadChars / perFile);
    if (measure.StreamBytes >= 0) std::printf(" %12.0f bytes/file (our streams)", measure.StreamBytes / perFile);
    std::printf("\n         %10.0f files/CPU-s\n", measure.CpuSeconds > 0 ? perFile / measure.CpuSeconds : 0.0);
}

int Usage() {
    std::fprintf(stderr, "usage: velmora_bench FOLDER [--repeat N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder;
    int repeat = 1;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--repeat" && i + 1 < argc) {
            repeat = std::atoi(argv[++i]);
            if (repeat < 1) return Usage();
        } else if (folder.empty() && arg.rfind("--", 0) != 0) {
            folder = arg;
        } else {
            return Usage();
        }
    }
    if (folder.empty()) return Usage();

    std::vector<std::string> files;
    uint64_t totalBytes = 0;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (!it->is_regular_file()) continue;
        files.push_back(it->path().string());
        totalBytes += it->file_size();
    }
    if (error) {
        std::fprintf(stderr, "velmora_bench: cannot walk %s: %s\n", folder.c_str(), error.message().c_str());
        return 1;
    }
    if (files.empty()) {
        std::fprintf(stderr, "velmora_bench: no files under %s\n", folder.c_str());
        return 1;
    }
    std::sort(files.begin(), files.end());
    std::printf("%zu files, %.0f bytes/file on average, %d round(s)\n", files.size(),
                static_cast<double>(totalBytes) / static_cast<double>(files.size()), repeat);
    const size_t reads = files.size() * static_cast<size_t>(repeat);

    // One untimed pass each, so that both find the files in the page cache.
    Measure(files, 1, ReadWithVelmora, true);
    const TMeasure ours = Measure(files, repeat, ReadWithVelmora, true);
    Report("velmora", ours, reads);

#ifdef VELMORA_BENCH_TAGLIB
    Measure(files, 1, ReadWithTagLib, false);
    const TMeasure taglib = Measure(files, repeat, ReadWithTagLib, false);
    Report("taglib", taglib, reads);
    if (ours.Seconds > 0 && taglib.Seconds > 0)
        std::printf("ratio    velmora/taglib: %.2f x the files per second, %.2f x the bytes read per file\n",
                    taglib.Seconds / ours.Seconds,
                    taglib.ReadChars > 0 ? static_cast<double>(ours.ReadChars) / taglib.ReadChars : 0.0);
    if (ours.CpuSeconds > 0 && taglib.CpuSeconds > 0)
        std::printf("         %.2f x the files per CPU-second\n", taglib.CpuSeconds / ours.CpuSeconds);
#else
    std::printf("taglib   not measured: built without TagLib (pkg-config taglib not found)\n");
#endif
    return 0;
}
