#include "tags/core/Base64.h"

#include <array>

namespace velmora {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value of each character of the alphabet; -1 for the others, -2 for "=".
constexpr std::array<int8_t, 256> MakeSextets() {
    std::array<int8_t, 256> table{};
    for (auto& value : table) value = -1;
    for (int i = 0; i < 64; ++i) table[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
    table['='] = -2;
    return table;
}

constexpr std::array<int8_t, 256> kSextets = MakeSextets();

// Each character's sextet already in its place within a group of four (the
// high bit set for characters outside the alphabet), so that a whole group is
// four lookups and an OR.
constexpr std::array<uint32_t, 256> MakeShifted(int shift) {
    std::array<uint32_t, 256> table{};
    for (size_t i = 0; i < 256; ++i)
        table[i] = kSextets[i] < 0 ? 0x80000000u : static_cast<uint32_t>(kSextets[i]) << shift;
    return table;
}

constexpr std::array<uint32_t, 256> kFirst = MakeShifted(18), kSecond = MakeShifted(12), kThird = MakeShifted(6),
                                    kFourth = MakeShifted(0);

}  // namespace

std::string Base64Encode(const uint8_t* data, size_t size) {
    std::string text;
    text.reserve((size + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        uint32_t group = uint32_t(data[i]) << 16 | uint32_t(data[i + 1]) << 8 | data[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6) text.push_back(kAlphabet[(group >> shift) & 63]);
    }
    if (size_t rest = size - i; rest > 0) {
        uint32_t group = uint32_t(data[i]) << 16 | (rest == 2 ? uint32_t(data[i + 1]) << 8 : 0);
        text.push_back(kAlphabet[(group >> 18) & 63]);
        text.push_back(kAlphabet[(group >> 12) & 63]);
        text.push_back(rest == 2 ? kAlphabet[(group >> 6) & 63] : '=');
        text.push_back('=');
    }
    return text;
}

std::vector<uint8_t> Base64Decode(std::string_view text) {
    std::vector<uint8_t> data(text.size() / 4 * 3 + 3);
    uint8_t* out = data.data();
    uint32_t group = 0;
    int sextets = 0;
    // Whole groups of four alphabet characters, as the text almost always is.
    size_t i = 0;
    for (; i + 4 <= text.size(); i += 4) {
        const uint32_t whole = kFirst[static_cast<uint8_t>(text[i])] | kSecond[static_cast<uint8_t>(text[i + 1])] |
                               kThird[static_cast<uint8_t>(text[i + 2])] | kFourth[static_cast<uint8_t>(text[i + 3])];
        if (whole & 0x80000000u) break;
        out[0] = static_cast<uint8_t>(whole >> 16);
        out[1] = static_cast<uint8_t>(whole >> 8);
        out[2] = static_cast<uint8_t>(whole);
        out += 3;
    }
    // The rest one character at a time: padding, line breaks, other characters.
    for (char c : text.substr(i)) {
        const int value = kSextets[static_cast<uint8_t>(c)];
        if (value < 0) {
            if (value == -2) break;
            continue;
        }
        group = group << 6 | static_cast<uint32_t>(value);
        if (++sextets == 4) {
            *out++ = static_cast<uint8_t>(group >> 16);
            *out++ = static_cast<uint8_t>(group >> 8);
            *out++ = static_cast<uint8_t>(group);
            group = 0;
            sextets = 0;
        }
    }
    // Two or three sextets left hold one or two more bytes; a single one holds none.
    if (sextets == 2) *out++ = static_cast<uint8_t>(group >> 4);
    if (sextets == 3) {
        *out++ = static_cast<uint8_t>(group >> 10);
        *out++ = static_cast<uint8_t>(group >> 2);
    }
    data.resize(static_cast<size_t>(out - data.data()));
    return data;
}

}  // namespace velmora
