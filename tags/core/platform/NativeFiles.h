// The file system calls the library makes, one implementation per platform
// (posix/, windows/). File names are UTF-8. Failures are reported the POSIX
// way: -1 or false with errno set.
#pragma once

#include <cstdint>
#include <string>

#include "tags/core/Stream.h"

namespace velmora::native {

// Characters that separate folders in a file name.
extern const char* const kPathSeparators;

// Descriptors of open files. Files are opened so that others may read,
// write, rename and delete them meanwhile, as a POSIX system allows.
int Open(const std::string& fileName, TFileMode mode);
// A new file, never an existing one: fileName followed by a unique ending.
// The name made is returned in `created`.
int CreateUnique(const std::string& fileName, std::string& created);
// Reads and writes at an offset: a stream keeps its own position, so moving
// through a file costs no system call.
int64_t ReadAt(int fd, void* buffer, int32_t count, int64_t offset);
int64_t WriteAt(int fd, const void* buffer, int32_t count, int64_t offset);
bool Truncate(int fd, int64_t size);
bool Sync(int fd);
// What opening a file learns of it, in one call.
struct TOpenedInfo {
    bool Directory = false;
    int64_t Size = -1;
};
bool Inspect(int fd, TOpenedInfo& info);
void Close(int fd);

struct TFileInfo {
    bool Regular = false;
    bool Writable = false;          // some write permission (Windows: no read-only attribute)
    int64_t ModificationTime = 0;   // nanoseconds since 1970
    uint32_t Mode = 0, Owner = 0, Group = 0;  // POSIX only
};
bool Stat(const std::string& fileName, TFileInfo& info);

// Gives the owner write permission (Windows: clears the read-only attribute).
bool AllowWriting(const std::string& fileName);
bool SetModificationTime(const std::string& fileName, int64_t nanoseconds);
// A rewritten file takes over the original's permissions and owner where it can.
void CopyPermissions(const TFileInfo& original, const std::string& fileName);
// Renames `from` over `to`, replacing it.
bool Replace(const std::string& from, const std::string& to);
bool Remove(const std::string& fileName);
// Makes a rename in the folder durable where the system needs that.
void SyncFolder(const std::string& folder);
// The file a symbolic link points to; the name itself when it is no link.
std::string ResolveLink(const std::string& fileName);

}  // namespace velmora::native
