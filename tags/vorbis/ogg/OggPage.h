// One Ogg page (RFC 3533): a 27-byte header, its lacing values, its data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora {

// Bits of the page's type flag.
constexpr uint8_t kOggContinued = 0x01;  // begins with the rest of a packet
constexpr uint8_t kOggFirstPage = 0x02;  // first page of a logical stream
constexpr uint8_t kOggLastPage = 0x04;   // last page of a logical stream

constexpr size_t kOggHeaderSize = 27;
// Granule position of a page on which no packet ends.
constexpr uint64_t kOggNoGranule = ~uint64_t(0);

struct TOggHeader {
    uint8_t StreamVersion = 0;
    uint8_t TypeFlag = 0;
    uint64_t AbsolutePosition = 0;  // granule position
    uint32_t Serial = 0;
    uint32_t PageNumber = 0;
    uint32_t Checksum = 0;
    std::vector<uint8_t> LacingValues;

    size_t HeaderSize() const { return kOggHeaderSize + LacingValues.size(); }
    size_t DataSize() const;
    size_t PageSize() const { return HeaderSize() + DataSize(); }
};

// Reads the 27 fixed bytes ("OggS", version 0); false when they are not a page header.
bool ParseOggFixedHeader(const uint8_t* bytes, size_t size, TOggHeader& header);

// The checksum of the Ogg format: CRC-32, polynomial 0x04C11DB7, initial 0,
// no reflection, no final inversion.
uint32_t OggChecksum(const uint8_t* data, size_t size);
// Recomputes and stores the checksum of a whole page in memory.
void StampOggChecksum(uint8_t* page, size_t size);
bool OggChecksumValid(const uint8_t* page, size_t size);

// Writes the page header (checksum 0) followed by data.
void AppendOggPage(std::vector<uint8_t>& out, const TOggHeader& header, const uint8_t* data, size_t size);

void SetOggPageNumber(uint8_t* page, uint32_t number);

}  // namespace velmora
