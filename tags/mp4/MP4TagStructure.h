// Where the tag's atoms sit inside "udta": the first "meta" with its handler
// and item list, and the first "Xtra". Loading and saving read it alike.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tags/mp4/MP4Atoms.h"

namespace velmora {

struct TMetaLayout {
    TMP4AtomHeader Atom;
    // iTunes' "meta" is a full atom (version and flags before its children);
    // QuickTime's own starts with its children.
    bool FullAtom = true;
    uint8_t Version = 0;
    uint32_t Flags = 0;
    std::vector<TMP4AtomHeader> Children;
    std::optional<TMP4AtomHeader> Hdlr;  // the first handler
    std::optional<TMP4AtomHeader> Ilst;  // the first item list
};

struct TUdtaLayout {
    TMP4AtomHeader Atom;
    std::vector<TMP4AtomHeader> Children;
    std::optional<TMetaLayout> Meta;     // the first "meta"
    std::optional<TMP4AtomHeader> Xtra;  // the first "Xtra"
};

// `bytes` hold the file from position `base` on, the whole udta included.
// Children that do not fit their parents raise EMP4Corrupted.
TUdtaLayout ParseUdta(std::span<const uint8_t> bytes, int64_t base, const TMP4AtomHeader& udta);

// The bytes of an atom, or of its body, out of bytes held from position `base` on.
std::span<const uint8_t> AtomBytes(std::span<const uint8_t> bytes, int64_t base, const TMP4AtomHeader& atom);
std::span<const uint8_t> AtomBody(std::span<const uint8_t> bytes, int64_t base, const TMP4AtomHeader& atom);
// The four bytes at `offset` as a type.
TFourCC FourCCAt(std::span<const uint8_t> bytes, size_t offset);

}  // namespace velmora
