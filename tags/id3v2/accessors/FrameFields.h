// Frame data described as a list of fields and read or written by one loop,
// so each accessor only declares its layout and names the values.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tags/core/Text.h"
#include "tags/id3v2/TextEncoding.h"

namespace velmora {

enum class TFieldKind : uint8_t {
    Encoding,  // the encoding byte of the text fields after it
    Text,      // one text field in that encoding
    TextList,  // text fields to the end of the data
    UserURL,   // WXXX URL: Latin-1 (UTF-8 under encoding 3); unterminated when written beside UTF-16
    Latin1,    // ISO-8859-1, zero-terminated
    Ansi,      // system ANSI code page, zero-terminated
    Language,  // 3 characters
    Date,      // 8 characters, YYYYMMDD
    Byte,      // a number in one byte
    U16BE,     // a number in two bytes, big-endian
    Rest,      // the bytes to the end
};

using TFrameLayout = std::span<const TFieldKind>;

struct TFrameFields {
    uint8_t Encoding = id3v2enc::kLatin1;  // as read
    TStringList Texts;                     // every text-like field in layout order; TextList adds all its values
    std::vector<uint32_t> Numbers;         // Byte and U16BE fields in layout order
    // The trailing bytes: read, a view into the frame's data (valid while the
    // data is unchanged); written, a view of the caller's bytes.
    std::span<const uint8_t> Rest;
};

// Reads the fields in layout order. False when the data ends inside a fixed
// field (the fields before it are kept); text fields end at the data's end.
bool ReadFrameFields(const std::vector<uint8_t>& data, TFrameLayout layout, TFrameFields& fields,
                     bool nativeText = false);

// Writes the fields in layout order, text in `encoding`. Missing values are
// written empty (or 0).
std::vector<uint8_t> WriteFrameFields(TFrameLayout layout, const TFrameFields& fields, TID3v2TextEncoding encoding);

}  // namespace velmora
