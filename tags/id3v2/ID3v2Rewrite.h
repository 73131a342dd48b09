// How a tag write changes its host file: one write in place when nothing
// moves, else a new layout of the file (pieces of the original and new bytes)
// that replaces it atomically, so a failure leaves the original as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tags/core/FileUtil.h"
#include "tags/core/RewritePlan.h"
#include "tags/core/Stream.h"

namespace velmora {

struct TID3v2Edit {
    int Error = 0;  // a native code: the edit cannot be made, nothing is written
    bool InPlace = false;
    int64_t Offset = 0;          // in place: where Bytes go
    std::vector<uint8_t> Bytes;  // in place: the new tag, as long as the old one
    TRewritePlan Plan;           // otherwise: the whole new file
    uint64_t Padding = 0;        // the padding of the tag written
    int FailureCode = 6;         // what a failed write reports
};

// Applies an edit to a file opened for reading and writing as `file`: in
// place through it (synced as FileSyncOptions says), else through
// RewriteFileAtomically. Returns 0 or the edit's FailureCode.
int ApplyEditToFile(const TID3v2Edit& edit, const std::string& fileName, TFileStream& file);
// Applies an edit to a stream: in place, or by building the new content in
// memory first and then writing it over the stream.
int ApplyEditToStream(const TID3v2Edit& edit, TStream& stream);

// Plans an edit of an existing file, whose status the caller has just looked
// at, and applies it, keeping the modification time when asked; the file is
// opened once, for reading and writing. A read-only file gives 12, one that
// cannot be opened 4. The padding of the tag written goes to paddingWritten.
int EditExistingFile(const std::string& fileName, const TFileStatus& status, bool preserveFileDateTime,
                     const std::function<TID3v2Edit(TStream& file)>& plan, uint64_t* paddingWritten = nullptr);

}  // namespace velmora
