/*
 * Turns failures of file operations into short phrases for the user. WriteBlocker and FailureCause
 * first examine the file and its folder with stat and access, so a missing, empty or read-only
 * file is named as such. Only after that does CodeText put the tag library's result code into
 * words. SystemErrorText does the same for errno values. Paths pass through NativePath before
 * reaching the system calls.
 */
#include "app/services/FailureText.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/services/NativePath.h"
#include "tags/core/FileUtil.h"
#include "tags/core/Results.h"
#include "tags/core/Tags.h"

namespace corvane {

namespace {

// For example, "a.mp3" gives ".", "/a.mp3" gives "/" and "/m/a.mp3" gives "/m".
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The library's codes in the program's words.
QString CodeText(int code) {
    switch (code) {
    case velmora::result::kInvalidInput: return QStringLiteral("the file no longer exists");
    case velmora::result::kCannotOpen: return QStringLiteral("the file cannot be opened");
    case velmora::result::kReadError: return QStringLiteral("the file could not be read");
    case velmora::result::kWriteError: return QStringLiteral("the file could not be written");
    case velmora::result::kDamaged: return QStringLiteral("the file's tag is damaged, so nothing was written");
    case velmora::result::kUnsupportedVersion: return QStringLiteral("the file's tag has a version this program does not support");
    case velmora::result::kWrongKind: return QStringLiteral("the file is not of the kind its tag format needs");
    case velmora::result::kContainerTooLarge: return QStringLiteral("the file would grow past its format's size limit");
    case velmora::result::kCannotOpenExclusive: return QStringLiteral("the file is in use or cannot be opened for writing");
    // An unlisted code still shows its number and the library's own message for it.
    default:
        return QStringLiteral("the tag library could not handle this file (code %1: %2)")
            .arg(code)
            .arg(QString::fromLatin1(velmora::ResultMessage(code)));
    }
}

}  // namespace

QString SystemErrorText(int error) {
    switch (error) {
    case ENOSPC:
    // Running out of space and running out of quota read the same to the user.
    case EDQUOT: return QStringLiteral("not enough space on the disk");
    case EROFS: return QStringLiteral("the disk is read-only");
    case EACCES:
    case EPERM: return QStringLiteral("permission denied");
    case ENOENT: return QStringLiteral("the file no longer exists");
    case EISDIR: return QStringLiteral("it is a folder, not a file");
    case EIO: return QStringLiteral("the disk reported an input/output error");
    case EEXIST:
    case ENOTEMPTY: return QStringLiteral("a file or folder of that name already exists");
    case ENAMETOOLONG: return QStringLiteral("the name is too long");
    case ENOTDIR: return QStringLiteral("a part of the path is not a folder");
    case EBUSY: return QStringLiteral("it is in use");
    // Any other value falls back to strerror's text, decoded from the local 8-bit encoding.
    default: return QString::fromLocal8Bit(std::strerror(error));
    }
}

QString WriteBlocker(const QString& path) {
    const std::string name = NativePath(path);
    struct stat info {};
    // stat follows symbolic links, so a link whose target is gone reads as a missing file.
    if (::stat(name.c_str(), &info) != 0) return QStringLiteral("the file no longer exists");
    if (!S_ISREG(info.st_mode)) return QStringLiteral("it is not a regular file");
    // The tag library's own check comes first; access() then also catches a file on a read-only
    // mount, told apart by EROFS.
    if (velmora::IsReadOnly(name)) return QStringLiteral("the file is read-only");
    if (::access(name.c_str(), W_OK) != 0)
        return errno == EROFS ? QStringLiteral("the disk is read-only") : QStringLiteral("the file is read-only");
    // A rewrite and the backup copy are new files beside it.
    if (::access(FolderOf(name).c_str(), W_OK) != 0) {
        // errno still holds the failing access() result here, since nothing has run in between.
        if (errno == EROFS) return QStringLiteral("the disk is read-only");
        return QStringLiteral("the folder is read-only");
    }
    return QString();
}

QString FailureCause(const QString& path, int code) {
    const std::string name = NativePath(path);
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0) return QStringLiteral("the file no longer exists");
    // An empty file is named before the result code is considered, whatever code the library
    // returned.
    if (info.st_size == 0) return QStringLiteral("the file is empty");
    // The "not audio" wording is used only for these two codes; any other code on an unrecognised
    // file still goes to CodeText.
    if (velmora::GetAudioFormat(name) == velmora::afUnknown &&
        (code == velmora::result::kUnexpected || code == velmora::result::kWrongKind))
        return QStringLiteral("it is not an audio format this library knows");
    return CodeText(code);
}

}  // namespace corvane
