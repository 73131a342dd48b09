#include "tags/wav/WAVText.h"

#include <algorithm>

#include "tags/core/Text.h"

namespace velmora {

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

bool IsValidUtf8(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    return Utf16ToUtf8(Utf8ToUtf16(bytes)) == bytes;
}

// Length of the text without its last character (a surrogate pair is one).
size_t WithoutLastCharacter(const std::u16string& text, size_t length) {
    if (length >= 2 && text[length - 1] >= 0xDC00 && text[length - 1] <= 0xDFFF && text[length - 2] >= 0xD800 &&
        text[length - 2] <= 0xDBFF)
        return length - 2;
    return length - 1;
}

}  // namespace

std::vector<uint8_t> EncodeWAVText(const std::u16string& text) {
    return Bytes(IsAnsiRepresentable(text) ? Utf16ToAnsi(text) : Utf16ToUtf8(text));
}

std::vector<uint8_t> EncodeWAVField(const std::u16string& text, size_t size) {
    size_t length = text.size();
    std::vector<uint8_t> bytes = EncodeWAVText(text);
    while (bytes.size() > size && length > 0) {
        length = WithoutLastCharacter(text, length);
        bytes = EncodeWAVText(text.substr(0, length));
    }
    // A zero byte inside ends the field's text when it is read.
    bytes.erase(std::find(bytes.begin(), bytes.end(), 0), bytes.end());
    bytes.resize(size, 0);
    return bytes;
}

std::u16string DecodeWAVText(const uint8_t* data, size_t size) {
    const size_t length = static_cast<size_t>(std::find(data, data + size, 0) - data);
    if (length == 0) return {};
    // Plain ASCII reads the same either way (most fields): no check needed.
    if (std::all_of(data, data + length, [](uint8_t b) { return b < 0x80; })) return std::u16string(data, data + length);
    if (IsValidUtf8(data, length)) return Utf8ToUtf16(data, length);
    return AnsiToUtf16(data, length);
}

}  // namespace velmora
