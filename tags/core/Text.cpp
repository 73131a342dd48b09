/*
 * Converts text between in-memory UTF-16 and UTF-8, Latin-1 or a process-wide ANSI code page, and
 * supplies ASCII-only helpers for case, numbers, trimming and lines. The UTF-8 and Latin-1
 * conversions are done here by hand. The ANSI conversions read the current name under a mutex and
 * pass it, with the data, to the platform's DecodeCodePage or EncodeCodePage, so each conversion
 * uses whatever SetAnsiCodePage last stored.
 */
#include "tags/core/Text.h"

#include <mutex>

#include "tags/core/platform/CodePage.h"

namespace velmora {

namespace {

// Writes one code point as 1 to 4 bytes by its range; for example U+00E9 gives 0xC0|3 = 0xC3, then
// 0x80|0x29 = 0xA9.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// A code point above U+FFFF becomes a surrogate pair: U+1F600 minus 0x10000 is 0xF600, giving
// 0xD800+0x3D = 0xD83D and 0xDC00+0x200 = 0xDE00.
void AppendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

struct TAnsiSetting {
    std::mutex lock;
    std::string name = "CP1252";
};

// A function-local static, built on first use and shared by every caller.
TAnsiSetting& Ansi() {
    static TAnsiSetting setting;
    return setting;
}

}  // namespace

// Well-formed UTF-8 only: overlong forms, encoded surrogates and values above
// U+10FFFF are errors (an overlong "/" or NUL must not slip through). Each
// maximal ill-formed subpart becomes one U+FFFD, as Unicode recommends.
std::u16string Utf8ToUtf16(const uint8_t* s, size_t size) {
    std::u16string out;
    // Each input byte yields at most one code unit, and a 4-byte sequence yields two, so size is
    // always enough room.
    out.reserve(size);
    size_t i = 0;
    while (i < size) {
        uint8_t b = s[i];
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        char32_t cp;
        size_t extra;
        // The allowed range of the second byte narrows for E0, ED, F0 and F4.
        uint8_t low = 0x80, high = 0xBF;
        // C0 and C1 could only start overlong forms, F5 to FF would exceed U+10FFFF, and 80 to BF
        // are stray continuations, so all of these fall to the else branch and cost one byte each.
        if (b >= 0xC2 && b <= 0xDF) { cp = b & 0x1F; extra = 1; }
        else if (b >= 0xE0 && b <= 0xEF) {
            cp = b & 0x0F;
            extra = 2;
            // E0 needs A0 or more, or the value would fit in two bytes; ED stops at 9F, or it
            // would encode a surrogate. F0 and F4 do the same for U+10000 and U+10FFFF.
            if (b == 0xE0) low = 0xA0;
            if (b == 0xED) high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            cp = b & 0x07;
            extra = 3;
            if (b == 0xF0) low = 0x90;
            if (b == 0xF4) high = 0x8F;
        } else {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        size_t k = 1;
        for (; k <= extra && i + k < size; ++k) {
            uint8_t c = s[i + k];
            if (k == 1 ? (c < low || c > high) : (c & 0xC0) != 0x80) break;
            cp = (cp << 6) | (c & 0x3F);
        }
        // For E2 82 41 the loop breaks at k = 2, so one U+FFFD is written, i moves by 2 and 41 is
        // decoded next as 'A'; a sequence cut off by the end of input is handled the same way.
        if (k <= extra) {
            out.push_back(u'\uFFFD');
            i += k;  // the lead byte and the continuation bytes that fitted
            continue;
        }
        AppendUtf16(out, cp);
        i += extra + 1;
    }
    return out;
}

std::u16string Utf8ToUtf16(const std::string& utf8) {
    return Utf8ToUtf16(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size());
}

std::string Utf16ToUtf8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A high surrogate followed by a low one is joined: D83D DE00 gives 0x10000 + (0x3D << 10)
        // + 0x200 = U+1F600.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;  // a lone surrogate has no UTF-8 form
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::u16string Latin1ToUtf16(const uint8_t* data, size_t size) {
    return std::u16string(data, data + size);
}

std::string Utf16ToLatin1(const std::u16string& text) {
    std::string out(text.size(), '\0');
    // Characters above U+00FF keep only their low byte, so U+20AC becomes 0xAC.
    for (size_t i = 0; i < text.size(); ++i) out[i] = static_cast<char>(text[i] & 0xFF);
    return out;
}

void SetAnsiCodePage(const std::string& iconvName) {
    // A name the system does not know keeps the default rather than breaking every conversion.
    std::string name = iconvName.empty() || !native::CodePageExists(iconvName) ? "CP1252" : iconvName;
    std::lock_guard<std::mutex> guard(Ansi().lock);
    Ansi().name = name;
}

// Returns a copy made under the lock, so a concurrent SetAnsiCodePage cannot change it mid-read.
std::string AnsiCodePage() {
    std::lock_guard<std::mutex> guard(Ansi().lock);
    return Ansi().name;
}

std::u16string AnsiToUtf16(const uint8_t* data, size_t size) {
    if (size == 0) return {};
    return native::DecodeCodePage(AnsiCodePage(), data, size);
}

std::u16string AnsiToUtf16(const std::string& bytes) {
    return AnsiToUtf16(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string Utf16ToAnsi(const std::u16string& text) {
    if (text.empty()) return {};
    return native::EncodeCodePage(AnsiCodePage(), text);
}

bool IsAnsiRepresentable(const std::u16string& text) {
    // Encodes and decodes again; a character the code page lacks comes back as '?' and the
    // comparison fails.
    return AnsiToUtf16(Utf16ToAnsi(text)) == text;
}

std::u16string Ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Subtracting 32 moves a to z onto A to Z, so 'a' (0x61) becomes 'A' (0x41).
char16_t AsciiUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

std::u16string AsciiUpperCase(const std::u16string& text) {
    std::u16string out = text;
    for (auto& c : out) c = AsciiUpper(c);
    return out;
}

bool SameText(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
    return true;
}

int64_t ParseDecimal(const std::u16string& text) {
    // Eighteen digits stay below 10^18, which fits in int64_t, so the loop cannot overflow; empty
    // or longer text, signs and spaces give -1, and "007" gives 7.
    if (text.empty() || text.size() > 18) return -1;
    int64_t value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// Text made only of codes 32 or lower, such as spaces and line breaks, yields an empty string.
std::u16string TrimControl(const std::u16string& text) {
    size_t first = 0, last = text.size();
    while (first < last && text[first] <= 32) ++first;
    while (last > first && text[last - 1] <= 32) --last;
    return text.substr(first, last - first);
}

// "a\r\nb\n" gives ["a", "b"], "a\n\nb" gives ["a", "", "b"], and empty text gives an empty list.
TStringList SplitLines(const std::u16string& text) {
    TStringList lines;
    std::u16string line;
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.push_back(line);
            line.clear();
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else {
            line.push_back(c);
        }
    }
    // Only a non-empty last line is kept, which is why a trailing break adds nothing.
    if (!line.empty()) lines.push_back(line);
    return lines;
}

}  // namespace velmora
