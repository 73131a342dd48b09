// How a save changes an MP4 file, decided and checked before a byte is
// written: the old "moov" and the padding beside it (the region) give way to
// a new "moov"; what follows the region moves, and every absolute offset that
// points behind it is corrected in the new bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "tags/core/Stream.h"
#include "tags/mp4/MP4ChunkOffsets.h"

namespace velmora {

class TMP4Tag;

struct TMP4SavePlan {
    int Error = 0;                 // a native code: nothing may be written
    bool NothingToWrite = false;   // the file already holds this tag
    int64_t SourceSize = 0;
    int64_t RegionStart = 0;       // the old bytes [RegionStart, RegionEnd) ...
    int64_t RegionEnd = 0;
    std::vector<uint8_t> NewRegion;  // ... are replaced by these
    // Bytes behind the region that change in place as well (fragment
    // offsets), at their positions in the old file; each as long as what it replaces.
    struct TPatch {
        int64_t Offset = 0;
        std::vector<uint8_t> Bytes;
    };
    std::vector<TPatch> Patches;

    TMP4Move Move() const;
    // Nothing moves: the new region is written over the old one.
    bool InPlace() const;
};

// Plans saving `tag` into the MP4 stream `source` (empty streams get an
// "ftyp" first). Never writes. Damaged atoms give the error 5.
TMP4SavePlan PlanMP4Save(TStream& source, const TMP4Tag& tag, bool keepPadding);

// Writes the whole new file to `out`, copying the unchanged bytes from `source`.
void WritePlannedFile(const TMP4SavePlan& plan, TStream& source, TStream& out);
// Changes `stream` itself: in place, or moving what follows the region.
void ApplyPlanToStream(const TMP4SavePlan& plan, TStream& stream);

}  // namespace velmora
