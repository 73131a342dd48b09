/*
 * Maps iconv-style code page names onto Windows code page numbers and converts with
 * MultiByteToWideChar and WideCharToMultiByte. When a name has no installed page, each unit is
 * replaced: each input byte becomes U+FFFD when decoding, and each code unit becomes '?' when
 * encoding.
 */
#include "tags/core/platform/CodePage.h"

#include <windows.h>

namespace velmora::native {

namespace {

// The Windows code page of a name as iconv spells it: "CP1252",
// "WINDOWS-1251", "ISO-8859-2", "UTF-8"; 0 when there is none.
UINT CodePageNumber(const std::string& name) {
    std::string upper;
    // The name is upper-cased first, so "cp1252" and "windows-1251" match too.
    for (char c : name) upper.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
    auto number = [](const std::string& digits) -> UINT {
        // At most five digits keeps the value within UINT; empty or non-digit text gives 0.
        if (digits.empty() || digits.size() > 5) return 0;
        UINT value = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return 0;
            value = value * 10 + static_cast<UINT>(c - '0');
        }
        return value;
    };
    UINT page = 0;
    if (upper == "UTF-8" || upper == "UTF8") page = CP_UTF8;
    else if (upper == "ASCII" || upper == "US-ASCII") page = 20127;
    else if (upper.rfind("CP", 0) == 0) page = number(upper.substr(2));
    else if (upper.rfind("WINDOWS-", 0) == 0) page = number(upper.substr(8));
    else if (upper.rfind("ISO-8859-", 0) == 0) page = 28590 + number(upper.substr(9));
    // IsValidCodePage turns away numbers that the system cannot convert with.
    return page != 0 && IsValidCodePage(page) ? page : 0;
}

}  // namespace

bool CodePageExists(const std::string& name) { return CodePageNumber(name) != 0; }

std::u16string DecodeCodePage(const std::string& name, const uint8_t* data, size_t size) {
    const UINT page = CodePageNumber(name);
    const auto* bytes = reinterpret_cast<const char*>(data);
    // Empty input gives empty output without a system call.
    if (page == 0 || size == 0) return std::u16string(page == 0 ? size : 0, u'\uFFFD');
    // The first call, with no buffer, returns the length needed; the second fills a string of that
    // size.
    int length = MultiByteToWideChar(page, 0, bytes, static_cast<int>(size), nullptr, 0);
    std::u16string text(static_cast<size_t>(length), u'\0');
    MultiByteToWideChar(page, 0, bytes, static_cast<int>(size), reinterpret_cast<wchar_t*>(text.data()), length);
    return text;
}

std::string EncodeCodePage(const std::string& name, const std::u16string& text) {
    const UINT page = CodePageNumber(name);
    if (page == 0 || text.empty()) return std::string(page == 0 ? text.size() : 0, '?');
    const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    // UTF-8 takes neither flags nor a default character.
    const DWORD flags = page == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    // WC_NO_BEST_FIT_CHARS with the "?" default makes a missing character come out as '?' rather
    // than as a look-alike.
    const char* fallback = page == CP_UTF8 ? nullptr : "?";
    int length = WideCharToMultiByte(page, flags, wide, static_cast<int>(text.size()), nullptr, 0, fallback, nullptr);
    std::string bytes(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(page, flags, wide, static_cast<int>(text.size()), bytes.data(), length, fallback, nullptr);
    return bytes;
}

}  // namespace velmora::native
