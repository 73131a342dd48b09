// TAudioTag: the program's flat record of one audio file: the sixteen editable
// fields, one cover picture, the duration, and what a save may write.
#pragma once

#include <array>

#include <QByteArray>
#include <QString>

#include "app/services/FileIdentity.h"

namespace corvane {

// The kind of file as judged by its extension; informational only.
enum TAudioFileType : quint8 { aftUnknown, aftMP3, aftFLAC, aftMP4, aftWMA, aftOGG, aftAPE, aftWAV };

TAudioFileType FileTypeFromExtension(const QString& fileName);

// The sixteen editable fields, in the order the editors apply them.
enum class TTagField {
    Title, Artist, Album, Year, Track, Genre, Disc, BPM, AlbumArtist,
    Composer, OrigArtist, Copyright, URL, EncodedBy, Comment, Lyrics
};
constexpr int kTagFieldCount = 16;
constexpr std::array<TTagField, kTagFieldCount> kTagFields = {
    TTagField::Title,  TTagField::Artist,      TTagField::Album,    TTagField::Year,
    TTagField::Track,  TTagField::Genre,       TTagField::Disc,     TTagField::BPM,
    TTagField::AlbumArtist, TTagField::Composer, TTagField::OrigArtist, TTagField::Copyright,
    TTagField::URL,    TTagField::EncodedBy,   TTagField::Comment,  TTagField::Lyrics};

// A set of fields, one bit per TTagField.
using TFieldMask = quint32;
constexpr TFieldMask FieldBit(TTagField field) { return TFieldMask(1) << static_cast<int>(field); }
constexpr TFieldMask kAllFields = (TFieldMask(1) << kTagFieldCount) - 1;

// How the window presents a field: its label and whether it is a multi-line memo.
struct TTagFieldInfo {
    TTagField Field;
    const char* EditorName;
    const char* Caption;
    bool MultiLine;
};
const TTagFieldInfo& TagFieldInfo(TTagField field);

struct TAudioTag {
    QString FileName;  // full path; also the record's key in the tag cache
    TAudioFileType FileType = aftUnknown;
    QString Title;
    QString Artist;
    QString Album;
    QString Year;
    QString Track;
    QString Genre;
    QString Comment;
    QString Disc;
    QString BPM;
    QString AlbumArtist;
    QString Composer;
    QString OrigArtist;
    QString Copyright;
    QString URL;
    QString EncodedBy;
    QString Lyrics;
    QString CoverMime;     // empty when there is no cover
    QByteArray CoverData;  // the picture's bytes exactly as stored
    qint32 DurationSec = 0;
    bool Modified = false;  // must be written by the next save

    // What a save may write. A record that could not be read from its file
    // knows nothing of the file's values, so only the fields the user set are
    // written into it; and a cover is written only when the user loaded or
    // cleared one, so pictures the user never touched stay exactly as stored.
    bool Loaded = false;             // filled from the file
    TFieldMask ChangedFields = 0;    // set by the user since the file was read
    bool CoverChanged = false;       // loaded or cleared by the user since the file was read
    TFileIdentity Identity;          // the file as last read or written

    QString& Field(TTagField field);
    const QString& Field(TTagField field) const;
};

// True when every text field is blank (control characters and spaces only)
// and there is no cover.
bool IsAudioTagEmpty(const TAudioTag& tag);

// A play time in seconds as whole seconds, halves to even; 0 when it is not a
// usable number.
qint32 RoundPlayTime(double seconds);

}  // namespace corvane
