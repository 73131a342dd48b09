// The C arguments as the library takes them: texts, file names, tag types.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tags/core/TagTypes.h"

namespace kestrine {

// A NUL-terminated text; nullopt for a null pointer.
std::optional<std::u16string> TextArg(const char16_t* text);
// A text where null counts as empty.
std::u16string OptionalText(const char16_t* text);
// A file name as the library's file layer takes it (UTF-8); nullopt for null or empty.
std::optional<std::string> FileNameArg(const char16_t* fileName);

// Bytes of a text with its terminator, as records state them.
uint32_t TextSize(const std::u16string& text);

bool IsTagType(int32_t value);
// Tag types a load can be limited to: none and automatic (all), or one format.
bool IsLoadTagType(int32_t value);

// A buffer for the caller, released with Velmora_FreeSaveHandle; null when
// out of memory. A size of 0 still gives a valid buffer.
void* HandOutBuffer(const void* data, size_t size);
bool ReleaseBuffer(void* buffer);

}  // namespace kestrine
