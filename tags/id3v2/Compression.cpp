/*
 * Wraps zlib for frame data. ZlibInflate hands over the whole input at once and grows its output
 * in steps of at most 64 KiB, up to one byte past the limit, so it can tell an exact fit from an
 * overflow without allocating beyond the cap. ZlibDeflate compresses in one call into a buffer
 * sized by compressBound. InflateAllowanceFor turns a tag's size into the inflate budget that
 * callers spend across its frames.
 */
#include "tags/id3v2/Compression.h"

#include <algorithm>
#include <climits>
#include <zlib.h>

namespace velmora {

namespace {

constexpr size_t kInflateStep = 64 * 1024;

}  // namespace

uint64_t InflateAllowanceFor(uint64_t tagBytes) {
    // The tag size is compared with the cap divided by the ratio before multiplying, so the
    // product cannot overflow. 4096 bytes give 262144, which is clamped up to 1 MiB; 2 MiB gives
    // 128 MiB, which becomes 64 MiB.
    const uint64_t scaled = tagBytes > kMaxInflatedFrameSize / kInflateRatio ? kMaxInflatedFrameSize : tagBytes * kInflateRatio;
    return std::clamp<uint64_t>(scaled, kMinInflateAllowance, kMaxInflatedFrameSize);
}

TInflateResult ZlibInflate(const uint8_t* data, size_t size, size_t limit, std::vector<uint8_t>& out,
                           size_t* producedOut) {
    out.clear();
    if (producedOut != nullptr) *producedOut = 0;
    // zlib takes its input length as uInt, so larger input cannot be passed in one go; it is
    // reported as Corrupt.
    if (size > UINT_MAX) return TInflateResult::Corrupt;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return TInflateResult::Corrupt;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);

    // Room for one byte beyond the limit tells "exactly the limit" from "more".
    const size_t room = limit == SIZE_MAX ? limit : limit + 1;
    std::vector<uint8_t> buffer;
    TInflateResult result = TInflateResult::Corrupt;
    for (;;) {
        // Room zlib has not filled yet is subtracted; on the first pass both values are 0.
        size_t produced = buffer.size() - z.avail_out;
        if (z.avail_out == 0) {
            if (produced >= room) {
                result = TInflateResult::TooLarge;
                break;
            }
            // With limit 100000 the room is 100001: the first step grows to 65536, the next to
            // 65536 + min(65536, 34465) = 100001.
            size_t grown = produced + std::min(kInflateStep, room - produced);
            // Grow geometrically but never past the room, so the cap bounds the memory too.
            if (grown > buffer.capacity()) buffer.reserve(std::min(room, std::max(grown, 2 * buffer.capacity())));
            buffer.resize(grown);
            z.next_out = buffer.data() + produced;
            z.avail_out = static_cast<uInt>(buffer.size() - produced);
        }
        int status = inflate(&z, Z_NO_FLUSH);
        if (status == Z_STREAM_END) {
            result = TInflateResult::Ok;
            break;
        }
        // Z_BUF_ERROR with output room left means the input ran out mid-stream.
        if (status != Z_OK && !(status == Z_BUF_ERROR && z.avail_out == 0)) break;
    }
    size_t produced = buffer.size() - z.avail_out;
    inflateEnd(&z);
    // The count is reported before a failed result discards the buffer.
    if (producedOut != nullptr) *producedOut = produced;
    // A stream that ends exactly in the extra byte reports Z_STREAM_END with produced = limit + 1,
    // so Ok becomes TooLarge here.
    if (result == TInflateResult::Ok && produced > limit) result = TInflateResult::TooLarge;
    if (result != TInflateResult::Ok) return result;
    // Drops the unfilled room of the last step.
    buffer.resize(produced);
    out = std::move(buffer);
    return TInflateResult::Ok;
}

bool ZlibDeflate(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
    out.clear();
    if (size > UINT_MAX) return false;
    // bound goes in as the buffer capacity and comes back from compress2 as the compressed length.
    uLongf bound = compressBound(static_cast<uLong>(size));
    std::vector<uint8_t> buffer(bound);
    if (compress2(buffer.data(), &bound, data, static_cast<uLong>(size), Z_BEST_COMPRESSION) != Z_OK) return false;
    buffer.resize(bound);
    out = std::move(buffer);
    return true;
}

}  // namespace velmora
