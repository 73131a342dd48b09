/*
 * Builds JSON text in a single string. BeforeValue runs ahead of every key, value and opening
 * bracket. It adds a comma when the innermost open container already has a member. It skips the
 * comma right after a key, where the colon already separates. The caller must keep the order:
 * matching Begin and End calls, and a Key before each object member.
 */
#include "cli/JsonWriter.h"

#include <charconv>
#include <cmath>

#include "tags/core/Text.h"

namespace velmora::cli {

std::string JsonQuote(const std::u16string& text) {
    // The UTF-8 conversion already turns lone surrogates into U+FFFD; what is
    // left is escaping the ASCII that JSON reserves.
    std::string utf8 = Utf16ToUtf8(text);
    std::string out;
    out.reserve(utf8.size() + 2);
    out.push_back('"');
    for (char c : utf8) {
        auto byte = static_cast<unsigned char>(c);
        // Bytes of 0x80 and above pass through unchanged as UTF-8, which JSON allows.
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (byte < 0x20) {
            static const char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0xF]);
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
    return out;
}

std::string JsonQuote(std::string_view utf8) {
    // The round trip through UTF-16 replaces every invalid byte by U+FFFD.
    return JsonQuote(Utf8ToUtf16(std::string(utf8)));
}

// With an empty stack, as for a single top-level value, no comma is added. BeginArray, Integer(1),
// Integer(2) gives "[1,2": the first value only sets the flag, and the second adds the comma.
void TJsonWriter::BeforeValue() {
    if (FAfterKey) {
        FAfterKey = false;
        return;
    }
    if (!FHasMembers.empty()) {
        if (FHasMembers.back()) FText.push_back(',');
        FHasMembers.back() = true;
    }
}

// The container counts as one member of its parent, then starts with no members of its own.
void TJsonWriter::Open(char bracket) {
    BeforeValue();
    FText.push_back(bracket);
    FHasMembers.push_back(false);
}

void TJsonWriter::Close(char bracket) {
    FHasMembers.pop_back();
    FText.push_back(bracket);
}

void TJsonWriter::BeginObject() { Open('{'); }
void TJsonWriter::EndObject() { Close('}'); }
void TJsonWriter::BeginArray() { Open('['); }
void TJsonWriter::EndArray() { Close(']'); }

// The key takes any comma; FAfterKey tells the value that follows to add none.
void TJsonWriter::Key(std::string_view key) {
    BeforeValue();
    FText += JsonQuote(key);
    FText.push_back(':');
    FAfterKey = true;
}

void TJsonWriter::String(const std::u16string& text) {
    BeforeValue();
    FText += JsonQuote(text);
}

void TJsonWriter::String(std::string_view utf8) {
    BeforeValue();
    FText += JsonQuote(utf8);
}

void TJsonWriter::Integer(int64_t value) {
    BeforeValue();
    FText += std::to_string(value);
}

void TJsonWriter::Real(double value) {
    BeforeValue();
    if (!std::isfinite(value)) {
        FText += "null";
        return;
    }
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    // Without a format, to_chars writes the shortest text that reads back as the same double, such
    // as "0.1".
    FText.append(buffer, error == std::errc() ? end : buffer);
}

}  // namespace velmora::cli
