/*
 * Converts four-character atom types to and from 32-bit codes, and reads and writes MP4 atom
 * headers. DecodeAtomHeader checks one header against the end of its enclosing region, and
 * ChildAtoms walks consecutive headers across a byte range. AtomHeaderSizeFor and PutAtomHeader
 * choose between the 8-byte and 16-byte header forms by size. Sizes that do not fit throw
 * EMP4Corrupted, naming the atom type.
 */
#include "tags/mp4/MP4Atoms.h"

#include <algorithm>

#include "tags/core/ByteReader.h"

namespace velmora {

namespace {

template <class TText>
TFourCC FourCCOf(const TText& text) {
    TFourCC code = 0;
    // The first character goes in the high byte, each character keeps only its low byte, and
    // missing characters become 0: "ab" gives 0x61620000.
    for (size_t i = 0; i < 4; ++i)
        code = code << 8 | (i < text.size() ? static_cast<uint8_t>(static_cast<uint32_t>(text[i]) & 0xFF) : 0);
    return code;
}

}  // namespace

TFourCC FourCC(const std::u16string& text) { return FourCCOf(text); }
TFourCC FourCC(const std::string& text) { return FourCCOf(text); }

std::u16string FourCCText(TFourCC code) {
    std::u16string text;
    for (int shift = 24; shift >= 0; shift -= 8) text.push_back(static_cast<char16_t>((code >> shift) & 0xFF));
    return text;
}

namespace {

std::string Latin1(TFourCC code) {
    std::string text;
    for (char16_t c : FourCCText(code)) {
        // Bytes 0x80 to 0xFF become two-byte UTF-8, for example 0xA9 gives C2 A9.
        if (c < 0x80) {
            text.push_back(static_cast<char>(c));
        } else {  // "©" and the like, as UTF-8
            text.push_back(static_cast<char>(0xC0 | (c >> 6)));
            text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return text;
}

}  // namespace

EMP4Corrupted::EMP4Corrupted(TFourCC type) : std::runtime_error("Corrupted MP4 file. Atom name: " + Latin1(type)) {}

std::optional<TMP4AtomHeader> DecodeAtomHeader(std::span<const uint8_t> bytes, int64_t position, int64_t limit) {
    // Fewer than 8 bytes of room or of buffer is not an error: nullopt ends a child walk quietly.
    if (limit - position < 8 || bytes.size() < 8) return std::nullopt;
    TByteReader reader(bytes.data(), bytes.size());
    TMP4AtomHeader header;
    header.Position = position;
    const uint32_t size32 = reader.U32BE();
    header.Type = reader.U32BE();
    const int64_t room = limit - position;
    // Size 1 means a 64-bit size follows. That size must be at least the 16-byte header and must
    // fit in the room left.
    if (size32 == 1) {
        if (room < 16 || bytes.size() < 16) throw EMP4Corrupted(header.Type);
        const uint64_t size64 = reader.U64BE();
        header.HeaderSize = 16;
        if (size64 < 16 || size64 > static_cast<uint64_t>(room)) throw EMP4Corrupted(header.Type);
        header.Size = static_cast<int64_t>(size64);
    } else if (size32 == 0) {
        header.Size = room;
        header.ToEnd = true;
    } else {
        // For example, with 100 bytes of room a size of 120 throws, and so does a size of 4.
        if (size32 < 8 || size32 > room) throw EMP4Corrupted(header.Type);
        header.Size = size32;
    }
    return header;
}

std::vector<TMP4AtomHeader> ChildAtoms(std::span<const uint8_t> bytes, int64_t base, int64_t begin, int64_t end) {
    std::vector<TMP4AtomHeader> children;
    if (begin < base || end > base + static_cast<int64_t>(bytes.size()) || begin > end) throw ETruncated();
    for (int64_t at = begin; at < end;) {
        const size_t offset = static_cast<size_t>(at - base);
        // At most 16 bytes are passed, enough for the larger header form; near the end fewer are
        // passed, and a 64-bit header that does not fit then throws.
        const size_t available = static_cast<size_t>(std::min<int64_t>(16, end - at));
        auto header = DecodeAtomHeader(bytes.subspan(offset, available), at, end);
        if (!header) break;
        children.push_back(*header);
        // Every accepted Size is at least 8, so each step moves forward.
        at = header->End();
    }
    return children;
}

// The whole atom must fit in 32 bits: a body of 0xFFFFFFF7 gives 8 (total 0xFFFFFFFF), one byte
// more gives 16.
uint32_t AtomHeaderSizeFor(uint64_t bodySize) { return bodySize + 8 <= 0xFFFFFFFFu ? 8 : 16; }

void PutAtomHeader(std::vector<uint8_t>& out, TFourCC type, uint64_t size) {
    // The size is written exactly as given. Above 32 bits, the marker 1 precedes the type and the
    // 64-bit size follows it.
    if (size <= 0xFFFFFFFFu) {
        PutU32BE(out, static_cast<uint32_t>(size));
        PutU32BE(out, type);
    } else {
        PutU32BE(out, 1);
        PutU32BE(out, type);
        PutU64BE(out, size);
    }
}

}  // namespace velmora
