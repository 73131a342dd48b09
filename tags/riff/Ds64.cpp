/*
 * Parses an RF64 ds64 chunk's three 64-bit sizes and its optional table of sizes by chunk ID. It
 * then answers which real size a chunk header stands for, so the walker's resolveSize hook can
 * call Resolve once Read has filled the struct.
 */
#include "tags/riff/Ds64.h"

#include "tags/core/ByteReader.h"

namespace velmora {

TDs64 TDs64::Read(TBlockReader& in, const TChunk& chunk) {
    TDs64 ds64;
    // The table is rarely used; a bounded read keeps a forged count harmless.
    std::vector<uint8_t> bytes = ChunkBytes(in, chunk, 4096);
    TByteReader reader(bytes);
    // With fewer than 24 bytes, Present stays false and Resolve returns every stored size
    // unchanged.
    if (!reader.Has(24)) return ds64;
    ds64.Present = true;
    ds64.Body = chunk.Body;
    ds64.RiffSize = reader.U64LE();
    ds64.DataSize = reader.U64LE();
    ds64.SampleCount = reader.U64LE();
    if (!reader.Has(4)) return ds64;
    const uint32_t entries = reader.U32LE();
    // Each table entry takes 12 bytes. The loop stops at the count or when the bytes run out, and
    // a repeated ID keeps its last size.
    for (uint32_t i = 0; i < entries && reader.Has(12); ++i) {
        std::string id = reader.Chars(4);
        ds64.ChunkSizes[id] = reader.U64LE();
    }
    return ds64;
}

uint64_t TDs64::Resolve(const TChunk& chunk) const {
    if (!Present || chunk.DeclaredSize != kRF64SizePlaceholder) return chunk.DeclaredSize;
    if (chunk.ID == "data") return DataSize;
    auto entry = ChunkSizes.find(chunk.ID);
    return entry != ChunkSizes.end() ? entry->second : chunk.DeclaredSize;
}

}  // namespace velmora
