/*
 * Corrects the absolute file offsets held in in-memory copies of atoms after a rewrite has moved
 * part of the file. TMP4Move::Moved maps a single offset, and MoveOffsets rewrites a run of
 * big-endian offset fields in place through it. FixChunkOffsets walks moov, trak, mdia, minf and
 * stbl down to each "stco" or "co64" table. FixFragmentOffsets handles "tfhd" inside "moof" and
 * "tfra" inside "mfra". Entries are rewritten one at a time, so a failure part way leaves the
 * entries before it already moved.
 */
#include "tags/mp4/MP4ChunkOffsets.h"

#include "tags/core/ByteReader.h"
#include "tags/mp4/MP4Atoms.h"
#include "tags/mp4/MP4Tag.h"

namespace velmora {

std::optional<int64_t> TMP4Move::Moved(int64_t offset) const {
    // Example: region [100, 200) replaced by 150 bytes, so Delta is +50. An offset of 80 stays 80,
    // 100 and 199 give nullopt, and 200 becomes 250.
    if (offset < RegionStart) return offset;
    if (offset < RegionEnd) return std::nullopt;
    return offset + Delta;
}

namespace {

// Reads `size` bytes big-endian from `at` with no bounds check; callers first compare the entry
// count against the body size.
uint64_t GetBE(const std::vector<uint8_t>& bytes, size_t at, int size) {
    uint64_t value = 0;
    for (int i = 0; i < size; ++i) value = value << 8 | bytes[at + static_cast<size_t>(i)];
    return value;
}

void PutBE(std::vector<uint8_t>& bytes, size_t at, int size, uint64_t value) {
    // Fills from the last byte backward; bits above `size` bytes are cut off, which is why
    // MoveOffsets checks the limit before writing.
    for (int i = size - 1; i >= 0; --i, value >>= 8) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value);
}

std::vector<TMP4AtomHeader> Children(const std::vector<uint8_t>& bytes, const TMP4AtomHeader& parent) {
    // With base 0, child positions are indices into `bytes`, not file positions, and each child is
    // checked to lie inside its parent.
    return ChildAtoms(bytes, 0, parent.BodyStart(), parent.End());
}

// Moves `count` offsets of `size` bytes from byte `at` on. False when one
// cannot be moved or would not fit its field.
bool MoveOffsets(std::vector<uint8_t>& bytes, size_t at, uint64_t count, int size, const TMP4Move& move) {
    // 4-byte entries must stay below 2^32; 8-byte entries are capped at INT64_MAX so that every
    // value stays a valid int64_t.
    const uint64_t limit = size == 4 ? 0xFFFFFFFFu : static_cast<uint64_t>(INT64_MAX);
    for (uint64_t i = 0; i < count; ++i, at += static_cast<size_t>(size)) {
        const uint64_t old = GetBE(bytes, at, size);
        // A stored value above INT64_MAX cannot become a signed offset, so it fails instead of
        // turning negative.
        if (old > static_cast<uint64_t>(INT64_MAX)) return false;
        const auto moved = move.Moved(static_cast<int64_t>(old));
        // Example: an "stco" entry of 0xFFFFFFF0 moved by +0x20 gives 0x100000010, which exceeds
        // the 32-bit limit and fails.
        if (!moved || *moved < 0 || static_cast<uint64_t>(*moved) > limit) return false;
        PutBE(bytes, at, size, static_cast<uint64_t>(*moved));
    }
    return true;
}

// One "stco" or "co64": version and flags, entry count, entries.
bool FixTable(std::vector<uint8_t>& bytes, const TMP4AtomHeader& table, int entrySize, const TMP4Move& move) {
    // The body needs at least the 4 bytes of version and flags and the 4-byte entry count.
    if (table.BodySize() < 8) return false;
    const size_t body = static_cast<size_t>(table.BodyStart());
    const uint64_t count = GetBE(bytes, body + 4, 4);
    // Dividing rather than multiplying keeps the check free of overflow. Example: a 20-byte "stco"
    // body allows (20 - 8) / 4 = 3 entries.
    if (count > static_cast<uint64_t>(table.BodySize() - 8) / static_cast<uint64_t>(entrySize)) return false;
    return MoveOffsets(bytes, body + 8, count, entrySize, move);
}

}  // namespace

int FixChunkOffsets(std::vector<uint8_t>& moov, const TMP4Move& move) {
    // The vector holds the atom from index 0, so its own size is checked against the vector's
    // length; nullopt means fewer than 8 bytes.
    auto header = DecodeAtomHeader(moov, 0, static_cast<int64_t>(moov.size()));
    if (!header) throw EMP4Corrupted(mp4atom::kMoov);
    for (const TMP4AtomHeader& trak : Children(moov, *header)) {
        if (trak.Type != mp4atom::kTrak) continue;
        // Breadth-first descent: each pass keeps every child of the next type, so a trak with
        // several or no "mdia" atoms is handled, ending with all its "stbl" atoms.
        std::vector<TMP4AtomHeader> level = {trak};
        for (TFourCC type : {mp4atom::kMdia, mp4atom::kMinf, mp4atom::kStbl}) {
            std::vector<TMP4AtomHeader> next;
            for (const TMP4AtomHeader& parent : level)
                for (const TMP4AtomHeader& child : Children(moov, parent))
                    if (child.Type == type) next.push_back(child);
            level = std::move(next);
        }
        for (const TMP4AtomHeader& stbl : level) {
            for (const TMP4AtomHeader& table : Children(moov, stbl)) {
                // The first table that fails stops the whole walk, and tables already corrected
                // stay corrected.
                if (table.Type == mp4atom::kStco && !FixTable(moov, table, 4, move))
                    return mp4result::kStcoNotCorrectable;
                if (table.Type == mp4atom::kCo64 && !FixTable(moov, table, 8, move))
                    return mp4result::kCo64NotCorrectable;
            }
        }
    }
    return mp4result::kSuccess;
}

namespace {

// "tfhd": version and flags, track ID, then the base data offset when flag 1 is set.
bool FixTfhd(std::vector<uint8_t>& bytes, const TMP4AtomHeader& tfhd, const TMP4Move& move, bool& changed) {
    if (tfhd.BodySize() < 8) return false;
    const size_t body = static_cast<size_t>(tfhd.BodyStart());
    // Without flag 1 there is no base offset to move, and the atom counts as handled.
    if ((GetBE(bytes, body, 4) & 0x000001) == 0) return true;
    // 4 bytes of version and flags, 4 of track ID and 8 of base offset give 16.
    if (tfhd.BodySize() < 16) return false;
    const uint64_t before = GetBE(bytes, body + 8, 8);
    if (!MoveOffsets(bytes, body + 8, 1, 8, move)) return false;
    // `changed` records only an actual byte change; an offset before the region leaves it as it
    // was.
    changed = changed || GetBE(bytes, body + 8, 8) != before;
    return true;
}

// "tfra": version, flags, track ID, the field sizes, the entry count, then per
// entry a time, a moof offset (both 64-bit in version 1) and three numbers.
bool FixTfra(std::vector<uint8_t>& bytes, const TMP4AtomHeader& tfra, const TMP4Move& move, bool& changed) {
    // The reader covers the "tfra" body only; any read past it raises ETruncated, which is turned
    // into false below.
    TByteReader reader(bytes.data() + tfra.BodyStart(), static_cast<size_t>(tfra.BodySize()));
    try {
        const int wide = reader.U8() == 1 ? 8 : 4;
        // Skips the three flag bytes and the 4-byte track ID.
        reader.Skip(3 + 4);
        const uint32_t sizes = reader.U32BE();
        // Three 2-bit fields each hold one less than a number's byte length. Example: sizes 0
        // gives 3 one-byte numbers, and sizes 0x3F gives 4 + 4 + 4 = 12 bytes.
        const size_t numbers = ((sizes >> 4) & 3) + ((sizes >> 2) & 3) + (sizes & 3) + 3;
        const uint32_t count = reader.U32BE();
        for (uint32_t i = 0; i < count; ++i) {
            reader.Skip(static_cast<size_t>(wide));
            // The offset's index is taken before the skip over the rest of the entry, so a
            // truncated entry raises before any byte of it is written.
            const size_t at = static_cast<size_t>(tfra.BodyStart()) + reader.Position();
            reader.Skip(static_cast<size_t>(wide) + numbers);
            const uint64_t before = GetBE(bytes, at, wide);
            if (!MoveOffsets(bytes, at, 1, wide, move)) return false;
            changed = changed || GetBE(bytes, at, wide) != before;
        }
    } catch (const ETruncated&) {
        return false;
    }
    return true;
}

}  // namespace

int FixFragmentOffsets(std::vector<uint8_t>& atom, const TMP4Move& move, bool& changed) {
    // Reset first, so the caller sees only what this call changed.
    changed = false;
    auto header = DecodeAtomHeader(atom, 0, static_cast<int64_t>(atom.size()));
    if (!header) throw EMP4Corrupted(mp4atom::kMoof);
    for (const TMP4AtomHeader& child : Children(atom, *header)) {
        // Only an "mfra" has its "tfra" children corrected; for an "mfra", the test below then
        // skips every child.
        if (header->Type == mp4atom::kMfra && child.Type == mp4atom::kTfra && !FixTfra(atom, child, move, changed))
            return mp4result::kUnsupportedLayout;
        if (header->Type != mp4atom::kMoof || child.Type != mp4atom::kTraf) continue;
        for (const TMP4AtomHeader& tfhd : Children(atom, child))
            if (tfhd.Type == mp4atom::kTfhd && !FixTfhd(atom, tfhd, move, changed))
                return mp4result::kUnsupportedLayout;
    }
    return mp4result::kSuccess;
}

}  // namespace velmora
