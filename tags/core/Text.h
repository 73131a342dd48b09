// Text conversions at the format boundaries. Text is UTF-16 in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

using TStringList = std::vector<std::u16string>;

std::u16string Utf8ToUtf16(const std::string& utf8);
std::u16string Utf8ToUtf16(const uint8_t* data, size_t size);
std::string Utf16ToUtf8(const std::u16string& text);

// ISO-8859-1: each byte is the character with the same code, and back (low 8 bits).
std::u16string Latin1ToUtf16(const uint8_t* data, size_t size);
std::string Utf16ToLatin1(const std::u16string& text);

// The "system ANSI code page": a process-wide setting, CP1252 by default.
// Conversion goes through the system's converters (tags/core/platform/);
// characters the code page lacks become '?'. A name the system does not know
// selects CP1252.
void SetAnsiCodePage(const std::string& iconvName);
std::string AnsiCodePage();
std::u16string AnsiToUtf16(const uint8_t* data, size_t size);
std::u16string AnsiToUtf16(const std::string& bytes);
std::string Utf16ToAnsi(const std::u16string& text);
// True when the text survives a trip through the ANSI code page unchanged.
bool IsAnsiRepresentable(const std::u16string& text);

// Plain ASCII for literals and identifiers.
std::u16string Ascii(const std::string& text);

// Case folding over the letters a to z only; every other code unit is compared as is.
char16_t AsciiUpper(char16_t c);
std::u16string AsciiUpperCase(const std::u16string& text);
bool SameText(const std::u16string& a, const std::u16string& b);

// Whole non-negative decimal number, or -1 when the text is not one.
int64_t ParseDecimal(const std::u16string& text);

// Removes leading and trailing characters of code 32 or lower.
std::u16string TrimControl(const std::u16string& text);

// Splits at CR LF, CR or LF, as a list of lines; a trailing line break adds no empty line.
TStringList SplitLines(const std::u16string& text);

}  // namespace velmora
