/*
 * Implements the file calls on POSIX systems, each as a thin wrapper over one or two system calls;
 * on failure the call's own errno stays set for the caller. Descriptors are opened with O_CLOEXEC
 * so that they do not pass to programs started with exec.
 */
#include "tags/core/platform/NativeFiles.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velmora::native {

const char* const kPathSeparators = "/";

int Open(const std::string& fileName, TFileMode mode) {
    int flags = O_CLOEXEC;
    switch (mode) {
    case TFileMode::Read: flags |= O_RDONLY; break;
    case TFileMode::ReadWrite: flags |= O_RDWR; break;
    case TFileMode::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    }
    // The 0666 mode is used only when O_CREAT makes a new file, and the umask narrows it.
    return ::open(fileName.c_str(), flags, 0666);
}

int CreateUnique(const std::string& fileName, std::string& created) {
    // mkostemp replaces the trailing six X in place, so it needs a writable, NUL-terminated copy.
    std::string pattern = fileName + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);  // O_EXCL: never opens an existing file
    if (fd >= 0) created = name.data();
    return fd;
}

int64_t ReadAt(int fd, void* buffer, int32_t count, int64_t offset) {
    ssize_t done;
    do {
        done = ::pread(fd, buffer, static_cast<size_t>(count), static_cast<off_t>(offset));
    } while (done < 0 && errno == EINTR);
    return done;
}

int64_t WriteAt(int fd, const void* buffer, int32_t count, int64_t offset) {
    ssize_t done;
    do {
        done = ::pwrite(fd, buffer, static_cast<size_t>(count), static_cast<off_t>(offset));
    } while (done < 0 && errno == EINTR);
    return done;
}

bool Truncate(int fd, int64_t size) { return ::ftruncate(fd, static_cast<off_t>(size)) == 0; }

bool Sync(int fd) { return ::fsync(fd) == 0; }

bool Inspect(int fd, TOpenedInfo& info) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return false;
    info.Directory = S_ISDIR(status.st_mode);
    info.Size = static_cast<int64_t>(status.st_size);
    return true;
}

void Close(int fd) { ::close(fd); }

bool Stat(const std::string& fileName, TFileInfo& info) {
    struct stat status {};
    if (::stat(fileName.c_str(), &status) != 0) return false;
    info.Regular = S_ISREG(status.st_mode);
    info.Writable = (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    // Seconds and nanoseconds are joined into one count: 2 s and 5 ns give 2000000005.
    info.ModificationTime = static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    info.Mode = status.st_mode;
    info.Owner = status.st_uid;
    info.Group = status.st_gid;
    return true;
}

bool AllowWriting(const std::string& fileName) {
    struct stat status {};
    if (::stat(fileName.c_str(), &status) != 0) return false;
    return ::chmod(fileName.c_str(), status.st_mode | S_IWUSR) == 0;
}

bool SetModificationTime(const std::string& fileName, int64_t nanoseconds) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    // UTIME_OMIT leaves the access time unchanged, so only times[1] is applied.
    times[0].tv_nsec = UTIME_OMIT;
    // Floor division: times before 1970 need a non-negative nanosecond part.
    int64_t seconds = nanoseconds / 1000000000;
    int64_t rest = nanoseconds % 1000000000;
    // For -1 ns, C++ division gives 0 s with a remainder of -1, which is adjusted here to -1 s and
    // 999999999 ns.
    if (rest < 0) {
        rest += 1000000000;
        --seconds;
    }
    times[1].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_nsec = static_cast<long>(rest);
    return ::utimensat(AT_FDCWD, fileName.c_str(), times, 0) == 0;
}

void CopyPermissions(const TFileInfo& original, const std::string& fileName) {
    ::chmod(fileName.c_str(), original.Mode & 07777);
    // Only root may give a file to another owner, so other users skip chown.
    if (::geteuid() == 0) {
        if (::chown(fileName.c_str(), original.Owner, original.Group) != 0) {
            // Keeping the owner is best effort; the content is what matters.
        }
    }
}

bool Replace(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()) == 0; }

bool Remove(const std::string& fileName) { return ::unlink(fileName.c_str()) == 0; }

void SyncFolder(const std::string& folder) {
    // O_DIRECTORY makes the open fail on anything but a folder; fsync on the folder writes out its
    // entries, including a new rename.
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

std::string ResolveLink(const std::string& fileName) {
    struct stat link {};
    // lstat does not follow the link, so a missing name or a plain file is returned unchanged.
    if (::lstat(fileName.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return fileName;
    std::string resolved = fileName;
    // Given nullptr, realpath allocates the result with malloc, hence the free; if it fails, as
    // for a dangling link, the name is kept.
    if (char* real = ::realpath(fileName.c_str(), nullptr)) {
        resolved = real;
        std::free(real);
    }
    return resolved;
}

}  // namespace velmora::native
