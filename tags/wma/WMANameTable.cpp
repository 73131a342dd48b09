/*
 * Translates between WMA attribute names and the container's universal item names, in both
 * directions, using two static tables. Loading looks up the attribute name exactly in a hash map
 * built once from the technical list and the shared pairs. Technical attributes therefore map to
 * no item, and unlisted attributes keep their own names. Saving upper-cases the item name and
 * scans the save-only pairs before the shared pairs, so an unlisted item keeps its name as given.
 */
#include "tags/wma/WMANameTable.h"

#include <string_view>
#include <unordered_map>

#include "tags/wma/WMAText.h"

namespace velmora {

namespace {

// Never universal items.
constexpr const char16_t* kTechnical[] = {
    u"Duration", u"Bitrate", u"Seekable", u"Stridable", u"Broadcast", u"Is_Protected", u"Is_Trusted",
    u"Signature_Name", u"HasAudio", u"HasImage", u"HasScript", u"HasVideo", u"CurrentBitrate", u"OptimalBitrate",
    u"HasAttachedImages", u"Can_Skip_Backward", u"Can_Skip_Forward", u"NumberOfFrames", u"FileSize",
    u"HasArbitraryDataStream", u"HasFileTransferStream", u"WM/ContainerFormat", u"WMFSDKVersion", u"WMFSDKNeeded",
    u"IsVBR", u"WM/ASFPacketCount", u"WM/ASFSecurityObjectsSize", u"WM/Picture", u"WM/StreamTypeInfo",
    u"WM/PeakBitrate", u"ASFLeakyBucketPairs",
};

// One row for both directions: an attribute's exact name and the upper-case universal name it
// corresponds to.
struct TWMAName {
    const char16_t* Attribute;
    const char16_t* Name;
};

// Shared by load and save. No attribute or universal name appears twice, so each pair round-trips:
// "WM/AlbumTitle" loads as ALBUM, and ALBUM in any case saves back to "WM/AlbumTitle".
constexpr TWMAName kNames[] = {
    {u"Author", u"ARTIST"},
    {u"Title", u"TITLE"},
    {u"WM/AlbumArtist", u"ALBUMARTIST"},
    {u"WM/Composer", u"COMPOSER"},
    {u"WM/SubTitle", u"SUBTITLE"},
    {u"WM/ModifiedBy", u"MIXARTIST"},
    {u"WM/AlbumTitle", u"ALBUM"},
    {u"Copyright", u"COPYRIGHT"},
    {u"WM/ContentGroupDescription", u"GROUPING"},
    {u"WM/Genre", u"GENRE"},
    {u"WM/ReleaseYear", u"RELEASEDATE"},
    {u"WM/Year", u"RECORDINGDATE"},
    {u"WM/Track", u"TRACK"},
    {u"WM/TrackNumber", u"TRACKNUMBER"},
    {u"WM/PartOfSet", u"DISCNUMBER"},
    {u"WM/BeatsPerMinute", u"BPM"},
    {u"WM/InitialKey", u"KEY"},
    {u"WM/Conductor", u"CONDUCTOR"},
    {u"WM/Writer", u"LYRICIST"},
    {u"WM/Produced", u"PRODUCED"},
    {u"WM/Studio", u"STUDIO"},
    {u"WM/Publisher", u"PUBLISHER"},
    {u"WM/EncodedBy", u"ENCODEDBY"},
    {u"WM/EncodingSettings", u"SOFTWARESETTINGS"},
    {u"WM/ISRC", u"ISRC"},
    {u"WM/CatalogNo", u"CATALOGNUMBER"},
    {u"WM/SetSubTitle", u"DISCSUBTITLE"},
    {u"WM/PartOfSeries", u"PARTOFSERIES"},
    {u"WM/Language", u"LANGUAGE"},
    {u"WM/Media", u"MEDIA"},
    {u"WM/Producer", u"PRODUCER"},
    {u"WM/Arranger", u"ARRANGER"},
    {u"WM/Engineer", u"ENGINEER"},
    {u"WM/DJMixer", u"DJMIXER"},
    {u"WM/Mixer", u"MIXER"},
    {u"WM/TIPL", u"TIPL"},
    {u"WM/TMCL", u"TMCL"},
    {u"WM/SharedUserRating", u"RATING"},
    {u"WM/Popularity", u"POPULARITY"},
    {u"WM/Quality", u"QUALITY"},
    {u"WM/Mood", u"MOOD"},
    {u"WM/Situation", u"SITUATION"},
    {u"WM/Preference", u"PREFERENCE"},
    {u"Description", u"COMMENT"},
    {u"WM/Lyrics", u"LYRICS"},
    {u"WM/Tempo", u"TEMPO"},
    {u"WM/ArtistSortOrder", u"ARTISTSORT"},
    {u"WM/TitleSortOrder", u"TITLESORT"},
    {u"WM/AlbumArtistSortOrder", u"ALBUMARTISTSORT"},
    {u"WM/AlbumSortOrder", u"ALBUMSORT"},
    {u"WM/OriginalArtist", u"ORIGINALARTIST"},
    {u"WM/OriginalTitle", u"ORIGINALTITLE"},
    {u"WM/OriginalLyricist", u"ORIGINALLYRICIST"},
    {u"WM/OriginalFilename", u"ORIGINALFILENAME"},
    {u"WM/OriginalReleaseYear", u"ORIGINALRELEASEDATE"},
    {u"WM/PromotionURL", u"URL"},
    {u"WM/AuthorURL", u"ARTISTURL"},
    {u"WM/AudioFileURL", u"AUDIOFILEURL"},
    {u"WM/BuyCDURL", u"BUYCDURL"},
    {u"WM/PublisherURL", u"PUBLISHERURL"},
    {u"WM/RadioURL", u"RADIOSTATIONURL"},
    {u"CopyrightURL", u"COPYRIGHTURL"},
    {u"WM/AudioSourceURL", u"OFFICIALAUDIOSOURCEURL"},
    {u"WM/PaymentURL", u"PAYMENTURL"},
    {u"WM/FileOwner", u"FILEOWNER"},
    {u"WM/RadioStationName", u"RADIOSTATIONNAME"},
    {u"WM/RadioStationOwner", u"RADIOSTATIONOWNER"},
    {u"WM/Playcount", u"PLAYCOUNT"},
};

// Save direction only.
constexpr TWMAName kSaveOnly[] = {{u"WM/Year", u"YEAR"}, {u"WM/PartOfSet", u"DISC"}};

}  // namespace

std::u16string WMALoadName(const std::u16string& attributeName) {
    // The tables indexed once: every attribute of every file loaded asks.
    static const std::unordered_map<std::u16string_view, std::u16string_view> kLoadNames = [] {
        // Technical names go in first with an empty view. Emplace never overwrites, so if a name
        // ever sat in both tables, the technical entry would win and the attribute would load as
        // no item.
        std::unordered_map<std::u16string_view, std::u16string_view> names;
        for (const char16_t* name : kTechnical) names.emplace(name, std::u16string_view());
        for (const TWMAName& entry : kNames) names.emplace(entry.Attribute, entry.Name);
        return names;
    }();
    // The lookup is exact and case-sensitive. An unlisted "MyTag" loads as "MyTag", while
    // "Duration" gives an empty string.
    const auto found = kLoadNames.find(attributeName);
    return found == kLoadNames.end() ? attributeName : std::u16string(found->second);
}

std::u16string WMASaveName(const std::u16string& itemName) {
    // Comparing against the upper-case name column makes saving case-insensitive, unlike loading.
    const std::u16string upper = WMAUpperCase(itemName);
    // Save-only pairs give extra item names a target without a load entry. YEAR saves to
    // "WM/Year", although "WM/Year" loads as RECORDINGDATE. DISC saves to "WM/PartOfSet", which
    // loads as DISCNUMBER.
    for (const TWMAName& entry : kSaveOnly)
        if (upper == entry.Name) return entry.Attribute;
    for (const TWMAName& entry : kNames)
        if (upper == entry.Name) return entry.Attribute;
    // The original spelling is returned, not the upper-cased one, so "myTag" saves as "myTag".
    return itemName;
}

}  // namespace velmora
