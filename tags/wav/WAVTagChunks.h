// The data of the tag chunks as the WAV object writes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

class TWAVTag;
class TBEXT;
class TCART;

// One field of a LIST INFO chunk as read: its ID without zero bytes, and its
// value as far as the chunk holds it.
struct TInfoField {
    std::u16string Name;
    std::vector<uint8_t> Value;
};
// The fields of a LIST INFO chunk's data ("INFO" and the fields).
std::vector<TInfoField> ParseInfoFields(const std::vector<uint8_t>& data);

// A field ID as written: its first four characters, zero bytes for missing ones.
void PutInfoFieldID(std::vector<uint8_t>& out, const std::u16string& name);
// "INFO" and the fields, each with its pad byte.
std::vector<uint8_t> InfoChunkData(const TWAVTag& tag);
// The record; a bext of version 0 is written as version 1, a cart without a
// version as "0101".
std::vector<uint8_t> BEXTChunkData(const TBEXT& bext);
std::vector<uint8_t> CARTChunkData(const TCART& cart);

}  // namespace velmora
