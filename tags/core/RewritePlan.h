// A new layout of a file: pieces of the original and new bytes, with small
// patches over them (size fields), written out in one pass. The writers of
// every format that rebuilds a file describe the result this way and hand it
// to RewriteFileAtomically, so a failure leaves the original as it was.
#pragma once

#include <cstdint>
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

}  // namespace velmora
