// Text fields inside ID3v2 frame data and the encoding byte in front of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tags/core/ByteReader.h"

namespace velmora {

// What a setter writes; the numbering crosses to callers.
enum TID3v2TextEncoding : int32_t {
    teUnicode = 0,  // encoding byte 1: FF FE, UTF-16LE, two zero bytes
    teUTF8 = 1,     // encoding byte 3: UTF-8, one zero byte
    teANSI = 2,     // encoding byte 0: system ANSI code page, one zero byte
};

// The encoding bytes as found in frame data.
namespace id3v2enc {
constexpr uint8_t kLatin1 = 0;
constexpr uint8_t kUtf16 = 1;    // with a byte order mark
constexpr uint8_t kUtf16BE = 2;  // without mark
constexpr uint8_t kUtf8 = 3;
}  // namespace id3v2enc

uint8_t EncodingByteOf(TID3v2TextEncoding encoding);

// Reads the encoding byte that starts text-bearing data. A byte above 3 is no
// encoding: it is left as the first data byte and the text reads as ISO-8859-1.
// Empty data reads as ISO-8859-1.
uint8_t ReadEncodingByte(TByteReader& reader);

// Reads consecutive text fields of one frame. With encoding 1 a field may
// start with a byte order mark; a field without one keeps the order of the
// field before it (little-endian at first).
class TID3v2TextReader {
public:
    // nativeText: UTF-8 fields are decoded with the system ANSI code page instead.
    TID3v2TextReader(TByteReader& reader, uint8_t encoding, bool nativeText = false);

    // One field, up to its terminator (skipped) or the end of the data. A lone
    // byte left at the end of UTF-16 data is dropped.
    std::u16string ReadField();
    // Whether the last field ended with its terminator rather than the data's end.
    bool Terminated() const { return FTerminated; }
    bool AtEnd() const { return FReader.AtEnd(); }

private:
    std::u16string ReadSingleByteField();
    std::u16string ReadUtf16Field();

    TByteReader& FReader;
    uint8_t FEncoding;
    bool FNativeText;
    bool FBigEndian = false;
    bool FTerminated = false;
};

// Bytes in the system ANSI code page as text. Printable ASCII (MIME types,
// say) needs no converter where the code page reads it as itself, as nearly
// all do (not EBCDIC, nor Shift JIS with its yen sign for the backslash).
std::u16string AnsiFieldToUtf16(const uint8_t* bytes, size_t length);

// Appends one text field with its terminator. withBOM: whether a teUnicode
// field starts with FF FE (a frame's later values may leave it out).
void PutTextField(std::vector<uint8_t>& out, const std::u16string& text, TID3v2TextEncoding encoding,
                  bool withBOM = true);

}  // namespace velmora
