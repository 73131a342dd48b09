/*
 * Copies files by writing a flushed temporary file beside the target and then renaming it into
 * place. Because of the rename, the target keeps its old content unless the whole copy is written.
 * CopyToTemporary does the copying for both public copy functions. CopyFileReplacing renames over
 * an existing target. CopyFileNoReplace refuses an existing target, compares the copy byte for
 * byte with the source through SameFileContent, and moves it with RenameNoReplace. TFd closes
 * descriptors on every return path, and a failure after the temporary file exists unlinks it.
 */
#include "app/services/FileCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <vector>

#include "app/services/FailureText.h"
#include "app/services/FileIdentity.h"
#include "app/services/NativePath.h"

namespace corvane {

namespace {

// Closes a descriptor when it leaves scope.
class TFd {
public:
    explicit TFd(int fd) : FFd(fd) {}
    ~TFd() {
        if (FFd >= 0) ::close(FFd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }
    // Hands the descriptor back so the caller can close it and check close's own result; the
    // destructor then closes nothing.
    int Release() {
        const int fd = FFd;
        FFd = -1;
        return fd;
    }

private:
    int FFd;
};

// write() may accept fewer bytes than asked, so the loop continues from where it stopped and
// retries after EINTR.
bool WriteAll(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// Copies everything from one descriptor to the other; false with errno set.
bool CopyContent(int from, int to) {
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A read of 0 bytes marks the end of the source.
        if (got == 0) return true;
        if (!WriteAll(to, buffer.data(), got)) return false;
    }
}

// Copies source into a new unique temporary file beside target, flushed to
// disk: its native name, or empty with the cause in words. A new target takes
// the source's permissions (and, when asked, its times), an existing one
// keeps its own permissions.
std::string CopyToTemporary(const QString& source, const QString& target, bool keepTimes, QString& error) {
    const TFileIdentity from = FileIdentityOf(source);
    if (!from.Known()) {
        error = SystemErrorText(ENOENT);
        return std::string();
    }
    // Refuses a target that is the source under another name, checked by file identity rather than
    // by path.
    if (FileIdentityOf(target) == from) {
        error = QStringLiteral("the source and the target are the same file");
        return std::string();
    }
    const std::string targetName = NativePath(target);
    TFd in(::open(NativePath(source).c_str(), O_RDONLY | O_CLOEXEC));
    struct stat sourceInfo {};
    if (in.Get() < 0 || ::fstat(in.Get(), &sourceInfo) != 0) {
        error = SystemErrorText(errno);
        return std::string();
    }
    struct stat targetInfo {};
    const bool replacing = ::stat(targetName.c_str(), &targetInfo) == 0;

    // mkostemp replaces the six X characters with a unique suffix and creates the file, so an
    // existing file is never reused.
    std::string temporary = targetName + ".XXXXXX";
    TFd out(::mkostemp(temporary.data(), O_CLOEXEC));
    if (out.Get() < 0) {
        error = SystemErrorText(errno);
        return std::string();
    }
    // The mask keeps the permission bits, including setuid, setgid and sticky, and drops the
    // file-type bits.
    const mode_t mode = (replacing ? targetInfo.st_mode : sourceInfo.st_mode) & 07777;
    const struct timespec times[2] = {sourceInfo.st_atim, sourceInfo.st_mtim};
    // Each step runs only when the one before it succeeded, so errno afterwards belongs to the
    // step that failed.
    const bool copied = ::fchmod(out.Get(), mode) == 0 && CopyContent(in.Get(), out.Get()) &&
                        (!keepTimes || ::futimens(out.Get(), times) == 0) && ::fsync(out.Get()) == 0;
    int cause = copied ? 0 : errno;
    // A failed close counts only when everything else succeeded, so it never hides an earlier
    // cause.
    if (::close(out.Release()) != 0 && copied) cause = errno;
    if (cause == 0) return temporary;
    ::unlink(temporary.c_str());
    error = SystemErrorText(cause);
    return std::string();
}

}  // namespace

bool CopyFileReplacing(const QString& source, const QString& target, QString* error) {
    QString why;
    const std::string temporary = CopyToTemporary(source, target, false, why);
    // rename() replaces an existing target in one step.
    if (!temporary.empty() && ::rename(temporary.c_str(), NativePath(target).c_str()) == 0) return true;
    if (!temporary.empty()) {
        // errno is taken from the failed rename before unlink can change it.
        why = SystemErrorText(errno);
        ::unlink(temporary.c_str());
    }
    if (error) *error = why;
    return false;
}

bool CopyFileNoReplace(const QString& source, const QString& target, QString* error) {
    // An existing target is refused before any copying starts.
    if (PathExists(target)) {
        if (error) *error = SystemErrorText(EEXIST);
        return false;
    }
    QString why;
    const std::string temporary = CopyToTemporary(source, target, true, why);
    if (!temporary.empty()) {
        const QString copy = PathFromNative(temporary);
        // A content mismatch is reported as EIO, so it shares the cleanup below while keeping its
        // own message.
        const int cause = SameFileContent(copy, source) ? RenameNoReplace(copy, target) : EIO;
        if (cause == 0) return true;
        why = cause == EIO ? QStringLiteral("the copy does not match the original") : SystemErrorText(cause);
        ::unlink(temporary.c_str());
    }
    if (error) *error = why;
    return false;
}

bool SameFileContent(const QString& a, const QString& b) {
    TFd first(::open(NativePath(a).c_str(), O_RDONLY | O_CLOEXEC));
    TFd second(::open(NativePath(b).c_str(), O_RDONLY | O_CLOEXEC));
    if (first.Get() < 0 || second.Get() < 0) return false;
    std::vector<char> left(1 << 16), right(1 << 16);
    for (;;) {
        const ssize_t gotLeft = ::read(first.Get(), left.data(), left.size());
        if (gotLeft < 0) return false;
        ssize_t gotRight = 0;
        // read() may return fewer bytes than asked, so the second file is read until it matches
        // the first read's count or ends early.
        while (gotRight < gotLeft) {  // fill the same amount from the other file
            const ssize_t got = ::read(second.Get(), right.data() + gotRight, static_cast<size_t>(gotLeft - gotRight));
            if (got < 0) return false;
            if (got == 0) break;
            gotRight += got;
        }
        if (gotRight != gotLeft || !std::equal(left.begin(), left.begin() + gotLeft, right.begin())) return false;
        // When both files end together, one more read of the second file must return nothing,
        // which proves it holds no extra bytes.
        if (gotLeft == 0) {
            char extra;
            return ::read(second.Get(), &extra, 1) == 0;
        }
    }
}

}  // namespace corvane
