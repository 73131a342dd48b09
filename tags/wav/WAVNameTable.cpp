/*
 * Translates between four-character RIFF INFO field IDs and universal item names through two
 * constant tables that are scanned linearly. The read table lets several IDs share one name, so
 * IALB and IPRD both load as ALBUM. The write table picks one ID per name, so ALBUM is always
 * saved as IPRD, while TRACKNUMBER and TRACK both go to ITRK. Both lookups return an empty string
 * when no entry matches.
 */
#include "tags/wav/WAVNameTable.h"

#include "tags/core/Text.h"

namespace velmora {

namespace {

// One ID and name pairing; both tables use it, and only the direction of the search differs.
struct TInfoName {
    const char16_t* ID;
    const char16_t* Name;
};

// Read direction: several IDs may give one name.
constexpr TInfoName kIDToName[] = {
    {u"IART", u"ARTIST"},      {u"INAM", u"TITLE"},         {u"ICOM", u"COMPOSER"},    {u"IURL", u"URL"},
    {u"IALB", u"ALBUM"},       {u"IPRD", u"ALBUM"},         {u"ICOP", u"COPYRIGHT"},   {u"BCPR", u"COPYRIGHT"},
    {u"IGNR", u"GENRE"},       {u"ICRD", u"RECORDINGDATE"}, {u"IYER", u"YEAR"},        {u"ITRK", u"TRACKNUMBER"},
    {u"itrk", u"TRACKNUMBER"}, {u"IBPM", u"BPM"},           {u"BKEY", u"KEY"},         {u"BTPO", u"TEMPO"},
    {u"IENG", u"PRODUCED"},    {u"STDO", u"STUDIO"},        {u"IPUB", u"PUBLISHER"},   {u"ITCH", u"ENCODEDBY"},
    {u"ISFT", u"ENCODERTOOL"}, {u"IKEY", u"KEYWORDS"},      {u"ISRF", u"MEDIA"},       {u"TIPL", u"TIPL"},
    {u"TMCL", u"TMCL"},        {u"BEND", u"MUSICEND"},      {u"BERG", u"MUSICENERGY"}, {u"BTXR", u"MUSICTEXTURE"},
    {u"HKST", u"HOOKSTART"},   {u"HKEN", u"HOOKEND"},       {u"ICMT", u"COMMENT"},     {u"ILYR", u"LYRICS"},
    {u"ISBJ", u"SUBJECT"},     {u"IARL", u"ARCHIVAL LOCATION"},
};

// Write direction: "IALB", "BCPR" and "itrk" are read but never written.
constexpr TInfoName kNameToID[] = {
    {u"IART", u"ARTIST"},       {u"INAM", u"TITLE"},        {u"ICOM", u"COMPOSER"},   {u"IURL", u"URL"},
    {u"IPRD", u"ALBUM"},        {u"ICOP", u"COPYRIGHT"},    {u"IGNR", u"GENRE"},      {u"ICRD", u"RECORDINGDATE"},
    {u"IYER", u"YEAR"},         {u"ITRK", u"TRACKNUMBER"},  {u"ITRK", u"TRACK"},      {u"IBPM", u"BPM"},
    {u"BKEY", u"KEY"},          {u"BTPO", u"TEMPO"},        {u"IENG", u"PRODUCED"},   {u"STDO", u"STUDIO"},
    {u"IPUB", u"PUBLISHER"},    {u"ITCH", u"ENCODEDBY"},    {u"ISFT", u"ENCODERTOOL"}, {u"IKEY", u"KEYWORDS"},
    {u"ISRF", u"MEDIA"},        {u"TIPL", u"TIPL"},         {u"TMCL", u"TMCL"},       {u"BEND", u"MUSICEND"},
    {u"BERG", u"MUSICENERGY"},  {u"BTXR", u"MUSICTEXTURE"}, {u"HKST", u"HOOKSTART"},  {u"HKEN", u"HOOKEND"},
    {u"ICMT", u"COMMENT"},      {u"ILYR", u"LYRICS"},       {u"ISBJ", u"SUBJECT"},    {u"IARL", u"ARCHIVAL LOCATION"},
};

}  // namespace

// The first match wins, and the comparison is exact and case-sensitive, so lower-case "itrk" needs
// its own entry to reach TRACKNUMBER.
std::u16string WAVInfoIDToName(const std::u16string& id) {
    for (const TInfoName& entry : kIDToName)
        if (id == entry.ID) return entry.Name;
    return {};
}

// The name is upper-cased before comparing, so "Album" finds IPRD. A name with a space, such as
// "ARCHIVAL LOCATION", must match with its space.
std::u16string WAVNameToInfoID(const std::u16string& name) {
    const std::u16string upper = AsciiUpperCase(name);
    for (const TInfoName& entry : kNameToID)
        if (upper == entry.Name) return entry.ID;
    return {};
}

}  // namespace velmora
