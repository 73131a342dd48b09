// The chunk list of a RIFF WAVE or RF64 file as the writers see it: where the
// header and its size field are, which chunks lie inside the declared RIFF
// data, and whether every one of them is whole.
#pragma once

#include <cstdint>
#include <vector>

#include "tags/core/BlockReader.h"
#include "tags/riff/ChunkWalker.h"
#include "tags/riff/Ds64.h"

namespace velmora {

struct TWAVLayout {
    int Error = 0;           // a native code when the file cannot be edited
    bool RF64 = false;       // with its sizes in ds64
    int64_t Start = 0;       // "RIFF"/"RF64", after a leading ID3v2 tag
    uint64_t RiffSize = 0;   // as declared (ds64's for RF64)
    int64_t SizeField = 0;   // where the RIFF size is written (4 bytes, or 8 in ds64)
    int64_t InsertAt = 0;    // where new chunks go: after the header, or after ds64
    bool PadMissingAtInsert = false;  // an odd ds64 at the end of the stream lacks its pad byte
    int64_t ListEnd = 0;     // the declared end of the RIFF data, bounded by the stream
    int64_t WalkedEnd = 0;   // the end of the last chunk, pad byte included when present
    std::vector<TChunk> Chunks;  // as far as the walk went, also when Error is set
    // The declared size covers the header and stays within the stream, and no
    // whole chunks after it joined the list.
    bool DeclaredSizeHolds = false;
    TDs64 Ds64;

    // The chunk's end with its pad byte, as far as the stream holds it.
    int64_t ChunkEnd(const TChunk& chunk, int64_t streamSize) const;
    // The first LIST chunk of type INFO, bext and cart, or null.
    const TChunk* FindInfo(TBlockReader& in) const;
    const TChunk* Find(const char* id) const;
};

// 10 plus the syncsafe size of an ID3v2 tag at the start, 0 without one or
// when it would reach past the stream.
int64_t LeadingID3v2Size(TBlockReader& in);

// The layout of the RIFF WAVE or RF64 file behind any leading ID3v2 tag.
// Error 9: not a WAVE file; 7: a chunk runs past the stream, or RF64 without ds64.
TWAVLayout ScanWAVLayout(TBlockReader& in);

}  // namespace velmora
