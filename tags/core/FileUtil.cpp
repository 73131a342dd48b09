#include "tags/core/FileUtil.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velmora {

namespace {

std::mutex gCallbackLock;
TReadOnlyCallback gReadOnlyCallback;

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

}  // namespace

TFileSyncOptions& FileSyncOptions() {
    static TFileSyncOptions options;
    return options;
}

bool FileExists(const std::string& fileName) {
    struct stat info {};
    return ::stat(fileName.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsReadOnly(const std::string& fileName) { return FileStatus(fileName).ReadOnly; }

TFileStatus FileStatus(const std::string& fileName) {
    struct stat info {};
    TFileStatus status;
    if (::stat(fileName.c_str(), &info) != 0) return status;
    status.Exists = S_ISREG(info.st_mode);
    status.ReadOnly = (info.st_mode & kWriteBits) == 0;
    return status;
}

void SetReadOnlyCallback(TReadOnlyCallback callback) {
    std::lock_guard<std::mutex> guard(gCallbackLock);
    gReadOnlyCallback = std::move(callback);
}

bool MakeWritable(const std::string& fileName) { return MakeWritable(fileName, FileStatus(fileName)); }

bool MakeWritable(const std::string& fileName, const TFileStatus& status) {
    if (!status.ReadOnly) return true;
    TReadOnlyCallback callback;
    {
        std::lock_guard<std::mutex> guard(gCallbackLock);
        callback = gReadOnlyCallback;
    }
    if (!callback || !callback(fileName)) return false;
    struct stat info {};
    if (::stat(fileName.c_str(), &info) != 0) return false;
    return ::chmod(fileName.c_str(), info.st_mode | S_IWUSR) == 0;
}

std::optional<int64_t> ModificationTime(const std::string& fileName) {
    struct stat info {};
    if (::stat(fileName.c_str(), &info) != 0) return std::nullopt;
    return static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

void SetModificationTime(const std::string& fileName, int64_t nanoseconds) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    // Floor division: times before 1970 need a non-negative nanosecond part.
    int64_t seconds = nanoseconds / 1000000000;
    int64_t rest = nanoseconds % 1000000000;
    if (rest < 0) {
        rest += 1000000000;
        --seconds;
    }
    times[1].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_nsec = static_cast<long>(rest);
    ::utimensat(AT_FDCWD, fileName.c_str(), times, 0);
}

TPreservedFileTime::TPreservedFileTime(const std::string& fileName, bool preserve) : FFileName(fileName) {
    if (preserve) FTime = ModificationTime(fileName);
}

TPreservedFileTime::~TPreservedFileTime() {
    if (FTime) SetModificationTime(FFileName, *FTime);
}

std::string ExtractFileName(const std::string& fileName) {
    size_t slash = fileName.find_last_of('/');
    return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

std::string ExtractFileExt(const std::string& fileName) {
    std::string name = ExtractFileName(fileName);
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

void RewriteFileAtomically(const std::string& linkOrFileName, const std::function<void(TFileStream& out)>& writer) {
    struct stat original {};
    if (::stat(linkOrFileName.c_str(), &original) != 0)
        throw EStreamError("Cannot stat \"" + linkOrFileName + "\": " + std::strerror(errno));
    // Renaming over a symbolic link would replace the link by a copy and leave
    // the real file unchanged: rewrite the file the link points to.
    std::string fileName = linkOrFileName;
    if (char* real = ::realpath(linkOrFileName.c_str(), nullptr)) {
        struct stat link {};
        if (::lstat(linkOrFileName.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) fileName = real;
        std::free(real);
    }

    size_t slash = fileName.find_last_of('/');
    std::string directory = slash == std::string::npos ? std::string(".")
                          : slash == 0                 ? std::string("/")
                                                       : fileName.substr(0, slash);
    std::string pattern = fileName.substr(0, slash == std::string::npos ? 0 : slash + 1) + "." +
                          ExtractFileName(fileName) + ".vlm-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);  // O_EXCL: never opens an existing file
    if (fd < 0) throw EStreamError("Cannot create a temporary file beside \"" + fileName + "\": " + std::strerror(errno));
    std::string temporary(name.data());

    try {
        {
            // Write through the descriptor mkostemp opened: reopening by name
            // could reach a file someone else put there meanwhile.
            TFileStream out(fd, temporary);
            writer(out);
            if (FileSyncOptions().Rewrites) out.Sync();
        }
        ::chmod(temporary.c_str(), original.st_mode & 07777);
        if (::geteuid() == 0) {
            if (::chown(temporary.c_str(), original.st_uid, original.st_gid) != 0) {
                // Keeping the owner is best effort; the content is what matters.
            }
        }
        if (::rename(temporary.c_str(), fileName.c_str()) != 0)
            throw EStreamError("Cannot replace \"" + fileName + "\": " + std::strerror(errno));
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    // Make the rename itself durable.
    if (!FileSyncOptions().Rewrites) return;
    int dir = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace velmora
