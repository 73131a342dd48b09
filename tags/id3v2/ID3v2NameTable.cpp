/*
 * Maps frame IDs to universal item names both ways and sorts frame IDs into kinds. TNameTables
 * builds, for each lookup, an ordered list of up to four tables for one major version. Each lookup
 * walks that list and returns the first match, so earlier tables win. Frame-to-name uses only the
 * name tables and matches IDs exactly. Name-to-frame also uses the aliases and ignores ASCII
 * letter case.
 */
#include "tags/id3v2/ID3v2NameTable.h"

#include "tags/core/Text.h"

namespace velmora {

namespace {

struct TNamePair {
    const char* FrameID;
    const char16_t* Name;
};

// Frame ID and universal name, both ways.
constexpr TNamePair kNames[] = {
    {"TPE1", u"ARTIST"},
    {"TIT2", u"TITLE"},
    {"TPE2", u"ALBUMARTIST"},
    {"TCOM", u"COMPOSER"},
    {"TIT3", u"SUBTITLE"},
    {"TPE4", u"MIXARTIST"},
    {"TALB", u"ALBUM"},
    {"TCOP", u"COPYRIGHT"},
    {"TIT1", u"GROUPING"},
    {"TCON", u"GENRE"},
    {"TDRL", u"RELEASEDATE"},
    {"TDRC", u"RECORDINGDATE"},
    {"TYER", u"YEAR"},
    {"TRCK", u"TRACKNUMBER"},
    {"TPOS", u"DISCNUMBER"},
    {"TBPM", u"BPM"},
    {"TKEY", u"KEY"},
    {"TPE3", u"CONDUCTOR"},
    {"TEXT", u"LYRICIST"},
    {"TPRO", u"PRODUCED"},
    {"TSTU", u"STUDIO"},
    {"TPUB", u"PUBLISHER"},
    {"TENC", u"ENCODEDBY"},
    {"TSSE", u"SOFTWARESETTINGS"},
    {"TSRC", u"ISRC"},
    {"TSST", u"DISCSUBTITLE"},
    {"TLAN", u"LANGUAGE"},
    {"TMED", u"MEDIA"},
    {"TIPL", u"TIPL"},
    {"TMCL", u"TMCL"},
    {"TMOO", u"MOOD"},
    {"COMM", u"COMMENT"},
    {"USLT", u"LYRICS"},
    {"TSOP", u"ARTISTSORT"},
    {"TSOT", u"TITLESORT"},
    {"TSO2", u"ALBUMARTISTSORT"},
    {"TSOA", u"ALBUMSORT"},
    {"TOPE", u"ORIGINALARTIST"},
    {"TOAL", u"ORIGINALTITLE"},
    {"TOLY", u"ORIGINALLYRICIST"},
    {"TOFN", u"ORIGINALFILENAME"},
    {"TDOR", u"ORIGINALRELEASEDATE"},
    {"WOAR", u"ARTISTURL"},
    {"WOAF", u"AUDIOFILEURL"},
    {"WCOM", u"BUYCDURL"},
    {"WPUB", u"PUBLISHERURL"},
    {"WORS", u"RADIOSTATIONURL"},
    {"WCOP", u"COPYRIGHTURL"},
    {"WOAS", u"OFFICIALAUDIOSOURCEURL"},
    {"WPAY", u"PAYMENTURL"},
    {"TOWN", u"FILEOWNER"},
    {"TRSN", u"RADIOSTATIONNAME"},
    {"TRSO", u"RADIOSTATIONOWNER"},
};

// Further names that write a frame but are not what the frame loads as.
constexpr TNamePair kAliases[] = {
    {"TYER", u"DATE"},
    {"TRCK", u"TRACK"},
    {"TPOS", u"DISC"},
};

// Version 2.4 keeps the year in TDRC; these come before the pairs above.
constexpr TNamePair kVersion4Names[] = {
    {"TDRC", u"YEAR"},
};
// In 2.4, TDRC loads as "YEAR", so "RECORDINGDATE" becomes a name that writes TDRC without being
// what it loads as. "DATE" here comes before the TYER alias that 2.3 uses.
constexpr TNamePair kVersion4Aliases[] = {
    {"TDRC", u"DATE"},
    {"TDRC", u"RECORDINGDATE"},
};

constexpr uint8_t kVersion4 = 4;

// The tables a version reads, most specific first: a frame's name comes from
// the names, a name's frame from the aliases too.
class TNameTables {
public:
    // The order is 2.4 names, 2.4 aliases, shared names, shared aliases. With version 4 and
    // aliases, "YEAR" finds TDRC before the shared table's TYER. Any other version gets only the
    // shared tables.
    TNameTables(uint8_t majorVersion, bool withAliases) {
        if (majorVersion == kVersion4) Add(kVersion4Names);
        if (majorVersion == kVersion4 && withAliases) Add(kVersion4Aliases);
        Add(kNames);
        if (withAliases) Add(kAliases);
    }
    // These let a range-for walk the tables that were added, in the order they were added.
    const std::span<const TNamePair>* begin() const { return FTables; }
    const std::span<const TNamePair>* end() const { return FTables + FCount; }

private:
    // The constructor makes at most four calls, which fills the array exactly.
    void Add(std::span<const TNamePair> table) { FTables[FCount++] = table; }
    std::span<const TNamePair> FTables[4];
    size_t FCount = 0;
};

}  // namespace

// The array is a function-local static, so the returned span stays valid after the call returns.
std::span<const TID3v2NumberWithTotal> ID3v2NumbersWithTotal() {
    static const TID3v2NumberWithTotal kNumbers[] = {
        {"TRCK", {u"TRACKNUMBER", u"TRACK"}, {u"TOTALTRACKS", u"TRACKTOTAL"}},
        {"TPOS", {u"DISCNUMBER", u"DISC"}, {u"TOTALDISCS", u"DISCTOTAL"}},
    };
    return kNumbers;
}

// Aliases are left out, so a frame always loads under its main name. TDRC gives "YEAR" in version
// 4 and "RECORDINGDATE" in version 3.
std::u16string ID3v2FrameIDToName(const TFrameID& frameID, uint8_t majorVersion) {
    for (std::span<const TNamePair> table : TNameTables(majorVersion, false))
        for (const TNamePair& pair : table)
            if (frameID == TFrameID(pair.FrameID)) return pair.Name;
    return {};
}

// Both strings must end at the same place. For "TITLES" against u"TITLE", the loop finds name[5]
// == 0 and returns false. For "TIT" against u"TITLE", the loop ends and name[3] is not 0, so it
// also returns false.
bool IsTableName(const std::u16string& text, const char16_t* name) {
    size_t i = 0;
    for (; i < text.size(); ++i)
        if (name[i] == 0 || AsciiUpper(text[i]) != AsciiUpper(name[i])) return false;
    return name[i] == 0;
}

// "date" gives TYER in version 3 through the shared aliases. In version 4 the 2.4 aliases come
// first, so it gives TDRC.
std::optional<TFrameID> ID3v2NameToFrameID(const std::u16string& name, uint8_t majorVersion) {
    for (std::span<const TNamePair> table : TNameTables(majorVersion, true))
        for (const TNamePair& pair : table)
            if (IsTableName(name, pair.Name)) return TFrameID(pair.FrameID);
    return std::nullopt;
}

// Any version other than 4, including 2, gets TYER.
TFrameID ID3v2YearFrameID(uint8_t majorVersion) { return majorVersion == kVersion4 ? "TDRC" : "TYER"; }

TID3v2FrameKind ID3v2FrameKind(const TFrameID& frameID) {
    struct TKindOf {
        const char* FrameID;
        TID3v2FrameKind Kind;
    };
    // Tested before the first-letter rules.
    static constexpr TKindOf kKinds[] = {
        {"PRIV", TID3v2FrameKind::Private}, {"PCNT", TID3v2FrameKind::Counter},
        {"SESC", TID3v2FrameKind::Binary},  {"SEBR", TID3v2FrameKind::Binary},
        {"SEFC", TID3v2FrameKind::Binary},  {"GEOB", TID3v2FrameKind::Binary},
        {"APIC", TID3v2FrameKind::Binary},  {"WXXX", TID3v2FrameKind::UserURL},
        {"TIPL", TID3v2FrameKind::List},    {"TMCL", TID3v2FrameKind::List},
        {"COMM", TID3v2FrameKind::Content}, {"USLT", TID3v2FrameKind::Content},
        {"CHAP", TID3v2FrameKind::Chapter}, {"CTOC", TID3v2FrameKind::TableOfContents},
        {"TXXX", TID3v2FrameKind::UserText},
    };
    // The exact IDs are checked before the letter rules. So TXXX, TIPL and TMCL do not fall to
    // Text, and WXXX does not fall to URL.
    for (const TKindOf& entry : kKinds)
        if (frameID == TFrameID(entry.FrameID)) return entry.Kind;
    if (frameID.Bytes[0] == 'W') return TID3v2FrameKind::URL;
    if (frameID.Bytes[0] == 'T') return TID3v2FrameKind::Text;
    // IDs that start with neither W nor T, and are not listed above, are treated as opaque bytes.
    return TID3v2FrameKind::Binary;
}

}  // namespace velmora
