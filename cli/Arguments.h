// Command-line arguments: options mixed freely with positional arguments,
// and the names by which the user picks a tag type.
#pragma once

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tags/core/TagTypes.h"

namespace velmora::cli {

// A mistake in the command line itself: reported with exit status 2.
class EUsage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TOptionSpec {
    std::string_view Name;  // with the dashes, "--type"
    bool TakesValue;
    bool Repeatable = false;
};

// One argument in command-line order: an option (with its value when it takes
// one) or, when Option is empty, a positional argument.
struct TArgument {
    std::string Option;
    std::string Value;
};

class TArguments {
public:
    // Options may stand anywhere; "--opt VALUE" and "--opt=VALUE" are both
    // understood, and "--" makes every later argument positional.
    TArguments(std::span<const std::string> args, std::span<const TOptionSpec> options);

    const std::vector<TArgument>& All() const { return FAll; }
    std::vector<std::string> Positionals() const;
    bool Has(std::string_view option) const;
    std::optional<std::string> Value(std::string_view option) const;

private:
    std::vector<TArgument> FAll;
};

// True when the arguments ask for help ("--help" or "-h" before any "--").
bool WantsHelp(std::span<const std::string> args);

// "ttID3v2", "id3v2", "APE", "auto" ... case-insensitive; nullopt when unknown.
std::optional<TTagType> ParseTagType(std::string_view name);
// The same, raising a usage error that names the offending text.
TTagType RequireTagType(std::string_view name);

// A whole decimal number from min to max, or a usage error that says what was expected.
uint32_t RequireNumber(std::string_view text, uint32_t min, uint32_t max, std::string_view what);

}  // namespace velmora::cli
