// Frames of single applications: iXML and XMP packets, album colours, and the
// bit rate (SEBR), frame count (SEFC) and sample cache (SESC) frames.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "tags/core/ByteReader.h"
#include "tags/id3v2/accessors/FrameAccess.h"

namespace velmora {

namespace {

const TFrameID kBitRateID("SEBR");
const TFrameID kFrameCountID("SEFC");

// An XML packet behind a marker that includes its zero byte.
struct TPacketKind {
    const char* Marker;
    size_t MarkerLength;
    bool Utf8;  // else the system ANSI code page
};
// The marker "iXML" plus its zero byte makes five bytes, and the packet is UTF-8.
constexpr TPacketKind kiXML{"iXML", 5, true};
// "XMP" plus its zero byte makes four bytes, and the packet is in the ANSI code page.
constexpr TPacketKind kXMP{"XMP", 4, false};

// Reads the stored data directly, not through ReadFields, so nothing is inflated. The result is
// empty without a frame, or when the data is shorter than the marker or does not start with it.
// The text runs to the first zero byte or to the end.
std::u16string GetPacket(const TID3v2Frames& frames, int frameIndex, const TPacketKind& kind) {
    const TID3v2Frame* frame = frames.Frame(frameIndex);
    if (frame == nullptr || frame->Data().size() < kind.MarkerLength ||
        std::memcmp(frame->Data().data(), kind.Marker, kind.MarkerLength) != 0)
        return {};
    const auto begin = frame->Data().begin() + static_cast<ptrdiff_t>(kind.MarkerLength);
    const std::string text(begin, std::find(begin, frame->Data().end(), uint8_t(0)));
    return kind.Utf8 ? Utf8ToUtf16(text) : AnsiToUtf16(text);
}

bool SetPacket(TID3v2Frames& frames, int frameIndex, const TPacketKind& kind, const std::u16string& text) {
    // Writes the marker with its zero byte, then the text, then a closing zero. ReplaceData clears
    // the compression, encryption and unsynchronisation flags.
    std::vector<uint8_t> data(kind.Marker, kind.Marker + kind.MarkerLength);
    PutChars(data, kind.Utf8 ? Utf16ToUtf8(text) : Utf16ToAnsi(text));
    data.push_back(0);
    return ReplaceData(frames, frameIndex, std::move(data));
}

// The 80-bit extended-precision number of SEBR frames, little-endian: a
// 64-bit mantissa with an explicit integer bit, then sign and 15-bit exponent.
constexpr size_t kExtendedSize = 10;

// The value is the mantissa times 2 to the power of the exponent minus 16383 minus 63. For 128 the
// exponent field is 16390 and the mantissa 2^63, so 2^63 times 2^-56 gives 128. Mantissa bits
// beyond a double's precision are rounded in the conversion.
double ReadExtended(TByteReader& reader) {
    const uint64_t mantissa = reader.U64LE();
    const uint16_t signAndExponent = reader.U16LE();
    const int exponent = signAndExponent & 0x7FFF;
    if (exponent == 0x7FFF) return 0;  // infinity or not a number: no bit rate
    const double value = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
    return signAndExponent & 0x8000 ? -value : value;
}

void PutExtended(std::vector<uint8_t>& out, double value) {
    uint64_t mantissa = 0;
    uint16_t signAndExponent = 0;
    // frexp gives a fraction f in [0.5, 1) with value = f times 2^e. f times 2^64 puts the leading
    // bit at bit 63, the explicit integer bit, and the stored exponent is e - 1 + 16383. For 128,
    // f is 0.5 and e is 8, giving mantissa 2^63 and exponent 16390, which matches ReadExtended.
    // Zero, infinities and NaN are written with a zero mantissa and exponent and read back as 0.
    if (value != 0 && std::isfinite(value)) {
        int exponent;
        const double fraction = std::frexp(std::fabs(value), &exponent);  // [0.5, 1)
        mantissa = static_cast<uint64_t>(std::ldexp(fraction, 64));
        signAndExponent = static_cast<uint16_t>((exponent - 1 + 16383) | (value < 0 ? 0x8000 : 0));
    }
    PutU64LE(out, mantissa);
    PutU16LE(out, signAndExponent);
}

// A decimal number in the text, '.' as separator; 0 when there is none.
double ParseNumber(const std::u16string& text) {
    // Converted to Latin-1 first. from_chars stops at the first character that cannot continue a
    // number, so 128.5kbps gives 128.5. A leading space or plus sign leaves 0.
    const std::string ascii = Utf16ToLatin1(text);
    double value = 0;
    std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    return value;
}

std::u16string FormatNumber(double value) {
    char text[32];
    // to_chars writes the shortest text that reads back to the same value, so 128.0 becomes 128.
    // result.ptr marks where that text ends, since no terminator is written.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return Ascii(std::string(text, result.ptr));
}

// The SEBR text: single bytes after the number, zero bytes skipped.
std::u16string BitRateText(const std::vector<uint8_t>& data) {
    std::u16string text;
    for (size_t i = kExtendedSize; i < data.size(); ++i)
        if (data[i] != 0) text.push_back(data[i]);
    return text;
}

// Writes the ten bytes of the number, then the text without a terminator, into the first SEBR
// frame or a new one.
bool SetBitRate(TID3v2Frames& frames, double value, const std::u16string& text) {
    std::vector<uint8_t> data;
    PutExtended(data, value);
    PutChars(data, Utf16ToLatin1(text));
    const int index = frames.FrameExists(kBitRateID);
    return ReplaceData(frames, index >= 0 ? index : frames.AddFrame(kBitRateID), std::move(data));
}

constexpr uint8_t kSampleCacheMarker[] = {0x55, 0x55, 0x55, 0x55};
constexpr uint8_t kSampleCacheVersion = 2;

}  // namespace

std::u16string TID3v2Frames::GetiXML(int frameIndex) const { return GetPacket(*this, frameIndex, kiXML); }
bool TID3v2Frames::SetiXML(int frameIndex, const std::u16string& xmlText) {
    return SetPacket(*this, frameIndex, kiXML, xmlText);
}
std::u16string TID3v2Frames::GetXMP(int frameIndex) const { return GetPacket(*this, frameIndex, kXMP); }
bool TID3v2Frames::SetXMP(int frameIndex, const std::u16string& xmpText) {
    return SetPacket(*this, frameIndex, kXMP, xmpText);
}

// Two little-endian 32-bit values in the first 8 bytes. Any later bytes are ignored, and both
// outputs stay 0 when the frame is missing or shorter.
bool TID3v2Frames::GetAlbumColors(int frameIndex, uint32_t& titleColor, uint32_t& textColor) const {
    titleColor = textColor = 0;
    const TID3v2Frame* frame = Frame(frameIndex);
    if (frame == nullptr || frame->Data().size() < 8) return false;
    TByteReader reader(frame->Data());
    titleColor = reader.U32LE();
    textColor = reader.U32LE();
    return true;
}

bool TID3v2Frames::GetAlbumColors(const TFrameID& frameID, uint32_t& titleColor, uint32_t& textColor) const {
    return GetAlbumColors(FrameExists(frameID), titleColor, textColor);
}

bool TID3v2Frames::SetAlbumColors(int frameIndex, uint32_t titleColor, uint32_t textColor) {
    std::vector<uint8_t> data;
    PutU32LE(data, titleColor);
    PutU32LE(data, textColor);
    return ReplaceData(*this, frameIndex, std::move(data));
}

bool TID3v2Frames::SetAlbumColors(const TFrameID& frameID, uint32_t titleColor, uint32_t textColor) {
    return SetAlbumColors(FrameForWriting(frameID), titleColor, textColor);
}

double TID3v2Frames::GetSEBR() const {
    const TID3v2Frame* frame = Frame(FrameExists(kBitRateID));
    // Returns 0 without an SEBR frame, or when the data is shorter than the 10 bytes of the
    // number.
    if (frame == nullptr || frame->Data().size() < kExtendedSize) return 0;
    TByteReader reader(frame->Data());
    const double value = ReadExtended(reader);
    const std::u16string text = BitRateText(frame->Data());
    // An average bit rate may be given by its text alone.
    if (value == 0 && !text.empty() && text[0] == u'~') return ParseNumber(text.substr(1));
    return value;
}

std::u16string TID3v2Frames::GetSEBRString() const {
    const TID3v2Frame* frame = Frame(FrameExists(kBitRateID));
    return frame != nullptr ? BitRateText(frame->Data()) : std::u16string();
}

bool TID3v2Frames::SetSEBR(const std::u16string& bitRate) {
    // A leading '~' is left out of the number but kept in the text, so ~192 stores the number 192
    // and the text ~192.
    const bool average = !bitRate.empty() && bitRate[0] == u'~';
    return SetBitRate(*this, ParseNumber(average ? bitRate.substr(1) : bitRate), bitRate);
}

bool TID3v2Frames::SetSEBR(double bitRate) { return SetBitRate(*this, bitRate, FormatNumber(bitRate)); }

int32_t TID3v2Frames::GetSEFC() const {
    const TID3v2Frame* frame = Frame(FrameExists(kFrameCountID));
    // Returns -1 without a frame or with empty data; otherwise the first byte selects the digit
    // format.
    if (frame == nullptr || frame->Data().empty()) return -1;
    const std::vector<uint8_t>& data = frame->Data();
    std::u16string digits;
    if (data[0] == 0) {
        for (size_t i = 1; i < data.size() && data[i] != 0; ++i) digits.push_back(data[i]);
    } else if (data[0] == 1) {
        for (size_t i = 1; i + 1 < data.size(); i += 2) {
            const char16_t unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
            if (unit == 0) break;
            digits.push_back(unit);
        }
    } else {
        return -1;
    }
    const int64_t count = ParseDecimal(digits);
    // A negative result from ParseDecimal is reported as 0.
    return count < 0 ? 0 : static_cast<int32_t>(count);
}

bool TID3v2Frames::SetSEFC(int64_t frameCount) {
    // Writes format byte 0 and the decimal digits with no terminator. 1234 becomes 0, '1', '2',
    // '3', '4', which GetSEFC reads up to the end.
    std::vector<uint8_t> data{0};
    PutChars(data, std::to_string(frameCount));
    const int index = FrameExists(kFrameCountID);
    return ReplaceData(*this, index >= 0 ? index : AddFrame(kFrameCountID), std::move(data));
}

TID3v2SampleCache TID3v2Frames::GetSampleCache(int frameIndex, bool forceDecompression, uint8_t& version,
                                               uint32_t& channels) const {
    version = 1;
    channels = 2;
    const TID3v2Frame* frame = Frame(frameIndex);
    if (frame == nullptr) return {};
    // A working copy: reading must not change the frame, and the frame
    // layer's inflate keeps its bounds.
    TID3v2Frame copy(nullptr);
    // The copy absorbs the unsynchronisation removal and the inflation, so the stored frame stays
    // as it is.
    copy.Assign(*frame);
    copy.RemoveUnsynchronisation();
    if (copy.Compressed || forceDecompression) copy.DeCompress();
    if (copy.Compressed) return {};  // could not be inflated: no cache to give

    const std::vector<uint8_t>& data = copy.Data();
    TByteReader reader(data);
    // Without the marker, the whole data is the cache and version stays 1.
    if (!reader.Matches(reinterpret_cast<const char*>(kSampleCacheMarker), sizeof kSampleCacheMarker)) return data;
    try {
        reader.Skip(sizeof kSampleCacheMarker);
        version = reader.U8();
        // Only version 2 carries a header length. For other versions the cache starts right after
        // the version byte.
        if (version == kSampleCacheVersion) {
            const uint32_t headerLength = reader.U32LE();
            // The header length counts the 4-byte channel field. A length of 4 reads the channels
            // and skips nothing; a length of 10 reads the channels and skips 6 more bytes.
            if (headerLength >= 4) {
                channels = reader.U32LE();
                reader.Skip(headerLength - 4);
            } else {
                reader.Skip(headerLength);
            }
        }
        return reader.Bytes(reader.Left());
    } catch (const ETruncated&) {
        return {};  // the header claims more than the frame holds
    }
}

bool TID3v2Frames::SetSampleCache(int frameIndex, const TID3v2SampleCache& cache, uint32_t channels) {
    // Writes the marker, version 2, header length 4 and the channel count, then the cache.
    std::vector<uint8_t> data(std::begin(kSampleCacheMarker), std::end(kSampleCacheMarker));
    data.push_back(kSampleCacheVersion);
    PutU32LE(data, 4);
    PutU32LE(data, channels);
    data.insert(data.end(), cache.begin(), cache.end());
    // Compress runs only after ReplaceData succeeds, so a missing frame is never touched.
    // Compress's result decides the return value.
    return ReplaceData(*this, frameIndex, std::move(data)) && Frame(frameIndex)->Compress();
}

}  // namespace velmora
