#include "tags/core/platform/NativeFiles.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <vector>

#include "tags/core/platform/windows/Wide.h"

namespace velmora::native {

const char* const kPathSeparators = "/\\";

std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

namespace {

// Others may read, write, rename and delete a file we have open, as on POSIX
// systems: a rewrite renames its new file over one that is still open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

void SetErrnoFromLastError() {
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME: errno = ENOENT; break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: errno = EACCES; break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: errno = EEXIST; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: errno = ENOSPC; break;
    default: errno = EIO; break;
    }
}

int Descriptor(HANDLE handle, int flags) {
    if (handle == INVALID_HANDLE_VALUE) {
        SetErrnoFromLastError();
        return -1;
    }
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (fd < 0) CloseHandle(handle);
    return fd;
}

// FILETIME counts 100 ns from 1601; the library counts ns from 1970.
constexpr int64_t kEpochDifference = 116444736000000000;

int64_t Nanoseconds(const FILETIME& time) {
    const int64_t ticks = (static_cast<int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return (ticks - kEpochDifference) * 100;
}

FILETIME FileTime(int64_t nanoseconds) {
    const int64_t ticks = nanoseconds / 100 + kEpochDifference;
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFF);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return time;
}

}  // namespace

int Open(const std::string& fileName, TFileMode mode) {
    const DWORD access = mode == TFileMode::Read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    const DWORD disposition = mode == TFileMode::Create ? CREATE_ALWAYS : OPEN_EXISTING;
    HANDLE handle = CreateFileW(Wide(fileName).c_str(), access, kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    return Descriptor(handle, mode == TFileMode::Read ? _O_RDONLY : _O_RDWR);
}

int CreateUnique(const std::string& fileName, std::string& created) {
    static std::atomic<uint64_t> counter{0};
    static const char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        uint64_t seed = GetTickCount64() * 0x9E3779B97F4A7C15ull ^ (GetCurrentProcessId() * 0x2545F4914F6CDD1Dull) ^
                        (++counter * 0xBF58476D1CE4E5B9ull);
        std::string name = fileName;
        for (int i = 0; i < 6; ++i, seed /= 36) name.push_back(kDigits[seed % 36]);
        HANDLE handle = CreateFileW(Wide(name).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) continue;
        int fd = Descriptor(handle, _O_RDWR);
        if (fd >= 0) created = name;
        return fd;
    }
    errno = EEXIST;
    return -1;
}

// The C runtime has no positioned calls; a stream is used by one thread at a
// time, so seeking first is enough.
int64_t ReadAt(int fd, void* buffer, int32_t count, int64_t offset) {
    if (_lseeki64(fd, offset, SEEK_SET) < 0) return -1;
    return _read(fd, buffer, static_cast<unsigned>(count));
}

int64_t WriteAt(int fd, const void* buffer, int32_t count, int64_t offset) {
    if (_lseeki64(fd, offset, SEEK_SET) < 0) return -1;
    return _write(fd, buffer, static_cast<unsigned>(count));
}

bool Truncate(int fd, int64_t size) { return _chsize_s(fd, size) == 0; }

bool Sync(int fd) { return _commit(fd) == 0; }

bool Inspect(int fd, TOpenedInfo& info) {
    BY_HANDLE_FILE_INFORMATION information;
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (!GetFileInformationByHandle(handle, &information)) {
        SetErrnoFromLastError();
        return false;
    }
    info.Directory = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    info.Size = static_cast<int64_t>((static_cast<uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow);
    return true;
}

void Close(int fd) { _close(fd); }

bool Stat(const std::string& fileName, TFileInfo& info) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(Wide(fileName).c_str(), GetFileExInfoStandard, &data)) {
        SetErrnoFromLastError();
        return false;
    }
    info.Regular = (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
    info.Writable = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0;
    info.ModificationTime = Nanoseconds(data.ftLastWriteTime);
    return true;
}

bool AllowWriting(const std::string& fileName) {
    const std::wstring name = Wide(fileName);
    DWORD attributes = GetFileAttributesW(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && SetFileAttributesW(name.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
}

bool SetModificationTime(const std::string& fileName, int64_t nanoseconds) {
    HANDLE handle = CreateFileW(Wide(fileName).c_str(), FILE_WRITE_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const FILETIME time = FileTime(nanoseconds);
    const bool done = SetFileTime(handle, nullptr, nullptr, &time);
    CloseHandle(handle);
    return done;
}

// A new file is writable, as the one it replaces was.
void CopyPermissions(const TFileInfo&, const std::string&) {}

// A rename over a file that is still open (the original that a rewrite has
// just read) needs POSIX semantics: the old file lives on for its open
// handles while its name already belongs to the new one.
// A rename over a file that is still open (the original that a rewrite has
// just read) needs POSIX semantics (Windows 10 1809 and later): the old file
// lives on for its open handles while its name already belongs to the new one.
// (The mingw-w64 headers hide FileRenameInfoEx behind a version test that
// never holds; its number is 22.)
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

bool RenameOverOpenFile(const std::wstring& from, const std::wstring& to) {
    HANDLE handle = CreateFileW(from.c_str(), DELETE | SYNCHRONIZE, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    wchar_t full[MAX_PATH * 4];
    DWORD length = GetFullPathNameW(to.c_str(), MAX_PATH * 4, full, nullptr);
    bool done = false;
    if (length > 0 && length < MAX_PATH * 4) {
        const std::wstring target = std::wstring(L"\\??\\") + full;
        std::vector<uint8_t> buffer(offsetof(FILE_RENAME_INFO, FileName) + (target.size() + 1) * sizeof(wchar_t));
        auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
        info->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
        info->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
        std::memcpy(info->FileName, target.c_str(), (target.size() + 1) * sizeof(wchar_t));
        done = SetFileInformationByHandle(handle, kFileRenameInfoEx, info, static_cast<DWORD>(buffer.size()));
    }
    CloseHandle(handle);
    return done;
}

// Without the POSIX rename (older systems, wine) a file that is still open
// cannot be renamed over, but it can be renamed itself: the original steps
// aside under a unique name, the new file takes its name, and the original is
// deleted (it goes when its last handle closes). Should the second step fail,
// the original gets its name back.
bool ReplaceInTwoSteps(const std::wstring& from, const std::wstring& to) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring aside = to + L".vlm-old" + std::to_wstring(GetTickCount64() % 100000 + attempt);
        if (!MoveFileExW(to.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH)) {
            if (GetLastError() == ERROR_ALREADY_EXISTS || GetLastError() == ERROR_FILE_EXISTS) continue;
            return false;
        }
        if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
            const DWORD error = GetLastError();
            MoveFileExW(aside.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH);
            SetLastError(error);
            return false;
        }
        DeleteFileW(aside.c_str());
        return true;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return false;
}

bool Replace(const std::string& from, const std::string& to) {
    const std::wstring source = Wide(from), target = Wide(to);
    if (RenameOverOpenFile(source, target) ||
        MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ||
        ReplaceInTwoSteps(source, target))
        return true;
    SetErrnoFromLastError();
    return false;
}

bool Remove(const std::string& fileName) { return DeleteFileW(Wide(fileName).c_str()) != 0; }

// MOVEFILE_WRITE_THROUGH has made the rename durable already.
void SyncFolder(const std::string&) {}

std::string ResolveLink(const std::string& fileName) { return fileName; }

}  // namespace velmora::native
