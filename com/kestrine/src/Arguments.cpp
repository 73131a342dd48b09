/*
 * Turns nullable UTF-16 C-string arguments into standard strings, checks tag type values against
 * fixed ranges, and copies data into heap buffers for callers. HandOutBuffer records each buffer
 * in one process-wide set guarded by a mutex. ReleaseBuffer frees a pointer only if it is still in
 * that set.
 */
#include "Arguments.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "tags/core/Text.h"

namespace kestrine {

using namespace velmora;

std::optional<std::u16string> TextArg(const char16_t* text) {
    // A null pointer gives nullopt, so a missing argument stays distinct from an empty one.
    if (text == nullptr) return std::nullopt;
    return std::u16string(text);
}

std::u16string OptionalText(const char16_t* text) { return text != nullptr ? std::u16string(text) : std::u16string(); }

std::optional<std::string> FileNameArg(const char16_t* fileName) {
    // An empty name is refused like a null one.
    if (fileName == nullptr || *fileName == 0) return std::nullopt;
    return Utf16ToUtf8(fileName);
}

// Byte size including the terminator: "abc" gives (3 + 1) × 2 = 8.
uint32_t TextSize(const std::u16string& text) { return static_cast<uint32_t>((text.size() + 1) * 2); }

bool IsTagType(int32_t value) { return value >= ttNone && value <= ttMKV; }

bool IsLoadTagType(int32_t value) { return value >= ttNone && value <= ttWMA; }

namespace {

// Buffers handed out and not yet released: a pointer that is not one of them
// (or one released before) is refused instead of freed.
struct TBuffers {
    std::mutex Lock;
    std::unordered_set<void*> Live;
};

TBuffers& Buffers() {
    static TBuffers buffers;
    return buffers;
}

}  // namespace

void* HandOutBuffer(const void* data, size_t size) {
    // A zero size still allocates 1 byte, so the caller gets a distinct non-null pointer it can
    // release.
    void* buffer = std::malloc(size == 0 ? 1 : size);
    if (buffer == nullptr) return nullptr;
    if (size != 0) std::memcpy(buffer, data, size);
    TBuffers& buffers = Buffers();
    std::lock_guard<std::mutex> guard(buffers.Lock);
    try {
        buffers.Live.insert(buffer);
    } catch (...) {
        std::free(buffer);
        return nullptr;
    }
    return buffer;
}

bool ReleaseBuffer(void* buffer) {
    if (buffer == nullptr) return false;
    {
        TBuffers& buffers = Buffers();
        std::lock_guard<std::mutex> guard(buffers.Lock);
        // A pointer not in the set, or already released, returns false and is not freed.
        if (buffers.Live.erase(buffer) == 0) return false;
    }
    std::free(buffer);
    return true;
}

}  // namespace kestrine
