/*
 * Reads and writes the value bytes of one APEv2 item. Text is decoded as UTF-8 with an ANSI
 * fallback and encoded as UTF-8, with ANSI used when the UTF-8 bytes come out empty. Several
 * values are split on zero bytes, lists on CR LF line pairs, and cover values into a description
 * and a picture. Every setter goes through SetValue, which replaces the stream bytes and rewinds
 * them. SetLoadedKey records the key, name, flags and format as read, and KeyBytes and
 * FlagsToWrite return those recorded values until Name or Format changes.
 */
#include "tags/ape/APEv2Frame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "tags/ape/APEv2Names.h"
#include "tags/ape/APEv2Tag.h"

namespace velmora {

namespace {

// The flag written for a binary item that was not read from a file, or whose format changed since
// it was read.
constexpr uint32_t kTypeBinary = 0x2;

// Drops every trailing code unit at or below space, so tabs, CR, LF and zero characters go as well
// as blanks.
std::u16string TrimRight(std::u16string text) {
    while (!text.empty() && text.back() <= u' ') text.pop_back();
    return text;
}

std::string EncodeText(const std::u16string& text) {
    std::string bytes = Utf16ToUtf8(text);
    return bytes.empty() ? Utf16ToAnsi(text) : bytes;
}

// Points into value's storage, so it stays valid only while the value is not replaced.
const uint8_t* FindZero(const std::vector<uint8_t>& value) {
    auto zero = std::find(value.begin(), value.end(), 0);
    return zero == value.end() ? nullptr : value.data() + (zero - value.begin());
}

}  // namespace

std::u16string APEv2DecodeText(const uint8_t* data, size_t size) {
    std::u16string text = Utf8ToUtf16(data, size);
    // Well-formed UTF-8 comes back unchanged when encoded again.
    const bool wellFormed = Utf16ToUtf8(text) == std::string(reinterpret_cast<const char*>(data), size);
    // Bytes that do not round-trip, and bytes that decode to an empty text, are read as ANSI
    // instead.
    if (wellFormed && !text.empty()) return text;
    return AnsiToUtf16(data, size);
}

std::u16string APEv2ReadableSize(uint64_t size) {
    if (size < 1024) return Ascii(std::to_string(size) + " Byte");
    static const char* const kUnits[] = {" KB", " MB", " GB", " TB", " PB", " EB", " ZB", " YB"};
    double value = static_cast<double>(size);
    int unit = -1;
    // The loop stops after eight divisions so that unit always indexes kUnits; 1536 ends as value
    // 1.5 with unit 0, "KB".
    while (unit + 1 < 8 && value >= 1024) {
        value /= 1024;
        ++unit;
    }
    // Four significant digits, shown with two decimals.
    const double scale = std::pow(10.0, 3 - std::floor(std::log10(value)));
    value = std::round(value * scale) / scale;
    char text[64];
    std::snprintf(text, sizeof text, "%.2f%s", value, kUnits[unit]);
    return Ascii(text);
}

TAPEv2PictureFormat APEv2PictureSignature(const uint8_t* data, size_t size) {
    auto starts = [&](const char* signature, size_t count) {
        return size >= count && std::memcmp(data, signature, count) == 0;
    };
    // Signatures are matched as prefixes only; the size test keeps memcmp inside the data.
    if (starts("\xFF\xD8", 2)) return pfJPEG;
    if (starts("\x89PNG", 4)) return pfPNG;
    if (starts("GIF8", 4)) return pfGIF;
    if (starts("BM", 2)) return pfBMP;
    return pfUnknown;
}

int TAPEv2Frame::Index() const {
    // -1 for an item with no parent or one not found among the parent's frames.
    if (Parent == nullptr) return -1;
    for (int i = 0; i < Parent->Count(); ++i)
        if (Parent->Frames[static_cast<size_t>(i)].get() == this) return i;
    return -1;
}

std::u16string TAPEv2Frame::GetText() {
    AlreadyParsed = true;
    // Binary values are never decoded; only their size is shown.
    if (Format == ffBinary) return u"BINARY " + APEv2ReadableSize(Value().size());
    if (Value().empty()) return {};
    return TrimRight(APEv2DecodeText(Value().data(), Value().size()));
}

std::u16string TAPEv2Frame::GetTextANSI() {
    AlreadyParsed = true;
    if (Format == ffBinary) return u"BINARY " + APEv2ReadableSize(Value().size());
    return TrimRight(AnsiToUtf16(Value().data(), Value().size()));
}

bool TAPEv2Frame::SetText(const std::u16string& text) {
    std::string bytes = EncodeText(text);
    SetValue(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    Format = ffText;
    return true;
}

bool TAPEv2Frame::SetList(const TStringList& list) {
    std::u16string text;
    for (const std::u16string& entry : list) {
        // Only the first '=' splits; "a=b" becomes the lines "a" and "b", and an entry without '='
        // gets an empty value line.
        size_t equals = entry.find(u'=');
        text += entry.substr(0, equals) + u"\r\n";
        text += (equals == std::u16string::npos ? std::u16string() : entry.substr(equals + 1)) + u"\r\n";
    }
    return SetText(text);
}

bool TAPEv2Frame::GetList(TStringList& list) {
    if (Format != ffText) return false;
    list.clear();
    AlreadyParsed = true;
    // Lines ended by CR LF, decoded one by one.
    std::vector<std::u16string> lines;
    const std::vector<uint8_t>& value = Value();
    size_t start = 0;
    // A line counts only when CR LF ends it, so bytes after the last CR LF are dropped.
    for (size_t i = 0; i + 1 < value.size(); ++i) {
        if (value[i] != '\r' || value[i + 1] != '\n') continue;
        lines.push_back(TrimRight(APEv2DecodeText(value.data() + start, i - start)));
        start = i + 2;
        ++i;
    }
    // Lines pair up as name and value; an odd last line is ignored, so "a\r\nb\r\nc\r\n" yields
    // only "a=b".
    for (size_t i = 0; i + 1 < lines.size(); i += 2) list.push_back(lines[i] + u"=" + lines[i + 1]);
    return !list.empty();
}

TStringList TAPEv2Frame::GetValues() {
    AlreadyParsed = true;
    TStringList values;
    const std::vector<uint8_t>& value = Value();
    size_t start = 0;
    // i runs up to size inclusive so that a last value with no zero after it is still read;
    // "A\0\0B" yields "A" and "B".
    for (size_t i = 0; i <= value.size(); ++i) {
        if (i < value.size() && value[i] != 0) continue;
        std::u16string text = TrimRight(APEv2DecodeText(value.data() + start, i - start));
        if (!text.empty()) values.push_back(std::move(text));
        start = i + 1;
    }
    return values;
}

void TAPEv2Frame::SetValues(const TStringList& values) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < values.size(); ++i) {
        // Zero bytes go only between values, with none at the end, matching how GetValues splits
        // them.
        if (i > 0) bytes.push_back(0);
        std::string text = EncodeText(values[i]);
        bytes.insert(bytes.end(), text.begin(), text.end());
    }
    SetValue(std::move(bytes));
    Format = ffText;
}

bool TAPEv2Frame::GetCoverArt(TAPEv2CoverArt& cover) const {
    cover = TAPEv2CoverArt();
    const std::vector<uint8_t>& value = Value();
    const uint8_t* zero = FindZero(value);
    if (Format != ffBinary || zero == nullptr) return false;
    const uint8_t* picture = zero + 1;
    // The picture is everything after the first zero byte and can be empty when that zero is the
    // last byte.
    const size_t size = static_cast<size_t>(value.data() + value.size() - picture);
    cover.Format = APEv2PictureSignature(picture, size);
    // Only a known signature right behind the description makes a picture,
    // except under the keys that name a cover whatever its image format.
    if (cover.Format == pfUnknown && apev2names::PictureTypeOfKey(Name) < 0) return false;
    cover.Description = APEv2DecodeText(value.data(), static_cast<size_t>(zero - value.data()));
    cover.Data = picture;
    cover.Size = size;
    return true;
}

bool TAPEv2Frame::IsCoverArt() const {
    TAPEv2CoverArt cover;
    return GetCoverArt(cover);
}

std::u16string APEv2CoverDescription(const std::u16string& description) {
    return description.substr(0, description.find(u'\0'));
}

void TAPEv2Frame::SetCoverArt(TStream& picture, const std::u16string& description) {
    // The description is cut at its first zero character so that the zero written next is the only
    // separator ahead of the picture.
    std::string text = EncodeText(APEv2CoverDescription(description));
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    picture.SetPosition(0);
    // The whole picture stream is read from its start, and then the stream is rewound for its
    // owner.
    std::vector<uint8_t> data = picture.ReadBytes(picture.GetSize());
    picture.SetPosition(0);
    bytes.insert(bytes.end(), data.begin(), data.end());
    SetValue(std::move(bytes));
    Format = ffBinary;
}

void TAPEv2Frame::Clear() {
    Format = ffUnknown;
    Stream.Clear();
}

bool TAPEv2Frame::Assign(const TAPEv2Frame* source) {
    if (source == nullptr) return false;
    if (source == this) return true;
    // Copies the value and the loaded key state, but not Name, Parent or AlreadyParsed.
    Format = source->Format;
    SetValue(source->Value());
    FLoadedKeyBytes = source->FLoadedKeyBytes;
    FLoadedName = source->FLoadedName;
    FLoadedFlags = source->FLoadedFlags;
    FLoadedFormat = source->FLoadedFormat;
    FFromFile = source->FFromFile;
    return true;
}

void TAPEv2Frame::SetValue(std::vector<uint8_t> bytes) {
    Stream.Bytes() = std::move(bytes);
    // Rewinding lets later reads of Stream start at the beginning of the new value.
    Stream.SetPosition(0);
}

void TAPEv2Frame::SetLoadedKey(std::string keyBytes, uint32_t flags) {
    FLoadedKeyBytes = std::move(keyBytes);
    FLoadedName = Name;
    FLoadedFlags = flags;
    FLoadedFormat = Format;
    FFromFile = true;
}

std::string TAPEv2Frame::KeyBytes(bool upperCase) const {
    // The bytes as loaded are returned even when upperCase is asked for, as long as Name is still
    // the name it had when loaded.
    if (FFromFile && Name == FLoadedName) return FLoadedKeyBytes;
    std::string bytes = EncodeText(upperCase ? AsciiUpperCase(Name) : Name);
    // A key ends at its zero byte, so it cannot hold one.
    bytes.erase(std::remove(bytes.begin(), bytes.end(), '\0'), bytes.end());
    return bytes;
}

uint32_t TAPEv2Frame::FlagsToWrite() const {
    // Once the format has changed, the loaded flags no longer apply, and the type flag is derived
    // from the format alone.
    if (FFromFile && Format == FLoadedFormat) return FLoadedFlags;
    return Format == ffBinary ? kTypeBinary : 0;
}

}  // namespace velmora
