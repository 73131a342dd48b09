#include "platform/Bitmap.h"

namespace kestrine {

// There is no bitmap handle on this system to give out.
void* DecodeToBitmapHandle(const std::vector<uint8_t>&) { return nullptr; }

}  // namespace kestrine
