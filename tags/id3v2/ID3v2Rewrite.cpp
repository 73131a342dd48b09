/*
 * Carries out a planned TID3v2Edit on a file or a stream. An in-place edit writes Bytes at Offset
 * and nothing else; any other edit has its Plan write the whole new content, which comes from
 * pieces of the original. EditExistingFile runs the sequence: it keeps the file time, makes the
 * file writable, opens it, plans the edit, applies it, and reports the padding.
 */
#include "tags/id3v2/ID3v2Rewrite.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>

#include "tags/core/FileUtil.h"
#include "tags/id3v2/ID3v2Tag.h"

namespace velmora {

int ApplyEditToFile(const TID3v2Edit& edit, const std::string& fileName, TFileStream& file) {
    try {
        if (edit.InPlace) {
            file.SetPosition(edit.Offset);
            file.WriteBuffer(edit.Bytes.data(), static_cast<int64_t>(edit.Bytes.size()));
            if (FileSyncOptions().InPlacePatches) file.Sync();
        } else {
            // The plan reads from the still-open original `file` while it writes `out`, so the
            // original is untouched until the new file replaces it.
            RewriteFileAtomically(fileName, [&](TFileStream& out) { edit.Plan.WriteTo(file, out); });
        }
        return 0;
    } catch (const std::exception&) {
        return edit.FailureCode;
    }
}

int ApplyEditToStream(const TID3v2Edit& edit, TStream& stream) {
    try {
        if (edit.InPlace) {
            stream.SetPosition(edit.Offset);
            stream.WriteBuffer(edit.Bytes.data(), static_cast<int64_t>(edit.Bytes.size()));
            return 0;
        }
        // Everything is read before the first byte is written.
        TMemoryStream rebuilt;
        edit.Plan.WriteTo(stream, rebuilt);
        // The stream is overwritten from its start, and it is cut only when its length differs;
        // without SetSize a shorter result would leave old bytes at the tail.
        stream.SetPosition(0);
        stream.WriteBuffer(rebuilt.Bytes().data(), static_cast<int64_t>(rebuilt.Bytes().size()));
        if (stream.GetSize() != rebuilt.GetSize()) stream.SetSize(rebuilt.GetSize());
        return 0;
    } catch (const std::exception&) {
        return edit.FailureCode;
    }
}

int EditExistingFile(const std::string& fileName, const TFileStatus& status, bool preserveFileDateTime,
                     const std::function<TID3v2Edit(TStream& file)>& plan, uint64_t* paddingWritten) {
    // keepTime is declared before `file`, so it is destroyed after the file is closed, and any
    // time it restores is not overwritten by the close.
    TPreservedFileTime keepTime(fileName, preserveFileDateTime);
    if (!MakeWritable(fileName, status)) return id3v2result::kReadOnly;
    std::unique_ptr<TFileStream> file;
    try {
        file = std::make_unique<TFileStream>(fileName, TFileMode::ReadWrite);
    } catch (const std::exception&) {
        return id3v2result::kCannotOpen;
    }
    const TID3v2Edit edit = plan(*file);
    if (edit.Error != 0) return edit.Error;
    const int result = ApplyEditToFile(edit, fileName, *file);
    // Padding is reported only after a successful write.
    if (result == id3v2result::kSuccess && paddingWritten != nullptr) *paddingWritten = edit.Padding;
    return result;
}

}  // namespace velmora
