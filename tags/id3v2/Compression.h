// zlib compression of frame data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora {

// No frame inflates beyond this, whatever its header claims: a few kilobytes
// of zlib data can otherwise ask for gigabytes.
constexpr size_t kMaxInflatedFrameSize = size_t(64) << 20;

enum class TInflateResult {
    Ok,
    Corrupt,   // not a complete zlib stream
    TooLarge,  // the output would exceed the limit
};

// Inflates a zlib stream, producing at most limit bytes. The output grows with
// what zlib actually produces, never sized by a claimed length up front.
TInflateResult ZlibInflate(const uint8_t* data, size_t size, size_t limit, std::vector<uint8_t>& out);

// Deflates at the best compression level; false when zlib fails.
bool ZlibDeflate(const uint8_t* data, size_t size, std::vector<uint8_t>& out);

}  // namespace velmora
