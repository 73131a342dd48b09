// Base64 of RFC 4648 (standard alphabet, "=" padding, no line breaks), as
// picture and binary items of Vorbis comments and other formats carry it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

std::string Base64Encode(const uint8_t* data, size_t size);
inline std::string Base64Encode(const std::vector<uint8_t>& data) { return Base64Encode(data.data(), data.size()); }

// Skips every character outside the alphabet; the first "=" ends the data.
// The result is never larger than three quarters of the text.
std::vector<uint8_t> Base64Decode(std::string_view text);
inline std::vector<uint8_t> Base64Decode(const std::vector<uint8_t>& text) {
    return Base64Decode(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
}

}  // namespace velmora
