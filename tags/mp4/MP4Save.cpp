// Saving TMP4Tag: a plan checked in full, then one write in place or an
// atomic replacement of the file; and stripping a file's items.
#include <memory>

#include "tags/core/FileUtil.h"
#include "tags/mp4/MP4SavePlan.h"
#include "tags/mp4/MP4Tag.h"

namespace velmora {

namespace {

constexpr int kPicturesNotRead = 13;  // no container code: an unexpected error

// An in-place plan overwrites exactly the old region's bytes at RegionStart; any other plan
// rebuilds the whole file from the still-open source. Every exception becomes kCannotOpen.
int ApplyToFile(const TMP4SavePlan& plan, const std::string& fileName, TStream& source) {
    try {
        if (plan.InPlace()) {
            TFileStream out(fileName, TFileMode::ReadWrite);
            out.SetPosition(plan.RegionStart);
            out.WriteBuffer(plan.NewRegion.data(), static_cast<int64_t>(plan.NewRegion.size()));
            out.Sync();
        } else {
            RewriteFileAtomically(fileName, [&](TFileStream& out) { WritePlannedFile(plan, source, out); });
        }
        return mp4result::kSuccess;
    } catch (const std::exception&) {
        return mp4result::kCannotOpen;
    }
}

}  // namespace

// Works on the stream itself through ApplyPlanToStream, which may move the bytes after the region;
// the second flag is ignored.
int TMP4Tag::SaveToStream(TStream& stream, bool, bool keepPadding, const std::string& fileName) {
    // A tag whose pictures were skipped on loading is refused before any state changes.
    if (FPicturesSkipped) return kPicturesNotRead;
    FileName = fileName;
    // Cleared before planning, so after any attempt, failed or not, the tag is no longer marked
    // valid or loaded.
    FValid = FLoaded = false;
    const TMP4SavePlan plan = PlanMP4Save(stream, *this, keepPadding);
    if (plan.Error != mp4result::kSuccess) return plan.Error;
    if (plan.NothingToWrite) return mp4result::kSuccess;
    try {
        ApplyPlanToStream(plan, stream);
    } catch (const std::exception&) {
        return mp4result::kCannotOpen;
    }
    return mp4result::kSuccess;
}

int TMP4Tag::SaveToFile(const std::string& fileName, bool keepPadding) {
    if (FPicturesSkipped) return kPicturesNotRead;
    FileName = fileName;
    FValid = FLoaded = false;
    // A missing file is created empty; planning an empty stream puts an "ftyp" ahead of the new
    // "moov".
    if (!FileExists(fileName)) {
        try {
            TFileStream created(fileName, TFileMode::Create);
            return SaveToStream(created, true, keepPadding, fileName);
        } catch (const std::exception&) {
            return mp4result::kCannotOpen;
        }
    }
    // Held for the rest of the call, across both planning and writing.
    TPreservedFileTime keepTime(fileName, PreserveFileDateTime);
    if (!MakeWritable(fileName)) return mp4result::kCannotOpen;
    std::unique_ptr<TFileStream> source;
    try {
        source = std::make_unique<TFileStream>(fileName, TFileMode::Read);
    } catch (const std::exception&) {
        return mp4result::kCannotOpen;
    }
    // Planning only reads the source; on an error or nothing to write, the file is left untouched.
    const TMP4SavePlan plan = PlanMP4Save(*source, *this, keepPadding);
    if (plan.Error != mp4result::kSuccess) return plan.Error;
    if (plan.NothingToWrite) return mp4result::kSuccess;
    return ApplyToFile(plan, fileName, *source);
}

// Loads the file (kNoTag is fine) and saves over it an empty tag that keeps only the file's
// Version and, on request, the gapless "----" item and the encoder-tool item.
int MP4RemoveFromFile(const std::string& fileName, bool keepPadding, bool keepGaplessInfo,
                      bool preserveFileDateTime, uint32_t paddingToWrite, bool keepEncoderTool) {
    if (!FileExists(fileName)) return mp4result::kCannotOpen;
    TMP4Tag file;
    file.ParseMediaAttributes = false;
    const int loaded = file.LoadFromFile(fileName);
    if (loaded != mp4result::kSuccess && loaded != mp4result::kNoTag) return loaded;

    TMP4Tag empty;
    empty.PaddingToWrite = paddingToWrite;
    empty.PreserveFileDateTime = preserveFileDateTime;
    // Copying Version keeps a matching "meta" version, which AlreadyHolds compares.
    empty.Version = file.Version;
    if (keepGaplessInfo) {
        // Freeform "----" items are matched by their name and mean texts, not by code alone.
        if (const TMP4Atom* smpb = file.FindAtomCommon("----", u"iTunSMPB", u"com.apple.iTunes"))
            empty.AddAtom(smpb->ID)->Assign(*smpb);
    }
    if (keepEncoderTool) {
        if (const TMP4Atom* tool = file.FindAtom("\xA9too")) empty.AddAtom(tool->ID)->Assign(*tool);
    }
    return empty.SaveToFile(fileName, keepPadding);
}

}  // namespace velmora
