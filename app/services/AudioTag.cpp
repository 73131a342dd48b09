/*
 * Maps file names to a file kind by extension, and gives the tag record per-field access through
 * tables indexed by TTagField. kFieldInfos and kMembers hold one entry per field in enum order, so
 * a field's integer value picks both its presentation info and its QString member. SetEditedField
 * and IsAudioTagEmpty reach the fields only through that lookup.
 */
#include "app/services/AudioTag.h"

#include <cmath>

#include <QFileInfo>

#include "app/services/TextRules.h"

namespace corvane {

namespace {

struct TExtensionType {
    const char* Extension;
    TAudioFileType Type;
};

// Several extensions share a kind: m4a and mp4 are both aftMP4, and ogg and oga are both aftOGG.
constexpr TExtensionType kExtensionTypes[] = {
    {"mp3", aftMP3}, {"flac", aftFLAC}, {"m4a", aftMP4}, {"mp4", aftMP4}, {"wma", aftWMA},
    {"ogg", aftOGG}, {"oga", aftOGG},   {"ape", aftAPE}, {"wav", aftWAV},
};

// Indexed by static_cast<int>(field), so the entries must stay in TTagField order; reordering them
// would give a field another field's editor and caption.
constexpr TTagFieldInfo kFieldInfos[kTagFieldCount] = {
    {TTagField::Title, "edtTitle", "Title", false},
    {TTagField::Artist, "edtArtist", "Artist", false},
    {TTagField::Album, "edtAlbum", "Album", false},
    {TTagField::Year, "edtYear", "Year", false},
    {TTagField::Track, "edtTrack", "Track:", false},
    {TTagField::Genre, "edtGenre", "Genre", false},
    {TTagField::Disc, "edtDisc", "Disk:", false},
    {TTagField::BPM, "edtBPM", "BPM:", false},
    {TTagField::AlbumArtist, "edtAlbumArtist", "Album Artist:", false},
    {TTagField::Composer, "edtComposer", "Composer:", false},
    {TTagField::OrigArtist, "edtOrigArtist", "Orig.Artist:", false},
    {TTagField::Copyright, "edtCopyright", "Copyright:", false},
    {TTagField::URL, "edtURL", "URL:", false},
    {TTagField::EncodedBy, "edtEncodedBy", "Encoded By:", false},
    {TTagField::Comment, "memComment", "Comment", true},
    {TTagField::Lyrics, "memLyrics", "Lyrics:", true},
};

// The record's member for each field, in TTagField order.
constexpr QString TAudioTag::*kMembers[kTagFieldCount] = {
    &TAudioTag::Title,     &TAudioTag::Artist,     &TAudioTag::Album,     &TAudioTag::Year,
    &TAudioTag::Track,     &TAudioTag::Genre,      &TAudioTag::Disc,      &TAudioTag::BPM,
    &TAudioTag::AlbumArtist, &TAudioTag::Composer, &TAudioTag::OrigArtist, &TAudioTag::Copyright,
    &TAudioTag::URL,       &TAudioTag::EncodedBy,  &TAudioTag::Comment,   &TAudioTag::Lyrics,
};

}  // namespace

TAudioFileType FileTypeFromExtension(const QString& fileName) {
    // suffix() is the text after the last dot, so "live.take.MP3" gives "MP3", which
    // AsciiLowerCase turns into the table's "mp3"; a name without a dot gives an empty suffix and
    // falls through to aftUnknown.
    const QString extension = AsciiLowerCase(QFileInfo(fileName).suffix());
    for (const TExtensionType& entry : kExtensionTypes)
        if (extension == QLatin1String(entry.Extension)) return entry.Type;
    return aftUnknown;
}

const TTagFieldInfo& TagFieldInfo(TTagField field) { return kFieldInfos[static_cast<int>(field)]; }

// Picks the member through the pointer-to-member table, so Field(TTagField::Year) is the same
// QString as tag.Year.
QString& TAudioTag::Field(TTagField field) { return this->*kMembers[static_cast<int>(field)]; }
const QString& TAudioTag::Field(TTagField field) const { return this->*kMembers[static_cast<int>(field)]; }

bool SetEditedField(TAudioTag& tag, TTagField field, const QString& value) {
    QString& held = tag.Field(field);
    // An equal value sets no bit, so retyping the same text does not mark the field for the next
    // save.
    if (held == value) return false;
    held = value;
    tag.ChangedFields |= FieldBit(field);
    return true;
}

bool IsAudioTagEmpty(const TAudioTag& tag) {
    for (TTagField field : kTagFields)
        if (!TrimControl(tag.Field(field)).isEmpty()) return false;
    return tag.CoverData.isEmpty();
}

qint32 RoundPlayTime(double seconds) {
    // The upper bound is the largest qint32, so the cast below stays in range; NaN, infinities and
    // negatives all give 0.
    if (!std::isfinite(seconds) || seconds < 0 || seconds > 2147483647.0) return 0;
    // For example, 2.5 gives 2, 3.5 gives 4 and 180.4 gives 180.
    return static_cast<qint32>(std::nearbyint(seconds));  // the default rounding mode: halves to even
}

}  // namespace corvane
