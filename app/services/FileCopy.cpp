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
    int Release() {
        const int fd = FFd;
        FFd = -1;
        return fd;
    }

private:
    int FFd;
};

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
        if (got == 0) return true;
        if (!WriteAll(to, buffer.data(), got)) return false;
    }
}

}  // namespace

bool CopyFileReplacing(const QString& source, const QString& target, QString* error) {
    auto fail = [error](const QString& message) {
        if (error) *error = message;
        return false;
    };
    const TFileIdentity from = FileIdentityOf(source);
    if (!from.Known()) return fail(SystemErrorText(ENOENT));
    if (FileIdentityOf(target) == from) return fail(QStringLiteral("the source and the target are the same file"));

    const std::string sourceName = NativePath(source);
    const std::string targetName = NativePath(target);
    TFd in(::open(sourceName.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.Get() < 0) return fail(SystemErrorText(errno));
    struct stat sourceInfo {};
    if (::fstat(in.Get(), &sourceInfo) != 0) return fail(SystemErrorText(errno));
    struct stat targetInfo {};
    const bool replacing = ::stat(targetName.c_str(), &targetInfo) == 0;

    std::string temporary = targetName + ".XXXXXX";
    TFd out(::mkostemp(temporary.data(), O_CLOEXEC));
    if (out.Get() < 0) return fail(SystemErrorText(errno));
    const mode_t mode = (replacing ? targetInfo.st_mode : sourceInfo.st_mode) & 07777;
    const bool copied = ::fchmod(out.Get(), mode) == 0 && CopyContent(in.Get(), out.Get()) && ::fsync(out.Get()) == 0;
    int cause = copied ? 0 : errno;
    if (::close(out.Release()) != 0 && copied) cause = errno;
    if (cause == 0 && ::rename(temporary.c_str(), targetName.c_str()) == 0) return true;
    if (cause == 0) cause = errno;
    ::unlink(temporary.c_str());
    return fail(SystemErrorText(cause));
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
        while (gotRight < gotLeft) {  // fill the same amount from the other file
            const ssize_t got = ::read(second.Get(), right.data() + gotRight, static_cast<size_t>(gotLeft - gotRight));
            if (got < 0) return false;
            if (got == 0) break;
            gotRight += got;
        }
        if (gotRight != gotLeft || !std::equal(left.begin(), left.begin() + gotLeft, right.begin())) return false;
        if (gotLeft == 0) {
            char extra;
            return ::read(second.Get(), &extra, 1) == 0;
        }
    }
}

}  // namespace corvane
