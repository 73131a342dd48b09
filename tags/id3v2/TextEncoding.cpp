/*
 * Converts between ID3v2 frame text fields and UTF-16 strings in both directions. ReadEncodingByte
 * takes the leading encoding byte, and a TID3v2TextReader built on the same reader then reads
 * fields one after another. Each field goes to the single-byte path or the UTF-16 path by
 * encoding, and the reader records whether it ended at a terminator. With encoding 1 the byte
 * order found in one field carries to the next through FBigEndian. PutTextField writes fields from
 * the setter-facing TID3v2TextEncoding, and ANSI decoding takes a printable-ASCII shortcut whose
 * check is cached per code page.
 */
#include "tags/id3v2/TextEncoding.h"

#include <algorithm>
#include <mutex>

#include "tags/core/Text.h"
#include "tags/core/platform/CodePage.h"

namespace velmora {

// A value outside the three enumerators falls through the switch and is written as UTF-16.
uint8_t EncodingByteOf(TID3v2TextEncoding encoding) {
    switch (encoding) {
    case teUnicode: return id3v2enc::kUtf16;
    case teUTF8: return id3v2enc::kUtf8;
    case teANSI: return id3v2enc::kLatin1;
    }
    return id3v2enc::kUtf16;
}

uint8_t ReadEncodingByte(TByteReader& reader) {
    if (reader.AtEnd()) return id3v2enc::kLatin1;
    // The byte is read from a copy, so an invalid encoding byte stays unread in the real reader.
    TByteReader peek = reader;
    uint8_t encoding = peek.U8();
    if (encoding > id3v2enc::kUtf8) return id3v2enc::kLatin1;
    reader.Skip(1);
    return encoding;
}

TID3v2TextReader::TID3v2TextReader(TByteReader& reader, uint8_t encoding, bool nativeText)
    : FReader(reader), FEncoding(encoding > id3v2enc::kUtf8 ? id3v2enc::kLatin1 : encoding), FNativeText(nativeText) {}

std::u16string TID3v2TextReader::ReadField() {
    if (FEncoding == id3v2enc::kUtf16 || FEncoding == id3v2enc::kUtf16BE) return ReadUtf16Field();
    return ReadSingleByteField();
}

namespace {

bool IsPrintableAscii(uint8_t b) { return b >= 0x20 && b < 0x7F; }

// Whether the ANSI code page reads printable ASCII as itself; asked of the
// converter once per code page the process uses.
bool AnsiReadsPrintableAscii() {
    static std::mutex lock;
    static std::string checked;
    static bool reads = false;
    const std::string codePage = AnsiCodePage();
    std::lock_guard<std::mutex> guard(lock);
    if (codePage != checked) {
        // The probe holds the 95 printable bytes 0x20 to 0x7E; a single decode decides for all of
        // them.
        std::vector<uint8_t> ascii;
        for (uint8_t b = 0; b < 0x80; ++b)
            if (IsPrintableAscii(b)) ascii.push_back(b);
        reads = native::DecodeCodePage(codePage, ascii.data(), ascii.size()) ==
                std::u16string(ascii.begin(), ascii.end());
        checked = codePage;
    }
    return reads;
}

}  // namespace

std::u16string AnsiFieldToUtf16(const uint8_t* bytes, size_t length) {
    // The cheap all_of test runs first, so the code-page probe only runs for fields that are
    // wholly printable ASCII.
    if (std::all_of(bytes, bytes + length, IsPrintableAscii) && AnsiReadsPrintableAscii())
        return std::u16string(bytes, bytes + length);
    return AnsiToUtf16(bytes, length);
}

std::u16string TID3v2TextReader::ReadSingleByteField() {
    size_t start = FReader.Position();
    size_t length = 0;
    FTerminated = false;
    // U8 consumes the terminator, but length leaves it out. FReader ends just past the terminator,
    // ready for the next field.
    while (!FReader.AtEnd()) {
        if (FReader.U8() == 0) {
            FTerminated = true;
            break;
        }
        ++length;
    }
    // A copy seeks back to the field's start to take its bytes, so FReader keeps its place after
    // the terminator.
    TByteReader field = FReader;
    field.Seek(start);
    const uint8_t* bytes = field.Take(length);
    // With nativeText set, bytes labelled UTF-8 are decoded as ANSI instead.
    if (FEncoding == id3v2enc::kUtf8) return FNativeText ? AnsiFieldToUtf16(bytes, length) : Utf8ToUtf16(bytes, length);
    return Latin1ToUtf16(bytes, length);
}

std::u16string TID3v2TextReader::ReadUtf16Field() {
    // Encoding 2 is always big-endian and ignores marks. With encoding 1, a mark updates
    // FBigEndian for this field and for later fields that have no mark.
    bool bigEndian = FEncoding == id3v2enc::kUtf16BE;
    if (FEncoding == id3v2enc::kUtf16) {
        if (FReader.Matches("\xFF\xFE", 2)) {
            FBigEndian = false;
            FReader.Skip(2);
        } else if (FReader.Matches("\xFE\xFF", 2)) {
            FBigEndian = true;
            FReader.Skip(2);
        }
        bigEndian = FBigEndian;
    }
    std::u16string text;
    FTerminated = false;
    while (FReader.Has(2)) {
        char16_t unit = bigEndian ? FReader.U16BE() : FReader.U16LE();
        if (unit == 0) {
            FTerminated = true;
            return text;
        }
        text.push_back(unit);
    }
    // The odd byte is consumed so AtEnd is true afterwards; for example, 5 bytes with no
    // terminator give two code units, and the fifth byte is skipped.
    if (!FReader.AtEnd()) FReader.Skip(FReader.Left());  // half a code unit cannot be text
    return text;
}

// teUnicode is always written little-endian, and its terminator takes two zero bytes; the other
// two encodings end with one.
void PutTextField(std::vector<uint8_t>& out, const std::u16string& text, TID3v2TextEncoding encoding, bool withBOM) {
    switch (encoding) {
    case teUnicode:
        if (withBOM) {
            out.push_back(0xFF);
            out.push_back(0xFE);
        }
        for (char16_t unit : text) PutU16LE(out, unit);
        PutU16LE(out, 0);
        return;
    case teUTF8:
        PutChars(out, Utf16ToUtf8(text));
        out.push_back(0);
        return;
    case teANSI:
        PutChars(out, Utf16ToAnsi(text));
        out.push_back(0);
        return;
    }
}

}  // namespace velmora
