// The granule position of a logical stream's last page, found by reading
// backwards from the end of the file, so that play time never needs the
// stream's audio pages.
#pragma once

#include <cstdint>
#include <optional>

#include "tags/core/Stream.h"

namespace velmora {

// The last page of the serial that ends a packet, in a stream of size bytes;
// nullopt when none lies within the bytes searched (at most maxSearch from
// the end, not before floor).
std::optional<uint64_t> LastGranulePosition(TStream& stream, int64_t size, uint32_t serial, int64_t floor,
                                            int64_t maxSearch = 1 << 20);

}  // namespace velmora
