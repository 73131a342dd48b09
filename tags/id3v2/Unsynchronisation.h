// ID3v2 unsynchronisation: a 0x00 after each 0xFF that could otherwise be
// taken for an MPEG sync pattern.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora {

// Drops every 0x00 that directly follows a 0xFF.
std::vector<uint8_t> RemoveUnsynchronisation(const std::vector<uint8_t>& data);

// How many leading bytes of unsynchronised data give plainLength bytes once
// the stuffing is dropped (a stuffing byte right behind them counts with them).
size_t UnsynchronisedLength(const std::vector<uint8_t>& data, size_t plainLength);

// Inserts 0x00 after every 0xFF whose next byte is 0x00 or 0xE0 and above.
// A final 0xFF gets nothing appended: the frame's own size ends it.
std::vector<uint8_t> ApplyUnsynchronisation(const std::vector<uint8_t>& data);

}  // namespace velmora
