/*
 * Reads, writes and checksums Ogg pages in memory. ParseOggFixedHeader fills a TOggHeader from the
 * fixed bytes but leaves its lacing values as zero placeholders for the caller to fill in.
 * AppendOggPage writes a page with a zero checksum field, which StampOggChecksum then fills in.
 * After SetOggPageNumber edits a page in place, its checksum must be stamped again.
 */
#include "tags/vorbis/ogg/OggPage.h"

#include <array>
#include <cstring>

#include "tags/core/ByteReader.h"

namespace velmora {

namespace {

// Entry i is the CRC of byte i taken most significant bit first, so OggChecksum consumes a whole
// byte per table lookup.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i << 24;
        for (int bit = 0; bit < 8; ++bit) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        table[i] = crc;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();
// Offset of the checksum field: 4 capture bytes + version + flag + 8 granule bytes + 4 serial + 4
// page number = 22.
constexpr size_t kChecksumOffset = 22;

}  // namespace

size_t TOggHeader::DataSize() const {
    size_t size = 0;
    for (uint8_t lacing : LacingValues) size += lacing;
    return size;
}

bool ParseOggFixedHeader(const uint8_t* bytes, size_t size, TOggHeader& header) {
    if (size < kOggHeaderSize || std::memcmp(bytes, "OggS", 4) != 0 || bytes[4] != 0) return false;
    TByteReader reader(bytes + 4, kOggHeaderSize - 4);
    header.StreamVersion = reader.U8();
    header.TypeFlag = reader.U8();
    header.AbsolutePosition = reader.U64LE();
    header.Serial = reader.U32LE();
    header.PageNumber = reader.U32LE();
    header.Checksum = reader.U32LE();
    // The fixed bytes give only the segment count, so this makes that many zero values until the
    // caller reads the segment table.
    header.LacingValues.assign(reader.U8(), 0);
    return true;
}

uint32_t OggChecksum(const uint8_t* data, size_t size) {
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i) crc = (crc << 8) ^ kCrcTable[((crc >> 24) ^ data[i]) & 0xFF];
    return crc;
}

void StampOggChecksum(uint8_t* page, size_t size) {
    // The checksum is defined over the page with this field zeroed, so any old value is cleared
    // before summing.
    std::memset(page + kChecksumOffset, 0, 4);
    uint32_t crc = OggChecksum(page, size);
    for (int i = 0; i < 4; ++i) page[kChecksumOffset + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (8 * i));
}

bool OggChecksumValid(const uint8_t* page, size_t size) {
    if (size < kOggHeaderSize) return false;
    uint32_t stored = 0;
    for (int i = 3; i >= 0; --i) stored = stored << 8 | page[kChecksumOffset + static_cast<size_t>(i)];
    // Computes the same sum without writing to the page: four zero bytes are fed in place of the
    // stored field, which is read little-endian.
    uint32_t crc = OggChecksum(page, kChecksumOffset);
    static const uint8_t kZeros[4] = {};
    for (uint8_t byte : kZeros) crc = (crc << 8) ^ kCrcTable[((crc >> 24) ^ byte) & 0xFF];
    for (size_t i = kChecksumOffset + 4; i < size; ++i) crc = (crc << 8) ^ kCrcTable[((crc >> 24) ^ page[i]) & 0xFF];
    return crc == stored;
}

void AppendOggPage(std::vector<uint8_t>& out, const TOggHeader& header, const uint8_t* data, size_t size) {
    PutChars(out, "OggS");
    out.push_back(header.StreamVersion);
    out.push_back(header.TypeFlag);
    PutU64LE(out, header.AbsolutePosition);
    PutU32LE(out, header.Serial);
    PutU32LE(out, header.PageNumber);
    PutU32LE(out, 0);
    out.push_back(static_cast<uint8_t>(header.LacingValues.size()));
    out.insert(out.end(), header.LacingValues.begin(), header.LacingValues.end());
    out.insert(out.end(), data, data + size);
}

void SetOggPageNumber(uint8_t* page, uint32_t number) {
    // Offset 18 is the little-endian page number field (4 + 1 + 1 + 8 + 4); the page's checksum is
    // stale after this.
    for (int i = 0; i < 4; ++i) page[18 + i] = static_cast<uint8_t>(number >> (8 * i));
}

}  // namespace velmora
