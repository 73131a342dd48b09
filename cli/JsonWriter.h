// Writes one JSON value as UTF-8 text. Strings are escaped so that any text,
// even broken UTF-16 or UTF-8, becomes valid JSON.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::cli {

class TJsonWriter {
public:
    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    void Key(std::string_view key);

    void String(const std::u16string& text);
    void String(std::string_view utf8);
    void Integer(int64_t value);
    void Real(double value);  // a value that is not finite is written as null

    const std::string& Text() const { return FText; }

private:
    void BeforeValue();
    void Open(char bracket);
    void Close(char bracket);

    std::string FText;
    std::vector<bool> FHasMembers;  // one entry per open object or array
    bool FAfterKey = false;
};

// A JSON string literal, quotes included: control characters as \u00XX, and
// lone surrogates (or invalid UTF-8) replaced by U+FFFD.
std::string JsonQuote(const std::u16string& text);
std::string JsonQuote(std::string_view utf8);

}  // namespace velmora::cli
