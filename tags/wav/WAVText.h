// Text in RIFF WAVE chunks: INFO values, the fixed fields of bext and cart, the
// coding history and the tag text. Written in the system ANSI code page when
// the text survives the trip, else as UTF-8; read as UTF-8 when the bytes are
// valid UTF-8, else through the ANSI code page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

// The text's bytes, without a terminator.
std::vector<uint8_t> EncodeWAVText(const std::u16string& text);
// A fixed field of `size` bytes: the text's bytes, whole characters dropped
// from the end until they fit, zero-filled.
std::vector<uint8_t> EncodeWAVField(const std::u16string& text, size_t size);
// The bytes up to the first zero byte (or all of them).
std::u16string DecodeWAVText(const uint8_t* data, size_t size);

}  // namespace velmora
