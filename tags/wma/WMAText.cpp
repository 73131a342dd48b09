/*
 * Upper-cases Latin, Latin-1, Greek and Cyrillic letters so attribute names compare without regard
 * to case.
 */
#include "tags/wma/WMAText.h"

#include <algorithm>

namespace velmora {

char16_t WMAUpper(char16_t c) {
    // Subtracting 32 maps a–z, à–þ (except ÷), α–ω (except final ς) and а–я to upper case; ѐ–џ
    // move down by 80, and ÿ maps to Ÿ.
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) ||
        (c >= 0x430 && c <= 0x44F))
        return static_cast<char16_t>(c - 32);
    if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 80);
    if (c == 0xFF) return 0x178;
    return c;
}

std::u16string WMAUpperCase(const std::u16string& text) {
    std::u16string upper = text;
    for (char16_t& c : upper) c = WMAUpper(c);
    return upper;
}

// Names of different lengths are never equal, because both ranges are compared in full.
bool SameWMAName(const std::u16string& a, const std::u16string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char16_t x, char16_t y) { return x == y || WMAUpper(x) == WMAUpper(y); });
}

}  // namespace velmora
