/*
 * Holds the fixed table that links each item code to a universal item name, the kind of value
 * written under it and up to three alias names. Loading goes from code to name through
 * MP4NameOfCode, and saving goes from name to code through MP4EntryOfName. Both are linear scans
 * in table order, so the first matching entry wins. Entries of the LoadOnly kind are found by code
 * but never by name, so their values are read but never written back under that code.
 */
#include "tags/mp4/MP4NameTable.h"

#include "tags/core/Text.h"

namespace velmora {

namespace {

using enum TMP4ValueKind;

// "©" is the byte 0xA9; the string literal is split after it so that the
// next letter is not read as more hex digits.
constexpr TMP4NameEntry kNames[] = {
    {FourCC("\xA9" "ART"), u"ARTIST", Text, {}},
    {FourCC("\xA9" "nam"), u"TITLE", Text, {}},
    {FourCC("aART"), u"ALBUMARTIST", Text, {u"ALBUM ARTIST"}},
    {FourCC("\xA9" "wrt"), u"COMPOSER", Text, {}},
    {FourCC("\xA9" "alb"), u"ALBUM", Text, {}},
    {FourCC("cprt"), u"COPYRIGHT", Text, {}},
    {FourCC("\xA9" "grp"), u"GROUPING", Text, {}},
    {FourCC("\xA9" "day"), u"RELEASEDATE", Text, {u"RELEASE DATE", u"DATE_RELEASED", u"YEAR"}},
    {FourCC("pgap"), u"GAPLESSPLAYBACK", Boolean, {}},
    {FourCC("cpil"), u"PARTOFCOMPILATION", Boolean, {u"PART OF COMPILATION"}},
    {FourCC("tmpo"), u"BPM", Integer16, {}},
    {FourCC("SErg"), u"RATING", LoadOnly, {}},
    {FourCC("tvnn"), u"TVNETWORK", Text, {}},
    {FourCC("tvsh"), u"SHOW", Text, {}},
    {FourCC("tven"), u"EPISODE", Text, {}},
    {FourCC("tvsn"), u"SEASONNUMBER", Integer32, {}},
    {FourCC("tves"), u"EPISODENUMBER", Integer32, {}},
    {FourCC("hdvd"), u"HDVIDEO", Boolean, {}},
    {FourCC("desc"), u"DESCRIPTION", Text, {}},
    {FourCC("ldes"), u"LONGDESCRIPTION", Text, {}},
    {FourCC("\xA9" "cmt"), u"COMMENT", Text, {}},
    {FourCC("stdo"), u"STUDIO", Text, {}},
    {FourCC("TPUB"), u"PUBLISHER", LoadOnly, {}},
    {FourCC("\xA9" "enc"), u"ENCODEDBY", Text, {}},
    {FourCC("\xA9" "too"), u"ENCODERTOOL", Text, {}},
    {FourCC("TIPL"), u"TIPL", PairList, {}},
    {FourCC("TMCL"), u"TMCL", PairList, {}},
    {FourCC("\xA9" "lyr"), u"LYRICS", Text, {}},
    {FourCC("soar"), u"ARTISTSORT", Text, {}},
    {FourCC("sonm"), u"TITLESORT", Text, {}},
    {FourCC("soaa"), u"ALBUMARTISTSORT", Text, {}},
    {FourCC("soal"), u"ALBUMSORT", Text, {}},
    {FourCC("soco"), u"COMPOSERSORT", Text, {}},
    {FourCC("sosn"), u"SHOWSORT", Text, {}},
    {FourCC("pcst"), u"PODCAST", Boolean, {}},
    {FourCC("purl"), u"PODCASTURL", Text, {}},
    {FourCC("keyw"), u"PODCASTKEYWORDS", Text, {}},
    {FourCC("catg"), u"PODCASTCATEGORY", Text, {}},
    {FourCC("apID"), u"PURCHASEACCOUNT", Text, {}},
    {FourCC("akID"), u"PURCHASEACCOUNTTYPE", Integer8, {}},
    {FourCC("purd"), u"PURCHASEDATE", Text, {}},
    {FourCC("SEpc"), u"PLAYCOUNT", LoadOnly, {}},
    {FourCC("plID"), u"ITUNESALBUMID", Text, {}},
    {FourCC("atID"), u"ITUNESARTISTID", Text, {}},
    {FourCC("cmID"), u"ITUNESCOMPOSERID", Text, {}},
    {FourCC("sfID"), u"ITUNESCOUNTRYID", Text, {}},
    {FourCC("geID"), u"ITUNESGENREID", Text, {}},
    {FourCC("xid "), u"XID", Text, {}},
};

}  // namespace

// Exposes the whole table so that callers can scan it by kind, for example to find the codes of
// LoadOnly and PairList names.
std::span<const TMP4NameEntry> MP4NameTable() { return kNames; }

// Matches the four-character code exactly and includes LoadOnly entries, so for example "SErg"
// loads under RATING.
const TMP4NameEntry* MP4NameOfCode(TFourCC code) {
    for (const TMP4NameEntry& entry : kNames)
        if (entry.Code == code) return &entry;
    return nullptr;
}

// Case does not matter here, so "year", "Year" and "YEAR" all lead to the "©day" entry through its
// aliases.
const TMP4NameEntry* MP4EntryOfName(const std::u16string& name) {
    for (const TMP4NameEntry& entry : kNames) {
        // LoadOnly entries are skipped, so a name such as RATING or PUBLISHER finds no code here
        // and is written some other way.
        if (entry.Kind == LoadOnly) continue;
        if (SameText(name, entry.Name)) return &entry;
        // Unused alias slots are null, because the table leaves them as {}, so each one is checked
        // before comparing.
        for (const char16_t* alias : entry.Aliases)
            if (alias != nullptr && SameText(name, alias)) return &entry;
    }
    return nullptr;
}

}  // namespace velmora
