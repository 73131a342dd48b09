// Item codes and universal item names, with how each value is written.
#pragma once

#include <array>
#include <span>
#include <string>

#include "tags/mp4/MP4Atoms.h"

namespace velmora {

enum class TMP4ValueKind {
    Text,       // UTF-8, one data atom per value
    Boolean,    // one byte: 0 for the text "0", else 1
    Integer8,
    Integer16,
    Integer32,
    PairList,   // name/value pairs, written to the freeform item of the name
    LoadOnly,   // read into the name, never written under this code
};

struct TMP4NameEntry {
    TFourCC Code;
    const char16_t* Name;
    TMP4ValueKind Kind;
    std::array<const char16_t*, 3> Aliases;  // further names written to the code
};

std::span<const TMP4NameEntry> MP4NameTable();
// The entry of an item code (exact bytes); nullptr when the code has none.
const TMP4NameEntry* MP4NameOfCode(TFourCC code);
// The entry written for a universal name or one of its aliases (ignoring
// case); nullptr when the name has no code of its own.
const TMP4NameEntry* MP4EntryOfName(const std::u16string& name);

// The mean of every freeform item this library writes.
inline constexpr char16_t kITunesMean[] = u"com.apple.iTunes";
constexpr TFourCC kFreeformCode = FourCC("----");

}  // namespace velmora
