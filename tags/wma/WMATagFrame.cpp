/*
 * Decodes and replaces a frame's typed value, which is kept as raw little-endian bytes in Stream,
 * with Format naming the type. Each getter reads those bytes according to Format. Each setter
 * replaces the bytes and then sets Format, so the two always change together. Index and Delete
 * reach the frame through its parent tag's Frames vector. Assign copies every field except Parent,
 * so a copied frame stays with the tag that owns it.
 */
#include <algorithm>

#include "tags/core/ByteReader.h"
#include "tags/wma/AsfGuid.h"
#include "tags/wma/WMATag.h"

namespace velmora {

namespace {

// List values separate names and values with this unit: the bytes 0D 0A, read little-endian, give
// 0x0A0D.
constexpr char16_t kLineEnd = 0x0A0D;  // the bytes CR LF read as one UTF-16 unit

}  // namespace

// Finds the frame by pointer identity in the parent's list, one entry at a time; the result is -1
// when there is no parent or the frame is not in the list.
int TWMATagFrame::Index() const {
    if (Parent == nullptr) return -1;
    for (size_t i = 0; i < Parent->Frames.size(); ++i)
        if (Parent->Frames[i].get() == this) return static_cast<int>(i);
    return -1;
}

std::u16string TWMATagFrame::GetText() const {
    if (Format == WMT_TYPE_STRING) {
        // Every NUL unit is dropped, not only the terminating one.
        std::u16string text(Stream.size() / 2, u'\0');
        size_t kept = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            // Each unit is written at position kept, which advances only on a nonzero unit, so
            // NULs are squeezed out in place: bytes 41 00 00 00 42 00 give "AB".
            const char16_t unit = static_cast<char16_t>(Stream[2 * i] | Stream[2 * i + 1] << 8);
            text[kept] = unit;
            kept += unit != 0;
        }
        text.resize(kept);
        return text;
    }
    // A GUID of any size other than 16 falls through to GetInteger, which yields 0 for non-integer
    // formats, so such values (and binary ones) read as "0".
    if (Format == WMT_TYPE_GUID && Stream.size() == 16) return AsfGuidText(Stream.data());
    return Ascii(std::to_string(GetInteger()));
}

void TWMATagFrame::SetText(const std::u16string& text) {
    Stream = Utf16LEBytes(text, true);
    Format = WMT_TYPE_STRING;
}

uint64_t TWMATagFrame::GetInteger() const {
    size_t width = 0;
    switch (Format) {
    case WMT_TYPE_DWORD:
    case WMT_TYPE_BOOL: width = 4; break;
    case WMT_TYPE_QWORD: width = 8; break;
    case WMT_TYPE_WORD: width = 2; break;
    default: return 0;
    }
    uint64_t value = 0;
    // Reads at most width bytes, starting from the highest one, so a shorter Stream gives a
    // smaller number: a WORD with bytes 34 12 reads 0x1234, and a one-byte stream reads just that
    // byte.
    for (size_t i = std::min(width, Stream.size()); i-- > 0;) value = (value << 8) | Stream[i];
    return value;
}

bool TWMATagFrame::SetInteger(uint64_t value, TWMTAttrDataType format) {
    // The value is cleared first, so an unsupported format returns false with an empty value and
    // Format left unchanged.
    Stream.clear();
    size_t width = 0;
    switch (format) {
    case WMT_TYPE_DWORD:
    case WMT_TYPE_BOOL: width = 4; break;
    case WMT_TYPE_QWORD: width = 8; break;
    case WMT_TYPE_WORD: width = 2; break;
    default: return false;
    }
    Stream.resize(width);
    // Bytes above width are dropped: 0x12345 as a WORD stores 45 23, which reads back as 0x2345.
    for (size_t i = 0; i < width; ++i) Stream[i] = static_cast<uint8_t>(value >> (8 * i));
    Format = format;
    return true;
}

// Splits the text at each line end and drops NULs; anything after the last line end is discarded.
// Parts are then paired as name and value. A pair is kept only if both halves are non-empty after
// TrimControl, yet the untrimmed halves are the ones joined. An unpaired last part is dropped, and
// the result is always true.
bool TWMATagFrame::GetList(TStringList& list) const {
    list.clear();
    const std::u16string text = Utf16LEText(Stream.data(), Stream.size());
    std::vector<std::u16string> parts;
    std::u16string current;
    for (char16_t unit : text) {
        if (unit == kLineEnd) {
            parts.push_back(current);
            current.clear();
        } else if (unit != 0) {
            current += unit;
        }
    }
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        const std::u16string name = TrimControl(parts[i]);
        const std::u16string value = TrimControl(parts[i + 1]);
        if (!name.empty() && !value.empty()) list.push_back(parts[i] + u"=" + parts[i + 1]);
    }
    return true;
}

// Each entry is split at its first '='; an entry without one writes its whole text as the name and
// an empty value.
void TWMATagFrame::SetList(const TStringList& list) {
    std::u16string text;
    for (const std::u16string& entry : list) {
        const size_t equals = entry.find(u'=');
        text += entry.substr(0, equals);
        text += kLineEnd;
        text += equals == std::u16string::npos ? std::u16string() : entry.substr(equals + 1);
        text += kLineEnd;
    }
    Stream = Utf16LEBytes(text, false);
    Format = WMT_TYPE_STRING;
}

bool TWMATagFrame::GetAsGUID(uint8_t value[16]) const {
    if (Format != WMT_TYPE_GUID || Stream.size() != 16) return false;
    std::copy(Stream.begin(), Stream.end(), value);
    return true;
}

void TWMATagFrame::SetAsGUID(const uint8_t value[16]) {
    Stream.assign(value, value + 16);
    Format = WMT_TYPE_GUID;
}

// An exact, case-sensitive match.
bool TWMATagFrame::IsCoverArt() const { return Name == u"WM/Picture"; }

void TWMATagFrame::Clear() {
    Stream.clear();
    Format = WMT_TYPE_UNKNOWN;
}

bool TWMATagFrame::Delete() {
    return Parent != nullptr && Parent->DeleteFrame(Index());
}

// Parent is left as it is.
void TWMATagFrame::Assign(const TWMATagFrame& source) {
    Name = source.Name;
    Format = source.Format;
    Stream = source.Stream;
    Place = source.Place;
    FileOrder = source.FileOrder;
    MirrorOrder = source.MirrorOrder;
    MirrorName = source.MirrorName;
    MirrorBytes = source.MirrorBytes;
    LoadedValue = source.LoadedValue;
    FileBytes = source.FileBytes;
    HeaderProperty = source.HeaderProperty;
}

}  // namespace velmora
