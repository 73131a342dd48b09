/*
 * Wraps the native file layer with the rules the tag writers share: stat-based existence and
 * read-only checks, a process-wide callback asked before a read-only file is made writable,
 * restoring modification times, and rewrites through a temporary file. The callback is copied out
 * under a mutex and called outside it. RewriteFileAtomically resolves a link to its target,
 * creates the temporary beside it, lets the writer fill it, syncs as FileSyncOptions says, copies
 * permissions and renames it over the target; on any failure it removes the temporary and
 * rethrows.
 */
#include "tags/core/FileUtil.h"

#include <cerrno>
#include <cstring>
#include <mutex>

#include "tags/core/platform/NativeFiles.h"

namespace velmora {

namespace {

// Guards gReadOnlyCallback only; while the callback is empty, MakeWritable refuses every read-only
// file.
std::mutex gCallbackLock;
TReadOnlyCallback gReadOnlyCallback;

}  // namespace

// A function-local static, created on first use; callers change the settings through the returned
// reference.
TFileSyncOptions& FileSyncOptions() {
    static TFileSyncOptions options;
    return options;
}

bool FileExists(const std::string& fileName) {
    native::TFileInfo info;
    return native::Stat(fileName, info) && info.Regular;
}

bool IsReadOnly(const std::string& fileName) { return FileStatus(fileName).ReadOnly; }

TFileStatus FileStatus(const std::string& fileName) {
    native::TFileInfo info;
    TFileStatus status;
    // When the stat fails both flags stay false, so a missing file is not read-only and
    // MakeWritable returns true for it.
    if (!native::Stat(fileName, info)) return status;
    status.Exists = info.Regular;
    status.ReadOnly = !info.Writable;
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
        // Copied under the lock and called after it is released, so a slow callback does not block
        // SetReadOnlyCallback.
        callback = gReadOnlyCallback;
    }
    // An unset callback or a refusal leaves the permissions untouched.
    if (!callback || !callback(fileName)) return false;
    return native::AllowWriting(fileName);
}

std::optional<int64_t> ModificationTime(const std::string& fileName) {
    native::TFileInfo info;
    if (!native::Stat(fileName, info)) return std::nullopt;
    return info.ModificationTime;
}

void SetModificationTime(const std::string& fileName, int64_t nanoseconds) {
    native::SetModificationTime(fileName, nanoseconds);
}

bool RemoveFile(const std::string& fileName) { return native::Remove(fileName); }

TPreservedFileTime::TPreservedFileTime(const std::string& fileName, bool preserve) : FFileName(fileName) {
    // The time is read now, before any write; if it cannot be read, FTime stays empty and the
    // destructor does nothing.
    if (preserve) FTime = ModificationTime(fileName);
}

TPreservedFileTime::~TPreservedFileTime() {
    if (FTime) SetModificationTime(FFileName, *FTime);
}

std::string ExtractFileName(const std::string& fileName) {
    size_t slash = fileName.find_last_of(native::kPathSeparators);
    return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

std::string ExtractFileExt(const std::string& fileName) {
    std::string name = ExtractFileName(fileName);
    // Only the last component is searched, so "a.tar.gz" gives ".gz" and "dir.v2/track" gives "".
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

void RewriteFileAtomically(const std::string& linkOrFileName, const std::function<void(TFileStream& out)>& writer) {
    // The original's stat is kept for CopyPermissions after the write.
    native::TFileInfo original;
    if (!native::Stat(linkOrFileName, original))
        throw EStreamError("Cannot stat \"" + linkOrFileName + "\": " + std::strerror(errno));
    // Renaming over a symbolic link would replace the link by a copy and leave
    // the real file unchanged: rewrite the file the link points to.
    const std::string fileName = native::ResolveLink(linkOrFileName);

    size_t slash = fileName.find_last_of(native::kPathSeparators);
    // Examples: "song.mp3" gives ".", "/song.mp3" gives "/", "/m/song.mp3" gives "/m"; this is the
    // folder synced after the rename.
    std::string folder = slash == std::string::npos ? std::string(".")
                       : slash == 0                 ? fileName.substr(0, 1)
                                                    : fileName.substr(0, slash);
    std::string temporary;
    // For "/m/song.mp3" the prefix is "/m/.song.mp3.vlm-", so the temporary sits in the same
    // folder as the target.
    int fd = native::CreateUnique(
        fileName.substr(0, slash == std::string::npos ? 0 : slash + 1) + "." + ExtractFileName(fileName) + ".vlm-",
        temporary);
    if (fd < 0) throw EStreamError("Cannot create a temporary file beside \"" + fileName + "\": " + std::strerror(errno));

    try {
        {
            // Write through the descriptor that created the file: reopening by
            // name could reach a file someone else put there meanwhile.
            TFileStream out(fd, temporary);
            writer(out);
            // The data reaches the disk before the rename, else a crash could leave an empty file
            // in the original's place.
            if (FileSyncOptions().Rewrites) out.Sync();
        }
        // Done after the stream's scope has ended, so the writer can no longer touch the
        // temporary.
        native::CopyPermissions(original, temporary);
        if (!native::Replace(temporary, fileName))
            throw EStreamError("Cannot replace \"" + fileName + "\": " + std::strerror(errno));
    } catch (...) {
        // Any exception, the writer's included, removes the temporary; the bare throw keeps its
        // original type.
        native::Remove(temporary);
        throw;
    }
    // Make the rename itself durable.
    if (!FileSyncOptions().Rewrites) return;
    // Reached only after a successful replace.
    native::SyncFolder(folder);
}

}  // namespace velmora
