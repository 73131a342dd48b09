// The atom (box) layer of MP4 files: four-byte types, headers with 32-bit,
// 64-bit and "to the end" sizes, checked against the bytes that enclose them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora {

// An atom type or item code: four bytes compared byte for byte, first byte
// highest ("©" is the byte 0xA9).
using TFourCC = uint32_t;

constexpr TFourCC FourCC(const char (&text)[5]) {
    return static_cast<TFourCC>(static_cast<uint8_t>(text[0])) << 24 |
           static_cast<TFourCC>(static_cast<uint8_t>(text[1])) << 16 |
           static_cast<TFourCC>(static_cast<uint8_t>(text[2])) << 8 | static_cast<TFourCC>(static_cast<uint8_t>(text[3]));
}
// The first four characters' low bytes, zero bytes for missing ones.
TFourCC FourCC(const std::u16string& text);
TFourCC FourCC(const std::string& text);
// The four bytes as characters of the same codes ("©nam" for A9 6E 61 6D).
std::u16string FourCCText(TFourCC code);

// Raised when an atom's size does not fit the bytes that enclose it.
class EMP4Corrupted : public std::runtime_error {
public:
    explicit EMP4Corrupted(TFourCC type);
};

struct TMP4AtomHeader {
    int64_t Position = 0;  // of the header, in the file
    int64_t Size = 0;      // of the whole atom, header included
    uint32_t HeaderSize = 8;
    TFourCC Type = 0;
    bool ToEnd = false;  // its size field is 0: it reaches the end of what encloses it

    int64_t BodyStart() const { return Position + HeaderSize; }
    int64_t BodySize() const { return Size - HeaderSize; }
    int64_t End() const { return Position + Size; }
};

// Decodes the header of the atom at `position` from its first bytes (`bytes`
// holds what could be read there: 8, or 16 for an extended size). `limit` is
// the end of the enclosing atom or of the file. Returns nullopt when fewer
// than 8 bytes are left before the limit (no room for an atom). A size of 0
// reaches the limit; 1 means that a 64-bit size follows. A size smaller than
// the header or reaching past the limit raises EMP4Corrupted.
std::optional<TMP4AtomHeader> DecodeAtomHeader(std::span<const uint8_t> bytes, int64_t position, int64_t limit);

// The child atoms of [begin, end) of an atom whose bytes are in memory;
// `base` is the file position of bytes[0]. Fewer than 8 bytes left over at
// the end are no atom (QuickTime closes some lists with 4 zero bytes).
std::vector<TMP4AtomHeader> ChildAtoms(std::span<const uint8_t> bytes, int64_t base, int64_t begin, int64_t end);

// The header size an atom with a body of that many bytes needs: 8, or 16 when
// its size does not fit in 32 bits.
uint32_t AtomHeaderSizeFor(uint64_t bodySize);
// Appends the header of an atom of `size` bytes (header included), with the
// extended size when the size needs it.
void PutAtomHeader(std::vector<uint8_t>& out, TFourCC type, uint64_t size);

namespace mp4atom {
constexpr TFourCC kFtyp = FourCC("ftyp");
constexpr TFourCC kMdat = FourCC("mdat");
constexpr TFourCC kMoov = FourCC("moov");
constexpr TFourCC kMvhd = FourCC("mvhd");
constexpr TFourCC kTrak = FourCC("trak");
constexpr TFourCC kTkhd = FourCC("tkhd");
constexpr TFourCC kMdia = FourCC("mdia");
constexpr TFourCC kMinf = FourCC("minf");
constexpr TFourCC kStbl = FourCC("stbl");
constexpr TFourCC kStsd = FourCC("stsd");
constexpr TFourCC kStco = FourCC("stco");
constexpr TFourCC kCo64 = FourCC("co64");
constexpr TFourCC kUdta = FourCC("udta");
constexpr TFourCC kMeta = FourCC("meta");
constexpr TFourCC kHdlr = FourCC("hdlr");
constexpr TFourCC kIlst = FourCC("ilst");
constexpr TFourCC kXtra = FourCC("Xtra");
constexpr TFourCC kFree = FourCC("free");
constexpr TFourCC kSkip = FourCC("skip");
constexpr TFourCC kMoof = FourCC("moof");
constexpr TFourCC kTraf = FourCC("traf");
constexpr TFourCC kTfhd = FourCC("tfhd");
constexpr TFourCC kMfra = FourCC("mfra");
constexpr TFourCC kTfra = FourCC("tfra");
constexpr TFourCC kSidx = FourCC("sidx");
constexpr TFourCC kMean = FourCC("mean");
constexpr TFourCC kName = FourCC("name");
constexpr TFourCC kData = FourCC("data");
}  // namespace mp4atom

// Padding atoms ("free", "skip"), which may be overwritten.
constexpr bool IsPaddingAtom(TFourCC type) { return type == mp4atom::kFree || type == mp4atom::kSkip; }

}  // namespace velmora
