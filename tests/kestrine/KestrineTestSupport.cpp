#include "tests/kestrine/KestrineTestSupport.h"

#include "tags/core/Text.h"

namespace kestrine::test {

// The library's own conversions serve the tests; the functions under test
// come from libkestrine.so alone.
std::u16string U16(const std::string& utf8) { return velmora::Utf8ToUtf16(utf8); }

std::string U8(const char16_t* utf16) { return utf16 != nullptr ? velmora::Utf16ToUtf8(utf16) : std::string(); }

VelmoraHandle DeadHandle() {
    VelmoraHandle handle = Velmora_Create();
    Velmora_Free(handle);
    return handle;
}

}  // namespace kestrine::test
