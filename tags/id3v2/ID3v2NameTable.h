// Frame IDs and universal item names, and the kinds of frames the mapping
// tells apart.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "tags/id3v2/FrameId.h"

namespace velmora {

// The universal name of a frame ID (exact match) in a tag of that major
// version; empty when it has none.
std::u16string ID3v2FrameIDToName(const TFrameID& frameID, uint8_t majorVersion = 3);

// The frame ID of a universal name, ignoring letter case, in a tag of that
// major version; none when the name has no frame of its own.
std::optional<TFrameID> ID3v2NameToFrameID(const std::u16string& name, uint8_t majorVersion = 3);

// Whether text is the table name, ignoring letter case (SameText without
// making a string of the name: the mapping asks this for every item).
bool IsTableName(const std::u16string& text, const char16_t* name);

// The frame that holds the year: TYER in version 2.3, TDRC in 2.4 (which has
// no TYER; there TDRC loads as "YEAR", in 2.3 as "RECORDINGDATE").
TFrameID ID3v2YearFrameID(uint8_t majorVersion);

enum class TID3v2FrameKind {
    Private,          // PRIV
    Counter,          // PCNT
    Binary,           // pictures, objects, application frames, anything unknown
    UserURL,          // WXXX
    URL,              // W...
    List,             // TIPL, TMCL
    Content,          // COMM, USLT
    Chapter,          // CHAP
    TableOfContents,  // CTOC
    UserText,         // TXXX
    Text,             // T...
};

TID3v2FrameKind ID3v2FrameKind(const TFrameID& frameID);

// A number stored with its total in one frame ("3/12"), which loads as two items.
struct TID3v2NumberWithTotal {
    TFrameID FrameID;
    const char16_t* Names[2];   // the item names that write the frame; the first is what it loads as
    const char16_t* Totals[2];  // the item names of the total, in order of preference
};
// TRCK (track number and total tracks) and TPOS (disc number and total discs).
std::span<const TID3v2NumberWithTotal> ID3v2NumbersWithTotal();

}  // namespace velmora
