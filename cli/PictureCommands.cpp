// "picture add" and "picture extract". Pictures are numbered from 1, as in
// the output of "show" and in the names "Cover art N".
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/FileAccess.h"
#include "cli/Report.h"
#include "tags/core/FileUtil.h"
#include "tags/core/Tags.h"

namespace velmora::cli {

namespace {

// Used when --type is absent; --type accepts 0 to kLastPictureType.
constexpr uint32_t kFrontCover = 3;
constexpr uint32_t kLastPictureType = 20;

// Byte-for-byte comparison with every loaded picture, to find the added image again after saving
// and reloading.
bool HoldsPicture(const TTags& tags, const std::vector<uint8_t>& bytes) {
    for (const auto& picture : tags.CoverArts)
        if (picture->Stream.Bytes() == bytes) return true;
    return false;
}

int AddPicture(std::span<const std::string> args) {
    static constexpr TOptionSpec kOptions[] = {{"--type", true}, {"--description", true}};
    TArguments arguments(args, kOptions);
    std::vector<std::string> positionals = arguments.Positionals();
    if (positionals.size() != 2) throw EUsage("picture add needs a file and an image");
    const std::string& fileName = positionals[0];
    const std::string& imageName = positionals[1];
    std::optional<std::string> typeText = arguments.Value("--type");
    uint32_t pictureType =
        typeText ? RequireNumber(*typeText, 0, kLastPictureType, "the picture type") : kFrontCover;

    TTags tags;
    // The audio file is loaded before the image is checked, so a bad audio file is reported first.
    if (!LoadTags(tags, fileName)) return kExitFailure;
    int code = CheckReadable(imageName);
    if (code != result::kSuccess) return ReportResult(imageName, "cannot read the picture", code);
    // Numbered after the existing pictures: a file with two gets "Cover art 3".
    std::u16string name = u"Cover art " + Ascii(std::to_string(tags.CoverArtCount() + 1));
    TCoverArt* picture = nullptr;
    // A stream error while reading the image ends in the same read-error report as a null result.
    try {
        picture = tags.AddCoverArt(name, imageName);
    } catch (const EStreamError&) {
        picture = nullptr;
    }
    if (picture == nullptr) return ReportResult(imageName, "cannot read the picture", result::kReadError);
    // An empty picture is refused before any save, so the audio file stays unchanged.
    if (picture->Stream.GetSize() == 0) return ReportProblem(imageName, "the picture file is empty");
    picture->CoverType = pictureType;
    if (auto description = arguments.Value("--description")) picture->Description = Utf8ToUtf16(*description);
    // Copied before saving so that the reloaded file can be compared against these bytes.
    std::vector<uint8_t> bytes = picture->Stream.Bytes();

    code = tags.SaveToFile(fileName, ttAutomatic);
    if (code != result::kSuccess) return ReportResult(fileName, "cannot save tags", code);
    // The save succeeds when any format was written, also one without
    // pictures: only reading the file back shows whether the picture is there.
    TTags stored;
    if (stored.LoadFromFile(fileName) != result::kSuccess || !HoldsPicture(stored, bytes))
        return ReportProblem(fileName, "the picture was not stored: none of the file's tag formats holds pictures");
    return kExitSuccess;
}

// An existing file is replaced atomically, so a failed write keeps it; a new
// one is removed again when writing fails.
bool WriteFile(const std::string& fileName, const std::vector<uint8_t>& bytes) {
    auto write = [&](TFileStream& out) { out.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size())); };
    // Decides both how the file is written and whether a failure removes it.
    bool existed = FileExists(fileName);
    try {
        if (existed) {
            RewriteFileAtomically(fileName, write);
        } else {
            TFileStream out(fileName, TFileMode::Create);
            write(out);
        }
        return true;
    } catch (const EStreamError&) {
        // Only a file this call created is removed; an existing file was left in place by the
        // atomic rewrite.
        if (!existed) std::remove(fileName.c_str());
        return false;
    }
}

int ExtractPicture(std::span<const std::string> args) {
    // With an empty spec table every dash argument except "--" is an unknown option, so an output
    // name starting with a dash must follow "--".
    TArguments arguments(args, std::span<const TOptionSpec>());
    std::vector<std::string> positionals = arguments.Positionals();
    if (positionals.size() != 3) throw EUsage("picture extract needs a file, a picture number and an output file");
    const std::string& fileName = positionals[0];
    // Picture numbers start at 1, so number 1 selects CoverArts[0]. The check against the count
    // below bounds the index.
    uint32_t number = RequireNumber(positionals[1], 1, INT32_MAX, "the picture number");
    const std::string& outName = positionals[2];

    TTags tags;
    if (!LoadTags(tags, fileName)) return kExitFailure;
    if (number > static_cast<uint32_t>(tags.CoverArtCount()))
        return ReportProblem(fileName, "there is no picture " + std::to_string(number) + " (the file has " +
                                           std::to_string(tags.CoverArtCount()) + ")");
    std::error_code error;
    // With an error_code, equivalent returns false when outName does not exist yet, so a new
    // output file goes ahead.
    if (std::filesystem::equivalent(fileName, outName, error))
        return ReportProblem(outName, "will not overwrite the audio file with its picture");
    if (!WriteFile(outName, tags.CoverArts[number - 1]->Stream.Bytes()))
        return ReportResult(outName, "cannot write the picture", result::kWriteError);
    return kExitSuccess;
}

}  // namespace

// Dispatches on the subcommand word and passes on the arguments after it.
int RunPicture(std::span<const std::string> args) {
    if (args.empty()) throw EUsage("picture needs 'add' or 'extract'");
    if (args[0] == "add") return AddPicture(args.subspan(1));
    if (args[0] == "extract") return ExtractPicture(args.subspan(1));
    throw EUsage("unknown picture command '" + args[0] + "'");
}

}  // namespace velmora::cli
