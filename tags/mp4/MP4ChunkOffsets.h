// The absolute file offsets that a rewrite must correct: the chunk offset
// tables of every track ("stco", "co64"), and in fragmented files the base
// data offsets of track fragments ("tfhd") and the fragment index ("tfra").
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace velmora {

// A rewrite replaces [RegionStart, RegionEnd) by a region of another size:
// what follows moves by Delta, what precedes stays.
struct TMP4Move {
    int64_t RegionStart = 0;
    int64_t RegionEnd = 0;
    int64_t Delta = 0;

    // Where an offset of the old file points in the new one; nullopt for an
    // offset inside the replaced region (it would point at other bytes).
    std::optional<int64_t> Moved(int64_t offset) const;
};

// Corrects the chunk offset tables of the "moov" atom held in `moov` (header
// included). Returns 0, or 11 ("stco") / 12 ("co64") when a table's entry
// count exceeds its bytes or an entry cannot be moved (into the replaced
// region, below 0, or past 32 bits for "stco"); the bytes may then be half
// corrected. Damaged atoms raise EMP4Corrupted.
int FixChunkOffsets(std::vector<uint8_t>& moov, const TMP4Move& move);

// Corrects a "moof" or "mfra" atom held in `atom`. Returns 0 and tells
// whether a byte changed, or 8 when an offset cannot be moved.
int FixFragmentOffsets(std::vector<uint8_t>& atom, const TMP4Move& move, bool& changed);

}  // namespace velmora
