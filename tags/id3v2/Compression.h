// zlib compression of frame data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora {

// No frame inflates beyond this, whatever its header claims: a few kilobytes
// of zlib data can otherwise ask for gigabytes.
constexpr size_t kMaxInflatedFrameSize = size_t(64) << 20;

// Nor do all the compressed frames of one tag together: they inflate to at
// most this many times the tag's own bytes (at least 1 MiB, never more than
// one frame's cap), so a tag of many small zlib bombs stays small too.
constexpr uint64_t kInflateRatio = 64;
constexpr uint64_t kMinInflateAllowance = uint64_t(1) << 20;
uint64_t InflateAllowanceFor(uint64_t tagBytes);

enum class TInflateResult {
    Ok,
    Corrupt,   // not a complete zlib stream
    TooLarge,  // the output would exceed the limit
};

// Inflates a zlib stream, producing at most limit bytes. The output grows with
// what zlib actually produces, never sized by a claimed length up front.
// `produced`, when given, gets how many bytes zlib produced, also on failure
// (the work done, which a caller may want to count against a budget).
TInflateResult ZlibInflate(const uint8_t* data, size_t size, size_t limit, std::vector<uint8_t>& out,
                           size_t* produced = nullptr);

// Deflates at the best compression level; false when zlib fails.
bool ZlibDeflate(const uint8_t* data, size_t size, std::vector<uint8_t>& out);

}  // namespace velmora
