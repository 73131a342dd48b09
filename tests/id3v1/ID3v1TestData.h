// Byte-level building blocks for the ID3v1 tests: trailers, Lyrics3 v2
// blocks and the audio-like bytes in front of them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tags/core/Text.h"

namespace velmora::id3v1test {

using TBytes = std::vector<uint8_t>;

inline TBytes B(const std::string& text) { return {text.begin(), text.end()}; }
inline std::string Str(const TBytes& bytes) { return {bytes.begin(), bytes.end()}; }
inline std::u16string U(const std::string& utf8) { return Utf8ToUtf16(utf8); }
inline std::string S(const std::u16string& text) { return Utf16ToUtf8(text); }

inline TBytes Join(std::initializer_list<TBytes> parts) {
    TBytes out;
    for (const TBytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Stands for audio: no byte of it looks like a marker.
inline TBytes Audio(size_t size) {
    TBytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(0x80 + (i * 13) % 0x7F);
    return bytes;
}

// A 128-byte trailer; the texts are raw bytes placed at their offsets.
struct TTrailer {
    std::string title, artist, album, year, comment;
    int track = -1;  // -1: ID3v1.0, the comment may use all 30 bytes
    uint8_t genre = 255;

    TBytes Bytes() const {
        TBytes out(128, 0);
        std::memcpy(out.data(), "TAG", 3);
        auto put = [&](size_t at, size_t size, const std::string& text) {
            std::memcpy(out.data() + at, text.data(), std::min(size, text.size()));
        };
        put(3, 30, title);
        put(33, 30, artist);
        put(63, 30, album);
        put(93, 4, year);
        put(97, 30, comment);
        if (track >= 0) {
            out[125] = 0;
            out[126] = static_cast<uint8_t>(track);
        }
        out[127] = genre;
        return out;
    }
};

inline std::string Digits(size_t value, int width) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*zu", width, value);
    return text;
}

// One field as on disk: ID, 5-digit length, data.
inline std::string Field(const std::string& id, const std::string& data) { return id + Digits(data.size(), 5) + data; }

// "LYRICSBEGIN", the fields, the 6 size digits and "LYRICS200".
inline TBytes Block(const std::string& fields) {
    std::string body = "LYRICSBEGIN" + fields;
    return B(body + Digits(body.size(), 6) + "LYRICS200");
}

// A block with a given (possibly lying) size field.
inline TBytes BlockWithSize(const std::string& fields, const std::string& sizeDigits) {
    return B("LYRICSBEGIN" + fields + sizeDigits + "LYRICS200");
}

}  // namespace velmora::id3v1test
