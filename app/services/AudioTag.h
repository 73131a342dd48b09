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
    QString FileName;  // full path; also the record's key in the tag cache (see NativePath.h)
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
    // The front cover. The tag cache never holds picture bytes (a large folder
    // would hold hundreds of megabytes of them): they are read for the shown
    // file only (ITagService::LoadCover), and a record carries them only while
    // a picture the user loaded waits to be saved (CoverChanged).
    QString CoverMime;
    QByteArray CoverData;
    qint32 DurationSec = 0;
    bool Modified = false;  // holds edits not yet saved (see HasPendingEdits)

    // What a save may write: only what the user changed, onto the file's tags
    // as they are at save time, so changes made meanwhile by another program
    // are kept and pictures the user never touched stay exactly as stored.
    bool Loaded = false;             // filled from the file
    TFieldMask ChangedFields = 0;    // set by the user since the file was read
    bool CoverChanged = false;       // loaded (CoverData) or cleared (empty) by the user
    bool RemoveAll = false;          // "Remove Tags": every tag of the file goes
    QString SaveError;               // why the last save of these edits failed; empty when it did not
    TFileIdentity Identity;          // the file as last read or written

    QString& Field(TTagField field);
    const QString& Field(TTagField field) const;
    bool HasPendingEdits() const { return RemoveAll || ChangedFields != 0 || CoverChanged; }
};

// Sets a field as the user's edit: marked for the next save when the value
// differs from the one held. Returns whether it changed.
bool SetEditedField(TAudioTag& tag, TTagField field, const QString& value);

// True when every text field is blank (control characters and spaces only)
// and there is no cover.
bool IsAudioTagEmpty(const TAudioTag& tag);

// A play time in seconds as whole seconds, halves to even; 0 when it is not a
// usable number.
qint32 RoundPlayTime(double seconds);

}  // namespace corvane
