// A picture decoded into the platform's bitmap handle, where it has one.
#pragma once

#include <cstdint>
#include <vector>

namespace kestrine {

// Windows: a new HBITMAP, or null when the bytes cannot be decoded. Null on
// systems without such handles.
void* DecodeToBitmapHandle(const std::vector<uint8_t>& picture);

}  // namespace kestrine
