/*
 * Parses a command line in one pass into an ordered list of entries, each either an option with
 * its value or a positional argument. Each option is checked against the caller's spec table as it
 * is met. Has and Value then search that list, so a repeated option's value comes from its first
 * occurrence. Tag-type names are matched against each TagTypeName first and then against the short
 * aliases. Decimal numbers are parsed whole and range-checked. Each failure raises EUsage with the
 * offending text.
 */
#include "cli/Arguments.h"

#include <algorithm>
#include <charconv>

namespace velmora::cli {

namespace {

// The four-iterator std::equal also compares lengths, and only A-Z are folded, so "ID3v2" matches
// "id3v2" but "id3" does not, and bytes outside ASCII must match exactly.
bool SameAscii(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// Exact, case-sensitive match on the full name with its dashes; nullptr when the spec table has no
// such option.
const TOptionSpec* FindOption(std::span<const TOptionSpec> options, std::string_view name) {
    for (const TOptionSpec& option : options)
        if (option.Name == name) return &option;
    return nullptr;
}

struct TShortName {
    std::string_view Name;
    TTagType Type;
};

// Tried only after the full type names; several aliases give one type, as "ogg" and "opusvorbis"
// both give ttOpusVorbis.
constexpr TShortName kShortNames[] = {
    {"auto", ttAutomatic}, {"automatic", ttAutomatic}, {"ape", ttAPEv2},      {"apev2", ttAPEv2},
    {"flac", ttFlac},      {"id3v1", ttID3v1},         {"id3v2", ttID3v2},    {"mp4", ttMP4},
    {"ogg", ttOpusVorbis}, {"opusvorbis", ttOpusVorbis}, {"wav", ttWAV},      {"wma", ttWMA},
    {"lyrics2", ttLyrics2},
};

}  // namespace

TArguments::TArguments(std::span<const std::string> args, std::span<const TOptionSpec> options) {
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" or any text not starting with a dash is kept as a positional, so "-" can name
        // a file.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            FAll.push_back({std::string(), arg});
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Without '=' substr(0, npos) keeps the whole text as the name; "--type=ape" splits into
        // "--type" and "ape", and "--type=" gives an empty value.
        size_t equals = arg.find('=');
        std::string name = arg.substr(0, equals);
        const TOptionSpec* spec = FindOption(options, name);
        if (spec == nullptr) throw EUsage("unknown option '" + name + "'");
        // Has sees only the arguments parsed so far, so the error comes at the second occurrence.
        if (!spec->Repeatable && Has(name)) throw EUsage("option '" + name + "' given twice");
        if (!spec->TakesValue) {
            if (equals != std::string::npos) throw EUsage("option '" + name + "' takes no value");
            FAll.push_back({name, std::string()});
        } else if (equals != std::string::npos) {
            FAll.push_back({name, arg.substr(equals + 1)});
        } else {
            if (i + 1 >= args.size()) throw EUsage("option '" + name + "' needs a value");
            // The next argument is taken as the value even when it starts with a dash: "--type
            // --add" gives --type the value "--add".
            FAll.push_back({name, args[++i]});
        }
    }
}

// Positionals come back in command-line order, whatever options stood between them.
std::vector<std::string> TArguments::Positionals() const {
    std::vector<std::string> result;
    for (const TArgument& arg : FAll)
        if (arg.Option.empty()) result.push_back(arg.Value);
    return result;
}

bool TArguments::Has(std::string_view option) const {
    return std::any_of(FAll.begin(), FAll.end(), [&](const TArgument& arg) { return arg.Option == option; });
}

// Returns the first occurrence; callers that need every value of a repeatable option walk All()
// instead.
std::optional<std::string> TArguments::Value(std::string_view option) const {
    for (const TArgument& arg : FAll)
        if (arg.Option == option) return arg.Value;
    return std::nullopt;
}

// No option specs are consulted here, so "--type --help" asks for help even though the parser
// would treat "--help" as the value of --type.
bool WantsHelp(std::span<const std::string> args) {
    for (const std::string& arg : args) {
        if (arg == "--") return false;
        if (arg == "--help" || arg == "-h") return true;
    }
    return false;
}

std::optional<TTagType> ParseTagType(std::string_view name) {
    // Walks every enum value from ttNone to ttMKV by integer, comparing with its display name.
    for (int type = ttNone; type <= ttMKV; ++type)
        if (SameAscii(name, TagTypeName(static_cast<TTagType>(type)))) return static_cast<TTagType>(type);
    for (const TShortName& shortName : kShortNames)
        if (SameAscii(name, shortName.Name)) return shortName.Type;
    return std::nullopt;
}

TTagType RequireTagType(std::string_view name) {
    if (auto type = ParseTagType(name)) return *type;
    throw EUsage("unknown tag type '" + std::string(name) + "'");
}

// from_chars accepts no sign and no leading space, overflow sets an error, and the end check
// rejects trailing text; with min 0 and max 20, "21", "3x" and "" all fail.
uint32_t RequireNumber(std::string_view text, uint32_t min, uint32_t max, std::string_view what) {
    uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < min ||
        value > max)
        throw EUsage(std::string(what) + " must be a number from " + std::to_string(min) + " to " +
                     std::to_string(max) + ", not '" + std::string(text) + "'");
    return value;
}

}  // namespace velmora::cli
