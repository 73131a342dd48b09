/*
 * Describes a new file as a list of pieces, each either a range of the original or inserted bytes,
 * plus patches addressed by offsets in the new layout. WriteTo streams the pieces in order and
 * lays the patches over the bytes as they pass. FSize sums the pieces, so callers know the new
 * length before writing.
 */
#include "tags/core/RewritePlan.h"

#include <algorithm>
#include <cstring>

namespace velmora {

namespace {

// Copied ranges are read in blocks of at most 1 MiB, which bounds memory however long a piece is.
constexpr int64_t kCopyBlock = 1 << 20;

}  // namespace

void TRewritePlan::Copy(int64_t from, int64_t count) {
    if (count <= 0) return;
    // A copied piece never has Count 0, since count <= 0 returns above. WriteTo relies on Count ==
    // 0 to recognise inserted pieces.
    FPieces.push_back({from, count, {}});
    FSize += count;
}

void TRewritePlan::Insert(std::vector<uint8_t> bytes) {
    if (bytes.empty()) return;
    FSize += static_cast<int64_t>(bytes.size());
    FPieces.push_back({0, 0, std::move(bytes)});
}

void TRewritePlan::Patch(int64_t offset, std::vector<uint8_t> bytes) { FPatches.push_back({offset, std::move(bytes)}); }

void TRewritePlan::Emit(TStream& out, int64_t at, const uint8_t* data, size_t count,
                        std::vector<uint8_t>& scratch) const {
    const int64_t end = at + static_cast<int64_t>(count);
    bool patched = false;
    for (const TPatch& patch : FPatches) {
        const int64_t patchEnd = patch.Offset + static_cast<int64_t>(patch.Bytes.size());
        // A patch is applied to whatever part of it falls in the range being written, so a patch
        // that spans a block boundary is split. With at=8, count=4 and a 4-byte patch at 10, from
        // is 10 and to is 12, so the patch's first 2 bytes land at scratch index 2.
        if (patch.Offset >= end || patchEnd <= at) continue;
        if (!patched) {
            // The block is copied only when a patch touches it. Where patches overlap, later ones
            // overwrite earlier ones.
            scratch.assign(data, data + count);
            patched = true;
        }
        const int64_t from = std::max(at, patch.Offset);
        const int64_t to = std::min(end, patchEnd);
        std::memcpy(scratch.data() + (from - at), patch.Bytes.data() + (from - patch.Offset),
                    static_cast<size_t>(to - from));
    }
    out.WriteBuffer(patched ? scratch.data() : data, static_cast<int64_t>(count));
}

void TRewritePlan::WriteTo(TStream& source, TStream& out) const {
    std::vector<uint8_t> block;
    std::vector<uint8_t> scratch;
    int64_t at = 0;
    for (const TPiece& piece : FPieces) {
        if (piece.Count == 0) {
            Emit(out, at, piece.Bytes.data(), piece.Bytes.size(), scratch);
            at += static_cast<int64_t>(piece.Bytes.size());
            continue;
        }
        source.SetPosition(piece.From);
        for (int64_t left = piece.Count; left > 0;) {
            const int64_t count = std::min(left, kCopyBlock);
            block.resize(static_cast<size_t>(count));
            source.ReadBuffer(block.data(), count);  // raises when the original is shorter
            Emit(out, at, block.data(), block.size(), scratch);
            at += count;
            left -= count;
        }
    }
}

}  // namespace velmora
