/*
 * Carries out file-system changes on native byte paths through POSIX calls and turns a failing
 * errno into words for the caller. Renames go through RenameNoReplace, which returns a cause code
 * instead of replacing the target. MoveFile falls back to CopyFileNoReplace and a delete only when
 * that code says the paths lie on different file systems. The path helpers work on '/'-separated
 * text without touching the disk.
 */
#include "app/services/FileOperations.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "app/services/FailureText.h"
#include "app/services/FileCopy.h"
#include "app/services/NativePath.h"

namespace corvane {

namespace {

// Returns false so that callers can write success || Fail(...). A null error simply drops the
// reason.
bool Fail(QString* error, const QString& why) {
    if (error) *error = why;
    return false;
}

}  // namespace

bool RenameEntry(const QString& from, const QString& to, QString* error) {
    const int cause = RenameNoReplace(from, to);
    return cause == 0 || Fail(error, SystemErrorText(cause));
}

bool MoveFile(const QString& from, const QString& to, QString* error) {
    const int cause = RenameNoReplace(from, to);
    if (cause == 0) return true;
    if (cause != EXDEV) return Fail(error, SystemErrorText(cause));
    QString why;
    if (!CopyFileNoReplace(from, to, &why)) return Fail(error, why);
    if (RemoveFile(from, &why)) return true;
    RemoveFile(to);  // never two of them: the original stays where it was
    return Fail(error, QStringLiteral("the original could not be deleted (%1), so it was left where it was").arg(why));
}

bool DeleteFile(const QString& path, QString* error) {
    struct stat info {};
    // lstat rather than stat, so a symbolic link is itself deleted, not the file it points to.
    if (::lstat(NativePath(path).c_str(), &info) != 0 && errno == ENOENT) return true;
    if (S_ISDIR(info.st_mode)) return Fail(error, SystemErrorText(EISDIR));
    return ::unlink(NativePath(path).c_str()) == 0 || Fail(error, SystemErrorText(errno));
}

bool CreateFolderPath(const QString& path, QString* error) {
    const std::string name = NativePath(path);
    // Creates each prefix that ends before a '/', then the whole path: "/a/b" tries "/a" and then
    // "/a/b". The search starts at 1, so a leading '/' never yields an empty prefix, and folders
    // already there pass through EEXIST.
    for (size_t end = name.find('/', 1);; end = name.find('/', end + 1)) {
        const std::string part = name.substr(0, end);
        if (!part.empty() && ::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            return Fail(error, SystemErrorText(errno));
        if (end == std::string::npos) break;
    }
    struct stat info {};
    // EEXIST also comes from a plain file of that name, so the result is checked to be a folder.
    if (::stat(name.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return Fail(error, SystemErrorText(ENOTDIR));
    return true;
}

QString FolderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0) return QString();
    // "/x" gives "/", "a/b" gives "a", and a bare name gives an empty folder.
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString NameOf(const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); }

QString JoinPath(const QString& folder, const QString& name) {
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

bool IsInsideFolder(const QString& path, const QString& folder) {
    if (folder.isEmpty()) return false;
    // The added separator keeps "/music2/x" outside "/music", and the length test keeps the folder
    // itself outside.
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    return path.startsWith(prefix) && path.size() > prefix.size();
}

}  // namespace corvane
