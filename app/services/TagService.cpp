#include "app/services/TagService.h"

#include <array>
#include <exception>

#include <QFile>

#include "app/services/FileCopy.h"
#include "tags/core/FileUtil.h"
#include "tags/core/Tags.h"

namespace corvane {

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

constexpr char16_t kCoverName[] = u"Cover art 1";

std::string NativeName(const QString& fileName) { return QFile::encodeName(fileName).toStdString(); }

QString ErrorText(const std::exception& e) { return QString::fromLocal8Bit(e.what()); }

bool SaveSucceeded(int code) { return code == velmora::result::kSuccess || code == velmora::result::kNothingToSave; }

void PrepareContainer(velmora::TTags& tags) {
    tags.ParseAudioAttributes = true;
    tags.ParseCoverArts = true;
}

void ReadAudioTag(const velmora::TTags& tags, TAudioTag& tag) {
    for (const TFieldNames& entry : kFieldNames) {
        for (const char16_t* name : entry.Names) {
            if (name == nullptr) break;
            std::u16string value = tags.GetText(name);
            if (value.empty()) continue;
            tag.Field(entry.Field) = QString::fromStdU16String(value);
            break;
        }
    }
    if (tag.Year.size() >= 4) tag.Year.truncate(4);  // a full date keeps its year

    tag.DurationSec = 0;
    try {
        tag.DurationSec = RoundPlayTime(tags.SourceAudioAttributes.PlayTime());
    } catch (const std::exception&) {
        tag.DurationSec = 0;
    }

    tag.CoverMime.clear();
    tag.CoverData.clear();
    if (tags.CoverArtCount() > 0) {
        const velmora::TCoverArt* picture = tags.CoverArt(kCoverName);
        if (picture != nullptr && !picture->Stream.Bytes().empty()) {
            const std::vector<uint8_t>& bytes = picture->Stream.Bytes();
            tag.CoverMime = QString::fromStdU16String(picture->MIMEType);
            tag.CoverData = QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
        }
    }
    tag.Modified = false;
}

// A blank record writes empty texts, so no item of spaces is left behind.
void WriteAudioTag(velmora::TTags& tags, const TAudioTag& tag, bool blank) {
    for (const TFieldNames& entry : kFieldNames) {
        if (!tag.Loaded && (tag.ChangedFields & FieldBit(entry.Field)) == 0) continue;
        tags.SetText(entry.Names[0], blank ? std::u16string() : tag.Field(entry.Field).toStdU16String());
    }
    if (!tag.CoverChanged) return;  // the file's pictures stay exactly as stored
    tags.DeleteAllCoverArts();
    if (tag.CoverData.isEmpty()) return;
    velmora::TMemoryStream stream(std::vector<uint8_t>(tag.CoverData.begin(), tag.CoverData.end()));
    tags.AddCoverArt(kCoverName, stream, tag.CoverMime.toStdU16String());
}

// Whether an empty record means "remove every tag": only when the user
// emptied it (a record that could not be read must have been cleared
// entirely), and never when that would take pictures the user did not clear.
bool RemovesAllTags(const TAudioTag& tag, const velmora::TTags& file) {
    if (!IsAudioTagEmpty(tag)) return false;
    const bool userCleared = tag.Loaded ? (tag.ChangedFields != 0 || tag.CoverChanged) : tag.ChangedFields == kAllFields;
    return userCleared && (tag.CoverChanged || file.CoverArtCount() == 0);
}

// Puts the backup's content back unless the file still holds it.
void RestoreBackup(const QString& fileName, const QString& backup) {
    try {
        if (!QFile::exists(backup) || SameFileContent(fileName, backup)) return;
        QString ignored;
        CopyFileReplacing(backup, fileName, &ignored);
    } catch (...) {
        // Best effort: the backup stays beside the file either way.
    }
}

}  // namespace

bool TTagService::LoadTag(const QString& fileName, TAudioTag& tag) {
    FLastError.clear();
    tag = TAudioTag();
    try {
        const std::string name = NativeName(fileName);
        if (!velmora::FileExists(name)) {
            FLastError = QStringLiteral("File not found.");
            return false;
        }
        velmora::TTags tags;
        PrepareContainer(tags);
        const int code = tags.LoadFromFile(name);
        if (code != velmora::result::kSuccess) {
            FLastError = QStringLiteral("Velmora load error: %1").arg(code);
            return false;
        }
        TAudioTag loaded;
        loaded.FileName = fileName;
        loaded.FileType = FileTypeFromExtension(fileName);
        ReadAudioTag(tags, loaded);
        loaded.Loaded = true;
        tag = std::move(loaded);
        return true;
    } catch (const std::exception& e) {
        FLastError = ErrorText(e);
    } catch (...) {
        FLastError = QStringLiteral("Unexpected error while reading the tags.");
    }
    tag = TAudioTag();
    return false;
}

bool TTagService::SaveTag(const TAudioTag& tag) {
    FLastError.clear();
    const QString backup = BackupFileName(tag.FileName);
    try {
        if (!velmora::FileExists(NativeName(tag.FileName))) {
            FLastError = QStringLiteral("File not found.");
            return false;
        }
        // A record that was never read and that the user did not touch has
        // nothing to say about the file.
        if (!tag.Loaded && tag.ChangedFields == 0 && !tag.CoverChanged) return true;
        if (FTransactional) {
            QString error;
            if (!CopyFileReplacing(tag.FileName, backup, &error)) {
                FLastError = QStringLiteral("Backup failed: %1").arg(error);
                return false;
            }
        }
    } catch (const std::exception& e) {
        FLastError = QStringLiteral("Backup failed: %1").arg(ErrorText(e));
        return false;
    }

    QString error;
    try {
        error = Write(tag);
        if (error.isEmpty() && FTransactional && QFile::exists(backup)) {
            QFile file(backup);
            if (!file.remove()) error = QStringLiteral("Cannot delete the backup \"%1\": %2").arg(backup, file.errorString());
        }
    } catch (const std::exception& e) {
        error = ErrorText(e);
    } catch (...) {
        error = QStringLiteral("Unexpected error while writing the tags.");
    }
    if (error.isEmpty()) return true;

    FLastError = error;
    if (FTransactional) RestoreBackup(tag.FileName, backup);
    return false;
}

QString TTagService::Write(const TAudioTag& tag) {
    const std::string name = NativeName(tag.FileName);
    velmora::TTags tags;
    PrepareContainer(tags);
    int code = tags.LoadFromFile(name);
    if (code != velmora::result::kSuccess) return QStringLiteral("Velmora load error: %1").arg(code);

    if (RemovesAllTags(tag, tags)) {
        code = tags.RemoveTagFromFile(name, velmora::ttAutomatic);
        return SaveSucceeded(code) ? QString() : QStringLiteral("Velmora remove error: %1").arg(code);
    }
    WriteAudioTag(tags, tag, IsAudioTagEmpty(tag));
    code = tags.SaveToFile(name, velmora::ttAutomatic);
    return SaveSucceeded(code) ? QString() : QStringLiteral("Velmora save error: %1").arg(code);
}

}  // namespace corvane
