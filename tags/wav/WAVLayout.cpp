/*
 * Scans a RIFF or RF64 WAVE stream, possibly after a leading ID3v2 tag, into a TWAVLayout. The
 * layout holds the chunk list, where the RIFF size field lies, where a new chunk may be inserted
 * and whether the declared size holds. For RF64, a first walk reads the ds64 chunk, whose sizes
 * then replace the 32-bit ones. A second walk collects the chunks up to the list's end, and a
 * third may take in whole chunks that follow it. A failure is reported through Error.
 */
#include "tags/wav/WAVLayout.h"

#include <algorithm>

#include "tags/core/ByteReader.h"
#include "tags/wav/WAVTag.h"

namespace velmora {

int64_t TWAVLayout::ChunkEnd(const TChunk& chunk, int64_t streamSize) const {
    // The end is the body, plus the size, plus the pad byte of an odd size, clamped to the stream:
    // body 20 and size 5 end at 26.
    return std::min(chunk.Body + chunk.Size + (chunk.Size & 1), streamSize);
}

const TChunk* TWAVLayout::Find(const char* id) const {
    for (const TChunk& chunk : Chunks)
        if (chunk.ID == id) return &chunk;
    return nullptr;
}

const TChunk* TWAVLayout::FindInfo(TBlockReader& in) const {
    for (const TChunk& chunk : Chunks)
        if (chunk.ID == "LIST" && chunk.Size >= 4 && in.Matches(chunk.Body, "INFO")) return &chunk;
    return nullptr;
}

int64_t LeadingID3v2Size(TBlockReader& in) {
    uint8_t header[10];
    if (!in.Read(0, header, sizeof header) || header[0] != 'I' || header[1] != 'D' || header[2] != '3') return 0;
    const int64_t size = 10 + TByteReader(header + 6, 4).SyncSafe32();
    // Ten header bytes plus the sync-safe size. A tag that would run past the stream counts as
    // none, and scanning then begins at 0.
    return size <= in.Size() ? size : 0;
}

TWAVLayout ScanWAVLayout(TBlockReader& in) {
    TWAVLayout layout;
    const int64_t streamSize = in.Size();
    const int64_t start = LeadingID3v2Size(in);
    uint8_t head[12];
    // Fewer than 12 bytes at the start means this is not a WAVE file.
    if (!in.Read(start, head, sizeof head)) {
        layout.Error = wavresult::kNotWave;
        return layout;
    }
    const std::string id(reinterpret_cast<const char*>(head), 4);
    const uint32_t size32 = TByteReader(head + 4, 4).U32LE();
    if ((id != "RIFF" && id != "RF64") || !in.Matches(start + 8, "WAVE")) {
        layout.Error = wavresult::kNotWave;
        return layout;
    }
    layout.Start = start;
    layout.RiffSize = size32;
    layout.SizeField = start + 4;
    layout.InsertAt = start + 12;
    // An RF64 file with a real 32-bit size is a RIFF file under another name.
    layout.RF64 = id == "RF64" && size32 == kRF64SizePlaceholder;
    if (layout.RF64) {
        WalkChunks(in, start + 12, streamSize, TChunkLayout::RIFF, [&](const TChunk& chunk) {
            if (chunk.ID == "ds64" && chunk.Size == static_cast<int64_t>(chunk.DeclaredSize))
                layout.Ds64 = TDs64::Read(in, chunk);
            layout.InsertAt = layout.ChunkEnd(chunk, streamSize);
            // The pad byte of an odd chunk lies beyond the stream when ChunkEnd has clamped the
            // end to body plus size.
            layout.PadMissingAtInsert = (chunk.Size & 1) && layout.InsertAt == chunk.Body + chunk.Size;
            // Returning false ends this walk after the first chunk, so ds64 counts only in that
            // place, and InsertAt goes after it.
            return false;
        });
        if (!layout.Ds64.Present) {
            layout.Error = wavresult::kDamaged;
            return layout;
        }
        // The 64-bit size and its place in the ds64 body take over from the placeholder.
        layout.RiffSize = layout.Ds64.RiffSize;
        layout.SizeField = layout.Ds64.Body + kDs64RiffSizeField;
    }
    // A size that does not even cover the header is a placeholder (a recorder
    // that never came back to write it): the chunks then reach to the end.
    layout.DeclaredSizeHolds = layout.RiffSize >= static_cast<uint64_t>(layout.InsertAt - (start + 8)) &&
                               layout.RiffSize <= static_cast<uint64_t>(streamSize - (start + 8));
    // A size too small for the header would leave no list, so the list then reaches the stream's
    // end.
    layout.ListEnd = layout.RiffSize >= static_cast<uint64_t>(layout.InsertAt - (start + 8))
                         ? BoundedEnd(start + 8, layout.RiffSize, streamSize)
                         : streamSize;

    bool whole = true;
    layout.WalkedEnd = start + 12;
    WalkChunks(
        in, start + 12, layout.ListEnd, TChunkLayout::RIFF,
        [&](const TChunk& chunk) {
            layout.Chunks.push_back(chunk);
            if (static_cast<uint64_t>(chunk.Size) != chunk.DeclaredSize) whole = false;
            layout.WalkedEnd = layout.ChunkEnd(chunk, streamSize);
            return true;
        },
        [&](const TChunk& chunk) { return layout.RF64 ? layout.Ds64.Resolve(chunk) : chunk.DeclaredSize; });
    // Room left for another chunk header means the walk stopped early.
    if (layout.ListEnd - std::min(layout.WalkedEnd, layout.ListEnd) >= 8) whole = false;
    if (!whole) {
        layout.Error = wavresult::kDamaged;
        return layout;
    }
    // Whole chunks that fill the rest of the stream were added by a writer
    // that did not update the RIFF size: they belong to the list.
    if (layout.WalkedEnd < streamSize) {
        std::vector<TChunk> beyond;
        int64_t end = layout.WalkedEnd;
        bool fits = true;
        WalkChunks(
            in, layout.WalkedEnd, streamSize, TChunkLayout::RIFF,
            [&](const TChunk& chunk) {
                beyond.push_back(chunk);
                if (static_cast<uint64_t>(chunk.Size) != chunk.DeclaredSize) fits = false;
                end = layout.ChunkEnd(chunk, streamSize);
                return true;
            },
            [&](const TChunk& chunk) { return layout.RF64 ? layout.Ds64.Resolve(chunk) : chunk.DeclaredSize; });
        // These chunks are taken only when every one is whole and fewer than 8 bytes remain after
        // them. DeclaredSizeHolds then turns false, since the RIFF size no longer covers them.
        if (fits && !beyond.empty() && streamSize - end < 8) {
            layout.Chunks.insert(layout.Chunks.end(), beyond.begin(), beyond.end());
            layout.WalkedEnd = end;
            layout.ListEnd = streamSize;
            layout.DeclaredSizeHolds = false;
        }
    }
    return layout;
}

}  // namespace velmora
