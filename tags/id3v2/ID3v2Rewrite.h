// How a tag write changes its host file: one write in place when nothing
// moves, else a new layout of the file (pieces of the original and new bytes)
// that replaces it atomically, so a failure leaves the original as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tags/core/Stream.h"

namespace velmora {

class TRewritePlan {
public:
    // count bytes of the original from offset `from` (nothing when count <= 0).
    void Copy(int64_t from, int64_t count);
    void Insert(std::vector<uint8_t> bytes);
    // Overwrites bytes of the new layout at `offset` (a size field in a copied piece).
    void Patch(int64_t offset, std::vector<uint8_t> bytes);

    int64_t Size() const { return FSize; }
    // Writes the new layout, reading the original from source. Raises on any
    // failure, also when the original is shorter than the plan expects.
    void WriteTo(TStream& source, TStream& out) const;

private:
    struct TPiece {
        int64_t From = 0;
        int64_t Count = 0;
        std::vector<uint8_t> Bytes;  // used when Count is 0
    };
    struct TPatch {
        int64_t Offset = 0;
        std::vector<uint8_t> Bytes;
    };
    void Emit(TStream& out, int64_t at, const uint8_t* data, size_t count, std::vector<uint8_t>& scratch) const;

    std::vector<TPiece> FPieces;
    std::vector<TPatch> FPatches;
    int64_t FSize = 0;
};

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

// Plans an edit of an existing file and applies it, keeping the modification
// time when asked; the file is opened once, for reading and writing. A
// read-only file gives 12, one that cannot be opened 4. The padding of the tag
// written goes to paddingWritten.
int EditExistingFile(const std::string& fileName, bool preserveFileDateTime,
                     const std::function<TID3v2Edit(TStream& file)>& plan, uint64_t* paddingWritten = nullptr);

}  // namespace velmora
