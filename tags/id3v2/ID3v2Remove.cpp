// Stripping the tag from a file or stream: the leading tag is cut off, a
// container's tag chunk (or DSF tag) is cut out and the container's sizes are
// corrected. A file is rewritten atomically.
#include "tags/core/FileUtil.h"
#include "tags/id3v2/ID3v2Containers.h"
#include "tags/id3v2/ID3v2Rewrite.h"
#include "tags/id3v2/ID3v2Tag.h"

namespace velmora {

int ID3v2RemoveFromFile(const std::string& fileName, bool preserveFileDateTime) {
    try {
        const TFileStatus status = FileStatus(fileName);
        if (!status.Exists) return id3v2result::kCannotOpen;
        return EditExistingFile(fileName, status, preserveFileDateTime,
                                [](TStream& file) { return id3v2host::PlanTagRemoval(file); });
    } catch (const std::exception&) {
        return id3v2result::kUnexpected;
    }
}

int ID3v2RemoveFromStream(TStream& stream) {
    try {
        const TID3v2Edit edit = id3v2host::PlanTagRemoval(stream);
        if (edit.Error != 0) return edit.Error;
        return ApplyEditToStream(edit, stream);
    } catch (const std::exception&) {
        return id3v2result::kUnexpected;
    }
}

}  // namespace velmora
