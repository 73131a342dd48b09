// "set", "delete" and "remove": changing the items of a file and stripping tags.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/FileAccess.h"
#include "cli/Report.h"
#include "tags/core/Tags.h"

namespace velmora::cli {

namespace {

struct TEdit {
    std::u16string Name;
    std::u16string Value;
    bool Add;  // another item of the name instead of replacing the first one
};

TEdit ParseAssignment(const std::string& text, bool add) {
    size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0)
        throw EUsage("expected NAME=VALUE, not '" + text + "'");
    return {Utf8ToUtf16(text.substr(0, equals)), Utf8ToUtf16(text.substr(equals + 1)), add};
}

TTagType TagTypeOption(const TArguments& arguments) {
    std::optional<std::string> name = arguments.Value("--type");
    return name ? RequireTagType(*name) : ttAutomatic;
}

bool Save(TTags& tags, const std::string& fileName, TTagType type) {
    int code = tags.SaveToFile(fileName, type);
    if (code == result::kSuccess) return true;
    ReportResult(fileName, "cannot save tags", code);
    return false;
}

bool HoldsValue(const TTags& tags, const std::u16string& name, const std::u16string& value) {
    for (const auto& item : tags.Tags)
        if (SameText(item->Name, name) && item->Value == value) return true;
    return false;
}

// A save succeeds when any format was written, even one that cannot hold a
// given name or truncates its value (ID3v1 has 30 characters for a title):
// reading the file back is the only way to tell the user.
void WarnAboutLostValues(const std::string& fileName, const std::vector<TEdit>& edits) {
    TTags stored;
    if (stored.LoadFromFile(fileName) != result::kSuccess) return;
    for (const TEdit& edit : edits)
        if (!edit.Value.empty() && !HoldsValue(stored, edit.Name, edit.Value))
            ReportWarning(fileName, Utf16ToUtf8(edit.Name) +
                                        " was not stored as given: the file's tag formats cannot hold it");
}

}  // namespace

int RunSet(std::span<const std::string> args) {
    static constexpr TOptionSpec kOptions[] = {
        {"--type", true}, {"--add", true, true}, {"--language", true}, {"--description", true}};
    TArguments arguments(args, kOptions);
    TTagType type = TagTypeOption(arguments);
    std::string fileName;
    std::vector<TEdit> edits;
    for (const TArgument& arg : arguments.All()) {
        if (arg.Option == "--add")
            edits.push_back(ParseAssignment(arg.Value, true));
        else if (arg.Option.empty() && fileName.empty())
            fileName = arg.Value;
        else if (arg.Option.empty())
            edits.push_back(ParseAssignment(arg.Value, false));
    }
    if (fileName.empty()) throw EUsage("set needs a file");
    if (edits.empty()) throw EUsage("set needs at least one NAME=VALUE");

    // Comments and lyrics carry a language and a content description.
    std::optional<std::string> language = arguments.Value("--language");
    std::optional<std::string> description = arguments.Value("--description");

    TTags tags;
    if (!LoadTags(tags, fileName)) return kExitFailure;
    for (const TEdit& edit : edits) {
        TTag* item = nullptr;
        if (!edit.Add) {
            int index = tags.SetText(edit.Name, edit.Value);
            if (index >= 0) item = tags.Tags[static_cast<size_t>(index)].get();
        } else if ((item = tags.Add(edit.Name)) != nullptr) {
            item->Value = edit.Value;
        }
        if (item == nullptr) continue;
        if (language) item->Language = Utf8ToUtf16(*language);
        if (description) item->Description = Utf8ToUtf16(*description);
    }
    if (!Save(tags, fileName, type)) return kExitFailure;
    WarnAboutLostValues(fileName, edits);
    return kExitSuccess;
}

int RunDelete(std::span<const std::string> args) {
    static constexpr TOptionSpec kOptions[] = {{"--type", true}};
    TArguments arguments(args, kOptions);
    TTagType type = TagTypeOption(arguments);
    std::vector<std::string> positionals = arguments.Positionals();
    if (positionals.size() < 2) throw EUsage("delete needs a file and at least one NAME");

    const std::string& fileName = positionals[0];
    TTags tags;
    if (!LoadTags(tags, fileName)) return kExitFailure;
    int deleted = 0;
    for (size_t i = 1; i < positionals.size(); ++i) deleted += tags.Clear(Utf8ToUtf16(positionals[i]));
    // Nothing deleted means nothing to write: saving anyway could add a tag
    // format that the file did not have.
    if (deleted == 0) return kExitSuccess;
    return Save(tags, fileName, type) ? kExitSuccess : kExitFailure;
}

int RunRemove(std::span<const std::string> args) {
    static constexpr TOptionSpec kOptions[] = {{"--type", true}};
    TArguments arguments(args, kOptions);
    TTagType type = TagTypeOption(arguments);
    std::vector<std::string> positionals = arguments.Positionals();
    if (positionals.size() != 1) throw EUsage("remove needs exactly one file");

    TTags tags;
    int code = tags.RemoveTagFromFile(positionals[0], type);
    if (code == result::kSuccess) return kExitSuccess;
    return ReportResult(positionals[0], "cannot remove tags", code);
}

}  // namespace velmora::cli
