// Arbitrary bytes as an ASF file, through the WMA object: load, save unchanged,
// save with a changed and an added attribute. Besides memory errors it checks
// that an unchanged save writes nothing, that a failed save leaves the file,
// that a changed one reads back, keeps every byte after the header object
// (the data and index objects) and that a second save of it changes nothing.
// The object reads and writes files only, so each input goes through a file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tags/core/ByteReader.h"
#include "tags/core/Stream.h"
#include "tags/wma/WMATag.h"

namespace {

using namespace velmora;

void Check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz_asf: %s\n", what);
    std::abort();
}

const std::string& FileName() {
    static const std::string name = [] {
        char pattern[] = "/tmp/fuzz_asf_XXXXXX";
        const int fd = ::mkstemp(pattern);
        if (fd >= 0) ::close(fd);
        return std::string(pattern);
    }();
    return name;
}

void Write(const std::vector<uint8_t>& bytes) {
    TFileStream out(FileName(), TFileMode::Create);
    if (!bytes.empty()) out.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

std::vector<uint8_t> Read() {
    TFileStream in(FileName(), TFileMode::Read);
    return in.ReadBytes(in.GetSize());
}

uint64_t HeaderSize(const std::vector<uint8_t>& bytes) { return bytes.size() >= 24 ? TByteReader(bytes.data() + 16, 8).U64LE() : 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> input(data, data + size);
    Write(input);
    TWMATag tag;
    if (tag.LoadFromFile(FileName()) != wmaresult::kSuccess) return 0;
    Check(tag.Loaded, "a loaded file is not Loaded");

    const int unchanged = tag.SaveToFile(FileName());
    Check(Read() == input, unchanged == 0 ? "an unchanged save wrote bytes" : "a failed save changed the file");

    tag.SetText(u"Title", u"Fuzzed title");
    tag.SetText(u"WM/Composer", u"Fuzzed composer");
    const int result = tag.SaveToFile(FileName());
    const std::vector<uint8_t> saved = Read();
    if (result != wmaresult::kSuccess) {
        Check(saved == input, "a failed save changed the file");
        return 0;
    }
    const uint64_t oldHeader = HeaderSize(input);
    const uint64_t newHeader = HeaderSize(saved);
    Check(oldHeader <= input.size() && newHeader <= saved.size(), "a header beyond its file");
    Check(std::vector<uint8_t>(input.begin() + static_cast<ptrdiff_t>(oldHeader), input.end()) ==
              std::vector<uint8_t>(saved.begin() + static_cast<ptrdiff_t>(newHeader), saved.end()),
          "bytes after the header changed");
    TWMATag again;
    Check(again.LoadFromFile(FileName()) == wmaresult::kSuccess, "a saved file does not load");
    Check(again.GetText(u"Title") == u"Fuzzed title", "the saved title does not read back");
    Check(again.GetText(u"WM/Composer") == u"Fuzzed composer", "the saved attribute does not read back");
    Check(again.SaveToFile(FileName()) == wmaresult::kSuccess && Read() == saved, "a second save changed bytes");
    return 0;
}
