// Conversions through a named code page ("CP1252", "ISO-8859-1" ...), one
// implementation per platform.
#pragma once

#include <cstdint>
#include <string>

namespace velmora::native {

bool CodePageExists(const std::string& name);
// Bytes that the code page cannot decode become U+FFFD.
std::u16string DecodeCodePage(const std::string& name, const uint8_t* data, size_t size);
// Characters that the code page lacks become '?'.
std::string EncodeCodePage(const std::string& name, const std::u16string& text);

}  // namespace velmora::native
