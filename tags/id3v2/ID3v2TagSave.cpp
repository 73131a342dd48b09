// Writing the tag: in place when it fits the old space within the padding
// rules, else a new file that replaces the old one atomically.
#include <memory>

#include "tags/core/FileUtil.h"
#include "tags/id3v2/ID3v2Containers.h"
#include "tags/id3v2/ID3v2Tag.h"

namespace velmora {

// This is the shared first step of SaveToFile and SaveToStream. It fills image and says whether
// the tag should be stripped instead of written. removeInstead is cleared first, so every early
// return leaves it false. When the frames total zero bytes, it returns kSuccess with removeInstead
// set and leaves image unbuilt.
int TID3v2Tag::PrepareSave(TID3v2TagImage& image, bool& removeInstead) {
    removeInstead = false;
    if (FrameCount() == 0) return id3v2result::kNothingToSave;
    // Writing it out would lose the frames that reading did not reach.
    if (FReadIncomplete) return id3v2result::kInconsistent;
    // The version is set up before sizing and building, so both steps work from the version used
    // for saving.
    PrepareVersionForSave();
    if (CalculateTotalFramesSize() == 0) {
        removeInstead = true;
        return id3v2result::kSuccess;
    }
    int error = id3v2result::kSuccess;
    BuildImage(image, error);
    return error;
}

// Writes the tag at the stream's current position with exactly the padding requested. A request
// larger than image.MaxPadding() is rejected as kWriteError, not clamped. NoteWritten runs only
// after the write succeeds.
int TID3v2Tag::SaveTagToStream(TStream& stream, uint32_t paddingSizeToWrite) {
    PrepareVersionForSave();
    TID3v2TagImage image;
    int error = id3v2result::kSuccess;
    if (!BuildImage(image, error)) return error;
    if (paddingSizeToWrite > image.MaxPadding()) return id3v2result::kWriteError;
    try {
        std::vector<uint8_t> bytes = image.Bytes(paddingSizeToWrite);
        stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    } catch (const std::exception&) {
        return id3v2result::kWriteError;
    }
    NoteWritten(image, paddingSizeToWrite);
    return id3v2result::kSuccess;
}

// Reloads the file into a fresh tag with the same write version and strips unsynchronisation from
// its frames. It rebuilds that tag with zero padding and compares the bytes with image at zero
// padding, so a difference in padding alone still counts as a match. A failed load, an unloaded
// tag or another major version answers false, which leads to a real save.
bool TID3v2Tag::FileHoldsImage(const std::string& fileName, const TID3v2TagImage& image) const {
    TID3v2Tag fresh;
    fresh.ParseAudioAttributes = false;
    fresh.WriteVersion = WriteVersion;
    if (fresh.LoadFromFile(fileName) != id3v2result::kSuccess || !fresh.Loaded || fresh.MajorVersion != MajorVersion)
        return false;
    fresh.RemoveUnsynchronisationOnAllFrames();
    int error = id3v2result::kSuccess;
    const std::vector<uint8_t> bytes = fresh.BuildTagBytes(0, error);
    return error == id3v2result::kSuccess && bytes == image.Bytes(0);
}

// There are three paths: removal, a new file holding only the tag, or an edit of an existing file
// planned by PlanTagSave. buffered is ignored, and the outer catch turns any exception into
// kUnexpected.
int TID3v2Tag::SaveToFile(const std::string& fileName, bool /*buffered*/) {
    try {
        TID3v2TagImage image;
        bool removeInstead = false;
        if (int prepared = PrepareSave(image, removeInstead); prepared != id3v2result::kSuccess) return prepared;
        const TFileStatus status = FileStatus(fileName);
        if (removeInstead) {
            if (!status.Exists) return id3v2result::kCannotOpen;
            // Removing a tag only works on an existing file; a missing file returns kCannotOpen.
            return EditExistingFile(fileName, status, PreserveFileDateTime,
                                    [](TStream& file) { return id3v2host::PlanTagRemoval(file, false); });
        }

        if (!status.Exists) {
            // A new file holds just the tag.
            std::unique_ptr<TFileStream> created;
            try {
                created = std::make_unique<TFileStream>(fileName, TFileMode::Create);
            } catch (const std::exception&) {
                return id3v2result::kCannotOpen;
            }
            try {
                // The padding is clamped here, unlike in SaveToTagStream: with PaddingToWrite 4096
                // and MaxPadding 1000, 1000 bytes are written.
                const uint64_t padding = std::min<uint64_t>(PaddingToWrite, image.MaxPadding());
                std::vector<uint8_t> bytes = image.Bytes(padding);
                created->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
                if (FileSyncOptions().Rewrites) created->Sync();
                NoteWritten(image, padding);
                return id3v2result::kSuccess;
            } catch (const std::exception&) {
                // The stream is released before RemoveFile, so the half-written file is closed
                // when it is deleted.
                created.reset();
                RemoveFile(fileName);
                return id3v2result::kWriteError;
            }
        }

        // An unchanged save writes nothing, even where the tag was read as repaired.
        if (ReadAsRepaired() && SourceFileName == fileName && FileHoldsImage(fileName, image))
            return id3v2result::kSuccess;
        uint64_t padding = 0;
        // The plan gets the bytes as first read along with the image and requested padding.
        // padding is passed to EditExistingFile by address, and on success its value is what
        // NoteWritten records.
        const auto plan = [&](TStream& file) {
            return id3v2host::PlanTagSave(file, image, PaddingToWrite, &FBytesAsRead);
        };
        const int result = EditExistingFile(fileName, status, PreserveFileDateTime, plan, &padding);
        if (result == id3v2result::kSuccess) NoteWritten(image, padding);
        return result;
    } catch (const std::exception&) {
        return id3v2result::kUnexpected;
    }
}

// Plans and applies the edit on the stream itself, with no unchanged-file check and without the
// bytes as read. An error from the plan is returned without applying anything.
int TID3v2Tag::SaveToStream(TStream& stream, bool /*buffered*/) {
    try {
        TID3v2TagImage image;
        bool removeInstead = false;
        int result = PrepareSave(image, removeInstead);
        if (result == id3v2result::kSuccess) {
            if (removeInstead) {
                const TID3v2Edit edit = id3v2host::PlanTagRemoval(stream, false);
                result = edit.Error != 0 ? edit.Error : ApplyEditToStream(edit, stream);
            } else {
                const TID3v2Edit edit = id3v2host::PlanTagSave(stream, image, PaddingToWrite);
                result = edit.Error != 0 ? edit.Error : ApplyEditToStream(edit, stream);
                if (result == id3v2result::kSuccess) NoteWritten(image, edit.Padding);
            }
        }
        // The position is reset to the start on every non-throwing return, failures included.
        stream.SetPosition(0);
        return result;
    } catch (const std::exception&) {
        return id3v2result::kUnexpected;
    }
}

}  // namespace velmora
