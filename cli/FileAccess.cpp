/*
 * Checks that a file can be opened and read, and loads tags. A failed load is reported here and
 * becomes false for the caller.
 */
#include "cli/FileAccess.h"

#include "cli/Report.h"
#include "tags/core/FileUtil.h"

namespace velmora::cli {

int CheckReadable(const std::string& fileName) {
    if (!FileExists(fileName)) return result::kCannotOpen;
    try {
        TFileStream probe(fileName, TFileMode::Read);
        uint8_t byte;
        // Opening alone can succeed where reading fails, as on a directory.
        probe.Read(&byte, 1);  // a read error shows what opening does not
    } catch (const EStreamError&) {
        return result::kCannotOpen;
    }
    return result::kSuccess;
}

bool LoadTags(TTags& tags, const std::string& fileName) {
    int code = tags.LoadFromFile(fileName);
    if (code == result::kSuccess) return true;
    ReportResult(fileName, "cannot read tags", code);
    return false;
}

}  // namespace velmora::cli
