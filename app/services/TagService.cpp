#include "app/services/TagService.h"

#include <array>
#include <exception>

#include "app/services/FailureText.h"
#include "app/services/FileCopy.h"
#include "app/services/NativePath.h"
#include "app/services/TextRules.h"
#include "tags/core/FileUtil.h"
#include "tags/core/FormatBinding.h"
#include "tags/core/Tags.h"

namespace corvane {

struct TTagImage {
    velmora::TTags Tags;
};

namespace {

// Universal item names per field, in write order. A load takes the first name
// that yields a value; a save writes the first name only, so alternative names
// stay as the file has them.
struct TFieldNames {
    TTagField Field;
    std::array<const char16_t*, 4> Names;  // unused slots are null
};

constexpr TFieldNames kFieldNames[kTagFieldCount] = {
    {TTagField::Title, {u"TITLE"}},
    {TTagField::Artist, {u"ARTIST"}},
    {TTagField::Album, {u"ALBUM"}},
    {TTagField::Year, {u"YEAR", u"DATE", u"RELEASEDATE", u"ORIGINALRELEASEDATE"}},
    {TTagField::Track, {u"TRACKNUMBER", u"TRACK"}},
    {TTagField::Genre, {u"GENRE"}},
    {TTagField::Comment, {u"COMMENT"}},
    {TTagField::Disc, {u"DISCNUMBER", u"DISC"}},
    {TTagField::BPM, {u"BPM"}},
    {TTagField::AlbumArtist, {u"ALBUMARTIST"}},
    {TTagField::Composer, {u"COMPOSER"}},
    {TTagField::OrigArtist, {u"ORIGINALARTIST", u"ORIGARTIST"}},
    {TTagField::Copyright, {u"COPYRIGHT"}},
    {TTagField::URL, {u"URL"}},
    {TTagField::EncodedBy, {u"ENCODEDBY"}},
    {TTagField::Lyrics, {u"LYRICS", u"UNSYNCEDLYRICS"}},
};

constexpr uint32_t kFrontCover = 3;  // picture type "Cover (front)"
constexpr uint32_t kOtherPicture = 0;

QString ErrorText(const std::exception& e) { return QString::fromLocal8Bit(e.what()); }

bool SaveSucceeded(int code) { return code == velmora::result::kSuccess || code == velmora::result::kNothingToSave; }

// The picture shown as the cover: the front cover, or where a file has none,
// its first picture of type "Other", which simple taggers write for a cover.
int FrontCoverIndex(const velmora::TTags& tags) {
    for (uint32_t type : {kFrontCover, kOtherPicture})
        for (int i = 0; i < tags.CoverArtCount(); ++i)
            if (tags.CoverArts[static_cast<size_t>(i)]->CoverType == type) return i;
    return -1;
}

void ReadAudioTag(const velmora::TTags& tags, TAudioTag& tag) {
    for (const TFieldNames& entry : kFieldNames) {
        QString& value = tag.Field(entry.Field);
        value.clear();
        for (const char16_t* name : entry.Names) {
            if (name == nullptr) break;
            std::u16string text = tags.GetText(name);
            if (text.empty()) continue;
            value = QString::fromStdU16String(text);
            break;
        }
    }
    if (tag.Year.size() >= 4) tag.Year.truncate(4);  // a full date keeps its year
    tag.CoverMime.clear();
    tag.CoverData.clear();
    tag.Modified = false;
}

qint32 DurationOf(const velmora::TTags& tags) {
    try {
        return RoundPlayTime(tags.SourceAudioAttributes.PlayTime());
    } catch (const std::exception&) {
        return 0;
    }
}

// The URL field is a link: an ID3v2 tag keeps it in a WXXX frame. A text item
// of that name (TXXX) is replaced by the link rather than kept beside it.
void WriteURL(velmora::TTags& tags, const QString& url) {
    for (int i = tags.Count() - 1; i >= 0; --i) {
        const velmora::TTag& item = *tags.Tags[static_cast<size_t>(i)];
        if (SameTextAscii(QString::fromStdU16String(item.Name), QStringLiteral("URL")) &&
            item.ExtTagType != velmora::ettWXXX)
            tags.Delete(i);
    }
    const int index = tags.SetText(u"URL", url.toStdU16String());
    if (index >= 0) tags.Tags[static_cast<size_t>(index)]->ExtTagType = velmora::ettWXXX;
}

// A new front cover takes the place of the shown one, keeping its description;
// the file's other pictures stay as they are.
void WriteCover(velmora::TTags& tags, const TAudioTag& tag) {
    const int front = FrontCoverIndex(tags);
    if (tag.CoverData.isEmpty()) {
        if (front >= 0) tags.DeleteCoverArt(front);
        return;
    }
    velmora::TCoverArt* picture = front >= 0 ? tags.CoverArts[static_cast<size_t>(front)].get() : nullptr;
    if (picture == nullptr) {
        picture = tags.AddCoverArt(u"Cover art " + QString::number(tags.CoverArtCount() + 1).toStdU16String());
        if (picture == nullptr) throw std::runtime_error("no memory for the picture");
        // ID3v2 wants the descriptions of a file's pictures to differ.
        bool emptyTaken = false;
        for (const auto& other : tags.CoverArts)
            if (other.get() != picture && other->Description.empty()) emptyTaken = true;
        picture->Description = emptyTaken ? std::u16string(u"Cover (front)") : std::u16string();
    }
    picture->Stream = velmora::TMemoryStream(std::vector<uint8_t>(tag.CoverData.begin(), tag.CoverData.end()));
    picture->MIMEType = tag.CoverMime.toStdU16String();
    picture->PictureFormat = velmora::PictureFormatFromMIMEType(picture->MIMEType);
    picture->CoverType = kFrontCover;
}

// The user's edits onto the file's tags as loaded now.
void WriteChanges(velmora::TTags& tags, const TAudioTag& tag) {
    for (const TFieldNames& entry : kFieldNames) {
        if ((tag.ChangedFields & FieldBit(entry.Field)) == 0) continue;
        // Blank text is no value: the item goes rather than a value of spaces.
        QString value = tag.Field(entry.Field);
        if (TrimControl(value).isEmpty()) value.clear();
        if (entry.Field == TTagField::URL) WriteURL(tags, value);
        else tags.SetText(entry.Names[0], value.toStdU16String());
    }
    if (tag.CoverChanged) WriteCover(tags, tag);
}

bool HoldsNothing(const velmora::TTags& tags) {
    for (const auto& item : tags.Tags)
        if (!TrimControl(QString::fromStdU16String(item->Value)).isEmpty()) return false;
    return tags.CoverArtCount() == 0;
}

// A whole copy of a container: items, pictures and native objects. An item's
// copy does not carry whether it is a TXXX or a WXXX frame; without that a
// link would come back as a text frame too.
bool CopyContainer(velmora::TTags& destination, const velmora::TTags& source) {
    if (!destination.Assign(source, true) || destination.Count() != source.Count()) return false;
    for (int i = 0; i < source.Count(); ++i)
        destination.Tags[static_cast<size_t>(i)]->ExtTagType = source.Tags[static_cast<size_t>(i)]->ExtTagType;
    return true;
}

TTagImagePtr ImageOf(const velmora::TTags& tags) {
    auto image = std::make_shared<TTagImage>();
    image->Tags.ParseCoverArts = true;
    if (!CopyContainer(image->Tags, tags)) throw std::runtime_error("no memory for the undo snapshot");
    return image;
}

// Whether the file is audio the library positively recognises: by its
// content, or because a tag format loaded from it. A tag is never written into
// anything else (an empty file, a text file named like a song).
bool IsKnownAudio(const velmora::TTags& tags, const std::string& name) {
    if (velmora::GetAudioFormat(name) != velmora::afUnknown) return true;
    for (const velmora::TFormatBinding* binding : velmora::FormatBindings())
        if (binding->Loaded(tags)) return true;
    return false;
}

void Prepare(velmora::TTags& tags, bool pictures, bool attributes) {
    tags.ParseAudioAttributes = attributes;
    tags.ParseCoverArts = pictures;
}

}  // namespace

bool TTagService::LoadTag(const QString& fileName, TAudioTag& tag, QString* error) const {
    tag = TAudioTag();
    QString why;
    try {
        const std::string name = NativePath(fileName);
        if (!velmora::FileExists(name)) {
            why = QStringLiteral("File not found.");
        } else {
            velmora::TTags tags;
            Prepare(tags, false, true);
            const int code = tags.LoadFromFile(name);
            if (code != velmora::result::kSuccess) {
                why = QStringLiteral("Cannot read the tags: %1.").arg(FailureCause(fileName, code));
            } else {
                tag.FileName = fileName;
                tag.FileType = FileTypeFromExtension(fileName);
                ReadAudioTag(tags, tag);
                tag.DurationSec = DurationOf(tags);
                tag.Loaded = true;
                return true;
            }
        }
    } catch (const std::exception& e) {
        why = ErrorText(e);
    } catch (...) {
        why = QStringLiteral("Unexpected error while reading the tags.");
    }
    tag = TAudioTag();
    if (error) *error = why;
    return false;
}

bool TTagService::LoadCover(const QString& fileName, QByteArray& data, QString& mime) const {
    data.clear();
    mime.clear();
    try {
        velmora::TTags tags;
        Prepare(tags, true, false);
        tags.OnlyParseCoverArts = true;
        if (tags.LoadFromFile(NativePath(fileName)) != velmora::result::kSuccess) return false;
        const int front = FrontCoverIndex(tags);
        if (front < 0) return false;
        const velmora::TCoverArt& picture = *tags.CoverArts[static_cast<size_t>(front)];
        const std::vector<uint8_t>& bytes = picture.Stream.Bytes();
        if (bytes.empty()) return false;
        data = QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
        mime = QString::fromStdU16String(picture.MIMEType);
        return true;
    } catch (...) {
        data.clear();
        mime.clear();
        return false;
    }
}

TSaveResult TTagService::SaveTag(const TAudioTag& tag, bool keepImage) const {
    if (!tag.HasPendingEdits()) {
        TSaveResult result;
        result.Ok = true;
        result.Record = tag;
        return result;
    }
    // Pictures are loaded only when they may change, or when the tag may end
    // up empty (a file that still holds a picture keeps its tags).
    bool pictures = tag.CoverChanged || tag.RemoveAll || keepImage;
    for (TTagField field : kTagFields)
        if ((tag.ChangedFields & FieldBit(field)) && TrimControl(tag.Field(field)).isEmpty()) pictures = true;
    const QString what = tag.RemoveAll ? QStringLiteral("remove the tags") : QStringLiteral("save the tags");
    TSaveResult saved = Guarded(tag.FileName, what, [&](TSaveResult& result) -> QString {
        const std::string name = NativePath(tag.FileName);
        velmora::TTags tags;
        Prepare(tags, pictures, false);
        int code = tags.LoadFromFile(name);
        if (code != velmora::result::kSuccess)
            return QStringLiteral("Cannot read the tags: %1.").arg(FailureCause(tag.FileName, code));
        if (!IsKnownAudio(tags, name))
            return QStringLiteral("Cannot save the tags: %1.").arg(FailureCause(tag.FileName, velmora::result::kUnexpected));
        if (keepImage) result.Before = ImageOf(tags);

        result.Record = tag;
        if (!tag.RemoveAll) {
            WriteChanges(tags, tag);
            ReadAudioTag(tags, result.Record);
        }
        // Emptied entirely by the user: every tag goes rather than empty ones.
        if (tag.RemoveAll || HoldsNothing(tags)) {
            code = tags.RemoveTagFromFile(name, velmora::ttAutomatic);
            if (!SaveSucceeded(code))
                return QStringLiteral("Cannot remove the tags: %1.").arg(FailureCause(tag.FileName, code));
            velmora::TTags none;
            ReadAudioTag(none, result.Record);
            return QString();
        }
        code = tags.SaveToFile(name, velmora::ttAutomatic);
        if (!SaveSucceeded(code)) return QStringLiteral("Cannot save the tags: %1.").arg(FailureCause(tag.FileName, code));
        return QString();
    });
    if (saved.Ok) {
        TAudioTag& record = saved.Record;
        record.Loaded = true;
        record.ChangedFields = 0;
        record.CoverChanged = false;
        record.RemoveAll = false;
        record.SaveError.clear();
    }
    return saved;
}

TSaveResult TTagService::RestoreImage(const QString& fileName, const TTagImage& image) const {
    return Guarded(fileName, QStringLiteral("restore the tags"), [&](TSaveResult& result) -> QString {
        const std::string name = NativePath(fileName);
        velmora::TTags tags;
        Prepare(tags, true, false);
        if (!CopyContainer(tags, image.Tags)) return QStringLiteral("Cannot restore the tags: not enough memory.");
        // Formats the image does not hold must not stay behind: the file is
        // stripped first, then the image's formats are written as they were.
        int code = tags.RemoveTagFromFile(name, velmora::ttAutomatic);
        if (!SaveSucceeded(code))
            return QStringLiteral("Cannot restore the tags: %1.").arg(FailureCause(fileName, code));
        if (tags.Count() > 0 || tags.CoverArtCount() > 0) {
            code = tags.SaveToFile(name, velmora::ttAutomatic);
            if (!SaveSucceeded(code))
                return QStringLiteral("Cannot restore the tags: %1.").arg(FailureCause(fileName, code));
        }
        result.Record.FileName = fileName;
        result.Record.FileType = FileTypeFromExtension(fileName);
        result.Record.Loaded = true;
        ReadAudioTag(tags, result.Record);
        return QString();
    });
}

TSaveResult TTagService::Guarded(const QString& fileName, const QString& what,
                                 const std::function<QString(TSaveResult&)>& write) const {
    TSaveResult result;
    if (!PathExists(fileName)) {
        result.Error = QStringLiteral("File not found.");
        return result;
    }
    // Refused before anything is touched, and said as it is.
    if (const QString blocker = WriteBlocker(fileName); !blocker.isEmpty()) {
        result.Error = QStringLiteral("Cannot %1: %2.").arg(what, blocker);
        return result;
    }
    const bool transactional = FTransactional;
    const QString backup = BackupFileName(fileName);
    if (transactional) {
        QString error;
        if (!CopyFileReplacing(fileName, backup, &error)) {
            result.Error = QStringLiteral("Backup failed: %1.").arg(error);
            return result;
        }
    }

    QString error;
    try {
        error = write(result);
        if (error.isEmpty() && transactional) {
            QString why;
            if (!RemoveFile(backup, &why))
                error = QStringLiteral("Cannot delete the backup \"%1\": %2.").arg(DisplayPath(backup), why);
        }
    } catch (const std::exception& e) {
        error = ErrorText(e);
    } catch (...) {
        error = QStringLiteral("Unexpected error while writing the tags.");
    }
    if (error.isEmpty()) {
        result.Ok = true;
        return result;
    }

    result = TSaveResult();
    result.Error = error;
    if (!transactional || !PathExists(backup)) return result;
    // The file is intact when the write failed before touching it; otherwise
    // the backup goes back over it. Only a backup that could not be put back
    // stays, and the message says where it is.
    QString why;
    if (SameFileContent(fileName, backup) || CopyFileReplacing(backup, fileName, &why)) {
        RemoveFile(backup);
        return result;
    }
    result.Error += QStringLiteral(" The file could not be restored (%1); its original is kept in \"%2\".")
                        .arg(why, DisplayPath(backup));
    return result;
}

}  // namespace corvane
