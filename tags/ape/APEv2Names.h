// The few names that the APEv2 mapping translates; every other key is the
// universal name itself.
#pragma once

#include <cstdint>
#include <string>

#include "tags/core/Text.h"

namespace velmora::apev2names {

inline constexpr char16_t kTrack[] = u"TRACK";
inline constexpr char16_t kTrackNumber[] = u"TRACKNUMBER";
inline constexpr char16_t kTotalTracks[] = u"TOTALTRACKS";
inline constexpr char16_t kDiscNumber[] = u"DISCNUMBER";
inline constexpr char16_t kTotalDiscs[] = u"TOTALDISCS";
inline constexpr char16_t kCoverArtFront[] = u"Cover Art (Front)";
// A universal value beginning so stands for a binary item; it is never written.
inline constexpr char16_t kBinaryPrefix[] = u"BINARY";

// Cover items are named after their picture type, in the ID3v2 numbering
// (the names other APEv2 writers use); a picture of type 0 goes under the front cover's name.
inline constexpr const char16_t* kCoverArtKeys[21] = {
    u"Cover Art (Other)",         u"Cover Art (Icon)",           u"Cover Art (Other Icon)",
    u"Cover Art (Front)",         u"Cover Art (Back)",           u"Cover Art (Leaflet)",
    u"Cover Art (Media)",         u"Cover Art (Lead Artist)",    u"Cover Art (Artist)",
    u"Cover Art (Conductor)",     u"Cover Art (Band)",           u"Cover Art (Composer)",
    u"Cover Art (Lyricist)",      u"Cover Art (Recording Location)", u"Cover Art (During Recording)",
    u"Cover Art (During Performance)", u"Cover Art (Video Capture)", u"Cover Art (Fish)",
    u"Cover Art (Illustration)",  u"Cover Art (Band Logotype)",  u"Cover Art (Publisher Logotype)"};

inline std::u16string CoverArtKey(uint32_t pictureType) {
    return pictureType > 0 && pictureType < 21 ? kCoverArtKeys[pictureType] : kCoverArtFront;
}
// The picture type a cover key names; -1 for a key of no type.
inline int PictureTypeOfKey(const std::u16string& key) {
    for (int type = 0; type < 21; ++type)
        if (SameText(key, kCoverArtKeys[type])) return type;
    return -1;
}

// Keys whose "number/total" text gives TRACKNUMBER and TOTALTRACKS.
inline bool IsTrack(const std::u16string& key) { return SameText(key, kTrack) || SameText(key, kTrackNumber); }
// Involvement lists, stored as pairs of CR LF ended lines.
inline bool IsList(const std::u16string& key) { return SameText(key, u"TIPL") || SameText(key, u"TMCL"); }
// Names that the track and disc items are built from.
inline bool IsNumberPart(const std::u16string& name) {
    return SameText(name, kTrackNumber) || SameText(name, kTotalTracks) || SameText(name, kDiscNumber) ||
           SameText(name, kTotalDiscs);
}

}  // namespace velmora::apev2names
