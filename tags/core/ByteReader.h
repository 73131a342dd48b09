// A bounds-checked cursor over bytes in memory. Every parser reads through it,
// so that a size field can never take a read past the bytes actually present.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora {

// Raised when a parser asks for more bytes than remain.
class ETruncated : public std::runtime_error {
public:
    ETruncated() : std::runtime_error("Unexpected end of data") {}
};

class TByteReader {
public:
    TByteReader(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
    explicit TByteReader(const std::vector<uint8_t>& bytes) : FData(bytes.data()), FSize(bytes.size()) {}

    size_t Position() const { return FPos; }
    size_t Size() const { return FSize; }
    size_t Left() const { return FSize - FPos; }
    bool AtEnd() const { return FPos >= FSize; }
    bool Has(size_t count) const { return count <= Left(); }

    void Seek(size_t position) {
        if (position > FSize) throw ETruncated();
        FPos = position;
    }
    void Skip(size_t count) { Need(count); FPos += count; }

    uint8_t U8() { Need(1); return FData[FPos++]; }
    uint16_t U16LE() { return static_cast<uint16_t>(Little(2)); }
    uint16_t U16BE() { return static_cast<uint16_t>(Big(2)); }
    uint32_t U24BE() { return static_cast<uint32_t>(Big(3)); }
    uint32_t U32LE() { return static_cast<uint32_t>(Little(4)); }
    uint32_t U32BE() { return static_cast<uint32_t>(Big(4)); }
    uint64_t U64LE() { return Little(8); }
    uint64_t U64BE() { return Big(8); }

    // 7 bits per byte, most significant first (ID3v2 sizes).
    uint32_t SyncSafe32() {
        Need(4);
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value = (value << 7) | (FData[FPos++] & 0x7F);
        return value;
    }

    // The next count bytes, without copying; the view lives as long as the data.
    const uint8_t* Take(size_t count) {
        Need(count);
        const uint8_t* at = FData + FPos;
        FPos += count;
        return at;
    }
    std::vector<uint8_t> Bytes(size_t count) {
        const uint8_t* at = Take(count);
        return {at, at + count};
    }
    // count bytes as a string of chars (for IDs and ASCII fields).
    std::string Chars(size_t count) {
        const uint8_t* at = Take(count);
        return {reinterpret_cast<const char*>(at), count};
    }
    bool Matches(const char* text, size_t count) const {
        if (!Has(count)) return false;
        for (size_t i = 0; i < count; ++i)
            if (FData[FPos + i] != static_cast<uint8_t>(text[i])) return false;
        return true;
    }

private:
    void Need(size_t count) const {
        if (count > Left()) throw ETruncated();
    }
    uint64_t Little(int count) {
        Need(static_cast<size_t>(count));
        uint64_t value = 0;
        for (int i = count - 1; i >= 0; --i) value = (value << 8) | FData[FPos + static_cast<size_t>(i)];
        FPos += static_cast<size_t>(count);
        return value;
    }
    uint64_t Big(int count) {
        Need(static_cast<size_t>(count));
        uint64_t value = 0;
        for (int i = 0; i < count; ++i) value = (value << 8) | FData[FPos++];
        return value;
    }

    const uint8_t* FData;
    size_t FSize;
    size_t FPos = 0;
};

// Encoders for the writers, the mirror of TByteReader.
inline void PutU16LE(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void PutU32LE(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void PutU64LE(std::vector<uint8_t>& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void PutU16BE(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}
inline void PutU32BE(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void PutU64BE(std::vector<uint8_t>& out, uint64_t v) {
    for (int i = 7; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void PutSyncSafe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>((v >> (7 * i)) & 0x7F));
}
inline void PutChars(std::vector<uint8_t>& out, const std::string& text) {
    // Resized and copied rather than inserted: GCC 12 at -O2 and above takes
    // the inlined range insert for an overflow and warns.
    const size_t at = out.size();
    out.resize(at + text.size());
    if (!text.empty()) std::memcpy(out.data() + at, text.data(), text.size());
}

}  // namespace velmora
