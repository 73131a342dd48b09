// "show" and "format": what a file carries, for people or as JSON lines.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/FileAccess.h"
#include "cli/JsonWriter.h"
#include "cli/Report.h"
#include "tags/core/FormatBinding.h"
#include "tags/core/NumericCast.h"
#include "tags/core/Tags.h"

namespace velmora::cli {

namespace {

// One known property of the audio stream.
struct TAudioValue {
    // These keys match the "audio" object listed in the usage text.
    const char* Key;   // the JSON key
    const char* Unit;  // after the value in plain output
    double Value;
    // Decides whether the value is printed as a whole number; of the six values, only the duration
    // is not.
    bool Integral;
};

// The stream properties the container knows; unknown ones are 0 and left out.
std::vector<TAudioValue> KnownAudioValues(const TTags& tags) {
    // Each getter is read once, and converted to double, so that every property can pass through
    // one filter below.
    const TSourceAudioAttributes& audio = tags.SourceAudioAttributes;
    std::vector<TAudioValue> all = {
        {"duration", "s", audio.PlayTime(), false},
        {"bitrate", "kbit/s", static_cast<double>(audio.BitRate()), true},
        {"samplerate", "Hz", static_cast<double>(audio.SamplesPerSec()), true},
        {"channels", "channels", static_cast<double>(audio.Channels()), true},
        {"bits", "bits per sample", static_cast<double>(audio.BitsPerSample()), true},
        {"samples", "samples", static_cast<double>(audio.SampleCount()), true},
    };
    // Keeping only values above 0 drops the unknown ones, and negative ones with them, while the
    // fixed order of the list is kept.
    std::vector<TAudioValue> known;
    for (const TAudioValue& value : all)
        if (value.Value > 0) known.push_back(value);
    return known;
}

// Names of the tag types whose binding reports loaded data, in the order FormatBindings lists the
// bindings.
std::vector<const char*> LoadedTagTypes(const TTags& tags) {
    std::vector<const char*> names;
    for (const TFormatBinding* binding : FormatBindings())
        if (binding->Loaded(tags)) names.push_back(TagTypeName(binding->Type()));
    return names;
}

// Builds one JSON object for the file and prints it on a single line. The keys come in a fixed
// order, and every string field of items and pictures is written even when it is empty; only
// "audio" leaves out unknown values.
void PrintJson(const std::string& fileName, TAudioFormat format, const TTags& tags) {
    TJsonWriter json;
    json.BeginObject();
    json.Key("file");
    json.String(fileName);
    json.Key("format");
    json.String(AudioFormatName(format));
    json.Key("tag_types");
    json.BeginArray();
    for (const char* name : LoadedTagTypes(tags)) json.String(name);
    json.EndArray();
    json.Key("items");
    json.BeginArray();
    for (const auto& item : tags.Tags) {
        json.BeginObject();
        json.Key("name");
        json.String(item->Name);
        json.Key("value");
        json.String(item->Value);
        json.Key("language");
        json.String(item->Language);
        json.Key("description");
        json.String(item->Description);
        json.EndObject();
    }
    json.EndArray();
    json.Key("pictures");
    json.BeginArray();
    for (const auto& picture : tags.CoverArts) {
        json.BeginObject();
        json.Key("name");
        json.String(picture->Name);
        json.Key("mime");
        json.String(picture->MIMEType);
        json.Key("type");
        json.Integer(picture->CoverType);
        json.Key("description");
        json.String(picture->Description);
        json.Key("size");
        json.Integer(picture->Stream.GetSize());
        json.Key("width");
        json.Integer(picture->Width);
        json.Key("height");
        json.Integer(picture->Height);
        json.EndObject();
    }
    json.EndArray();
    json.Key("audio");
    json.BeginObject();
    // Integral values are written as integers after ClampToInteger, and the duration as a real.
    for (const TAudioValue& value : KnownAudioValues(tags)) {
        json.Key(value.Key);
        if (value.Integral)
            json.Integer(ClampToInteger<int64_t>(value.Value));
        else
            json.Real(value.Value);
    }
    json.EndObject();
    json.EndObject();
    std::printf("%s\n", json.Text().c_str());
}

// Text for a terminal: control characters in caret notation (C1 controls as
// U+FFFD), so that a tag cannot drive the terminal.
std::string Printable(const std::u16string& text) {
    std::u16string shown;
    for (char16_t c : text) {
        // A tab is kept, while other C0 controls and DEL become caret pairs. For example, 0x1B
        // gives "^[" (0x1B + 0x40 = 0x5B) and 0x7F gives "^?".
        if ((c < 0x20 && c != u'\t') || c == 0x7F) {
            shown.push_back(u'^');
            shown.push_back(c == 0x7F ? u'?' : static_cast<char16_t>(c + 0x40));
        } else if (c >= 0x80 && c <= 0x9F) {
            // Each code unit from 0x80 to 0x9F becomes one U+FFFD. Everything else, surrogates
            // included, passes unchanged.
            shown.push_back(u'\uFFFD');
        } else {
            shown.push_back(c);
        }
    }
    // The conversion to UTF-8 comes only after escaping, so it sees the escaped text.
    return Utf16ToUtf8(shown);
}

// "label = value", further lines of the value indented below its first one.
void PrintValue(const std::string& label, const std::u16string& value) {
    // When SplitLines gives no lines, the label is printed alone on its line.
    TStringList lines = SplitLines(value);
    // Continuation lines are indented by the label's length in bytes. For example, the label "
    // TITLE = " has 12 bytes, so later lines start with 12 spaces.
    std::string indent(label.size(), ' ');
    std::printf("%s%s\n", label.c_str(), lines.empty() ? "" : Printable(lines[0]).c_str());
    for (size_t i = 1; i < lines.size(); ++i) std::printf("%s%s\n", indent.c_str(), Printable(lines[i]).c_str());
}

void PrintPlain(const std::string& fileName, TAudioFormat format, const TTags& tags) {
    std::printf("%s\n", fileName.c_str());
    std::printf("  format: %s\n", AudioFormatName(format));
    std::string types;
    // Joins the names with ", ". An empty result prints "none".
    for (const char* name : LoadedTagTypes(tags)) types += (types.empty() ? "" : ", ") + std::string(name);
    std::printf("  tag types: %s\n", types.empty() ? "none" : types.c_str());

    // The header carries " none" itself when there are no items, and then no lines follow it.
    std::printf("  items:%s\n", tags.Tags.empty() ? " none" : "");
    for (const auto& item : tags.Tags) {
        // The label is the name, then "[language]", then "(description)", each made printable. For
        // example: "    COMMENT [eng] (note) = ".
        std::string label = "    " + Printable(item->Name);
        if (!item->Language.empty()) label += " [" + Printable(item->Language) + "]";
        if (!item->Description.empty()) label += " (" + Printable(item->Description) + ")";
        PrintValue(label + " = ", item->Value);
    }

    std::printf("  pictures:%s\n", tags.CoverArts.empty() ? " none" : "");
    // Pictures are numbered from 1, as the usage text tells "picture extract" users.
    int number = 0;
    for (const auto& picture : tags.CoverArts) {
        std::string line = "    " + std::to_string(++number) + ". " + Printable(picture->Name) + ": " +
                           (picture->MIMEType.empty() ? "unknown type" : Printable(picture->MIMEType)) +
                           ", type " + std::to_string(picture->CoverType);
        const char* typeText = PictureTypeText(picture->CoverType);
        // An empty type text leaves out the parenthesis entirely.
        if (*typeText) line += " (" + std::string(typeText) + ")";
        line += ", " + std::to_string(picture->Stream.GetSize()) + " bytes";
        // Dimensions are shown only when both the width and the height are nonzero.
        if (picture->Width && picture->Height)
            line += ", " + std::to_string(picture->Width) + "x" + std::to_string(picture->Height);
        std::printf("%s\n", line.c_str());
        if (!picture->Description.empty()) PrintValue("       description: ", picture->Description);
    }

    std::vector<TAudioValue> audio = KnownAudioValues(tags);
    std::string line;
    for (const TAudioValue& value : audio) {
        // snprintf cuts its text at the buffer's size instead of writing past it.
        char number[48];
        if (value.Integral)
            std::snprintf(number, sizeof number, "%lld", static_cast<long long>(value.Value));
        else
            std::snprintf(number, sizeof number, "%.3f", value.Value);
        // For example, a duration of 183.5 and a bitrate of 320 give "183.500 s, 320 kbit/s".
        line += (line.empty() ? "" : ", ") + std::string(number) + " " + value.Unit;
    }
    std::printf("  audio: %s\n", line.empty() ? "unknown" : line.c_str());
}

}  // namespace

// Loads and prints each named file in turn. A file that fails to load sets the final status to
// kExitFailure, but the files after it are still shown.
int RunShow(std::span<const std::string> args) {
    static constexpr TOptionSpec kOptions[] = {{"--json", false}};
    TArguments arguments(args, kOptions);
    std::vector<std::string> files = arguments.Positionals();
    // No file at all is a command-line mistake, so it is raised as EUsage rather than returned as
    // a status.
    if (files.empty()) throw EUsage("show needs at least one file");
    bool json = arguments.Has("--json");

    int status = kExitSuccess;
    bool first = true;
    for (const std::string& fileName : files) {
        // A new TTags for each file keeps items and pictures from carrying over from one file to
        // the next.
        TTags tags;
        // WavPack, Musepack and Monkey's Audio report their stream through their own headers.
        tags.ParseWavPackAudioAttributes = tags.ParseMusePackAudioAttributes = tags.ParseMonkeyAudioAttributes = true;
        // The failure status sticks: a later file that loads does not reset it.
        if (!LoadTags(tags, fileName)) {
            status = kExitFailure;
            continue;
        }
        // The format is recognised again from the file name, separately from the load.
        TAudioFormat format = GetAudioFormat(fileName);
        if (json) {
            PrintJson(fileName, format, tags);
        } else {
            // Plain blocks are separated by a blank line, with none before the first one. JSON
            // lines need no separator.
            if (!first) std::printf("\n");
            PrintPlain(fileName, format, tags);
        }
        // first is cleared only after a file has been printed, so a first file that fails does not
        // cause a leading blank line.
        first = false;
        // Each file's output is flushed before the next file is loaded.
        std::fflush(stdout);
    }
    return status;
}

int RunFormat(std::span<const std::string> args) {
    TArguments arguments(args, std::span<const TOptionSpec>());
    std::vector<std::string> files = arguments.Positionals();
    // Any count other than one file, zero or two or more, is a usage error.
    if (files.size() != 1) throw EUsage("format needs exactly one file");
    int code = CheckReadable(files[0]);
    // An unreadable file is reported with the library's code and ends the command with
    // kExitFailure.
    if (code != result::kSuccess) return ReportResult(files[0], "cannot read the file", code);
    std::printf("%s\n", AudioFormatName(GetAudioFormat(files[0])));
    return kExitSuccess;
}

}  // namespace velmora::cli
