/*
 * Holds each format's table from its native result codes to the container's codes, the message for
 * each container code, and the lookups from enum values to names. A format's result goes through
 * its table's Translate and can then be shown with ResultMessage. IsFailure decides whether it
 * counts as a failure when several formats are handled.
 */
#include "tags/core/Results.h"

#include "tags/core/TagTypes.h"

namespace velmora {

// Each format's own "the file is read-only" code becomes 21 (after the codes of the list).
const TResultTable kAPEv2Results{{0, 0}, {1, 1}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}, {9, 10}, {10, 21}, {11, 22}};
// FLAC parts from the common numbering after 6: its native 7 to 11 become 9, 10, 14, 21 and 13.
const TResultTable kFlacResults{{0, 0}, {1, 1}, {2, 3}, {3, 4}, {4, 5},   {5, 6},
                                {6, 7}, {7, 9}, {8, 10}, {9, 14}, {10, 21}, {11, 13}};
// ID3v1 lists no native 1 or 2, so those codes give 0xFFFF, like any code missing from a table.
const TResultTable kID3v1Results{{0, 0}, {3, 5}, {4, 6}, {5, 7}, {6, 21}};
const TResultTable kID3v2Results{{0, 0}, {1, 1}, {2, 3},  {3, 4},   {4, 5},   {5, 6},  {6, 7},
                                 {7, 8}, {8, 9}, {9, 10}, {10, 13}, {11, 14}, {12, 21}};
// MP4's native 7 becomes 13 (container too large), and its 11 and 12 become the stco and co64
// codes 19 and 20.
const TResultTable kMP4Results{{0, 0}, {1, 1},  {2, 3}, {3, 4},   {4, 5},   {5, 6},  {6, 7},
                               {7, 13}, {8, 9}, {9, 10}, {10, 14}, {11, 19}, {12, 20}};
const TResultTable kOggResults{{0, 0}, {1, 1}, {2, 3}, {3, 4}, {4, 5}, {5, 6},
                               {6, 7}, {7, 8}, {8, 9}, {9, 10}, {10, 14}, {11, 21}};
// Only WMA yields code 2. Its native 2 to 5 become 15 to 18, the failures of its library and
// metadata editor.
const TResultTable kWMAResults{{0, 0}, {1, 2}, {2, 15}, {3, 16}, {4, 17}, {5, 18}, {6, 21}};

const char* ResultMessage(int code) {
    switch (code) {
    case 0: return "success";
    case 1: return "no tag of the format was found";
    case 2: return "the file does not exist or the memory block is invalid";
    case 3: return "nothing to save, or no tag to remove";
    case 4: return "reserved";
    case 5: return "the file does not exist or cannot be opened or created";
    case 6: return "an error while reading";
    case 7: return "an error while writing";
    case 8: return "damaged structure; nothing was written";
    case 9: return "unsupported version";
    case 10: return "the file or stream is not of the kind that the format needs";
    case 11: return "the outside audio library is not loaded";
    case 12: return "the outside audio library has no channel tag function";
    case 13: return "the rewritten container would exceed the 32-bit size limit";
    case 14: return "the file cannot be opened for writing";
    case 15: return "the media format library cannot be loaded";
    case 16: return "the metadata editor cannot be created";
    case 17: return "the metadata editor offers no header interface";
    case 18: return "counting the attributes failed";
    case 19: return "an stco table cannot be corrected";
    case 20: return "a co64 table cannot be corrected";
    case 21: return "the file is read-only";
    case 22: return "not an audio format this library knows";
    case 23: return "the tag format is not supported by this library";
    case 24: return "empty file";
    // Any code not listed, 0xFFFF among them, falls here.
    default: return "nothing was done or an unexpected error";
    }
}

const char* TagTypeName(TTagType type) {
    // The enum value is the index into this array, so the names must follow the enum's order, and
    // a new member needs its name at the same place.
    static const char* const kNames[] = {"ttNone",  "ttAutomatic",  "ttAPEv2", "ttFlac",    "ttID3v1",
                                         "ttID3v2", "ttMP4",        "ttOpusVorbis", "ttWAV", "ttWMA",
                                         "ttMP4Xtra", "ttLyrics2", "ttMKV"};
    // Values out of range, negative ones included, give "ttNone" instead of reading past the
    // array.
    return type >= 0 && type <= ttMKV ? kNames[type] : "ttNone";
}

const char* AudioFormatName(TAudioFormat format) {
    static const char* const kNames[] = {"afUnknown", "afMonkeysAudio", "afFLAC",  "afOggFLAC", "afMPEG",
                                         "afMP4",     "afOpus",         "afVorbis", "afTheora", "afWAV",
                                         "afRF64",    "afAIFF",         "afAIFC",  "afDFF",     "afDSF",
                                         "afOptimFROG", "afMusepack",   "afWavPack"};
    // The same guard applies here; afWavPack must stay the last value for the bound to match the
    // array.
    return format >= 0 && format <= afWavPack ? kNames[format] : "afUnknown";
}

}  // namespace velmora
