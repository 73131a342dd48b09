// Small helpers shared by the core tests: a scratch folder, whole-file I/O and
// a stream that counts what reaches it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "tags/core/Stream.h"

namespace velmora::testing {

// A memory stream that counts what reaches it, to see a buffer or cache at work.
class TCountingStream : public TMemoryStream {
public:
    using TMemoryStream::TMemoryStream;
    // Counts calls, not bytes.
    int Reads = 0;
    // Holds the byte count of each write call, in order, so tests can compare the exact sequence,
    // such as {1024, 476}.
    std::vector<int32_t> Writes;
    int32_t Read(void* buffer, int32_t count) override {
        ++Reads;
        return TMemoryStream::Read(buffer, count);
    }
    int32_t Write(const void* buffer, int32_t count) override {
        Writes.push_back(count);
        return TMemoryStream::Write(buffer, count);
    }
};

// A fresh folder per test, removed afterwards.
class TScratchFolder {
public:
    // mkdtemp replaces the trailing XXXXXX in place, so it needs a writable, NUL-terminated copy
    // of the pattern. A failure throws instead of leaving an empty path.
    TScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-core-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        FPath = name.data();
    }
    // The error_code overload keeps the destructor from throwing when removal fails.
    ~TScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    // Copying is deleted so two objects never remove the same folder.
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    std::string Path(const std::string& name) const { return (FPath / name).string(); }
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(FPath))
            names.push_back(entry.path().filename().string());
        // Sorted so tests can compare against a fixed, ordered list.
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path FPath;
};

inline void WriteFile(const std::string& fileName, const std::vector<uint8_t>& bytes) {
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Checked after the write, so a failed open or write both throw.
    if (!out) throw std::runtime_error("cannot write " + fileName);
}

inline void WriteFile(const std::string& fileName, const std::string& text) {
    WriteFile(fileName, std::vector<uint8_t>(text.begin(), text.end()));
}

inline std::vector<uint8_t> ReadFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    // A file that cannot be opened gives an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The bytes of the text, without a terminating zero.
inline std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace velmora::testing
