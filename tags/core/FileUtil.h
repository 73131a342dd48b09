// File system operations that the tag writers share.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <optional>

#include "tags/core/Stream.h"

namespace velmora {

bool FileExists(const std::string& fileName);

// A file with no write permission bit at all counts as read-only (the attribute
// other systems keep separately); root's power to write anyway is not asked.
bool IsReadOnly(const std::string& fileName);

// What one look at a path tells: a regular file is there, and it is read-only.
struct TFileStatus {
    bool Exists = false;
    bool ReadOnly = false;
};
TFileStatus FileStatus(const std::string& fileName);

// The process-wide decision whether a read-only file may be made writable for a
// save. Unset (the default), read-only files are refused.
using TReadOnlyCallback = std::function<bool(const std::string& fileName)>;
void SetReadOnlyCallback(TReadOnlyCallback callback);
// True when the file may be written: it is writable, or the callback allowed it
// and the write permission was restored.
bool MakeWritable(const std::string& fileName);
// The same for a file whose status was just looked at.
bool MakeWritable(const std::string& fileName, const TFileStatus& status);

// Modification time in nanoseconds since the epoch; nullopt when unreadable.
std::optional<int64_t> ModificationTime(const std::string& fileName);
void SetModificationTime(const std::string& fileName, int64_t nanoseconds);

// Deletes a file; false when it could not.
bool RemoveFile(const std::string& fileName);

// Restores a file's modification time when it leaves scope, if asked to.
class TPreservedFileTime {
public:
    TPreservedFileTime(const std::string& fileName, bool preserve);
    ~TPreservedFileTime();
    TPreservedFileTime(const TPreservedFileTime&) = delete;
    TPreservedFileTime& operator=(const TPreservedFileTime&) = delete;

private:
    std::string FFileName;
    std::optional<int64_t> FTime;
};

std::string ExtractFileExt(const std::string& fileName);   // with the dot, "" when none
std::string ExtractFileName(const std::string& fileName);  // without directories

// When writers force their data to the disk, process-wide. A rewrite through
// a temporary file is synced before it replaces the original (else a crash
// could leave an empty file in its place); a patch of a tag's own bytes in
// place is not by default (a power cut may tear the tag, never the audio),
// since a sync per file costs more the busier the disk is.
struct TFileSyncOptions {
    bool Rewrites = true;
    bool InPlacePatches = false;
};
TFileSyncOptions& FileSyncOptions();

// Writes a new version of fileName: the writer fills a unique temporary file
// created exclusively beside it, which is flushed to disk (as FileSyncOptions
// says) and renamed over the original (over the file a symbolic link points
// to, the link staying a link).
// On any failure the temporary file is removed and the original is left exactly
// as it was; the failure is raised as EStreamError, or as whatever the writer raised.
void RewriteFileAtomically(const std::string& fileName, const std::function<void(TFileStream& out)>& writer);

}  // namespace velmora
