// velmora: the command-line face of the tag library, for scripts and tests.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Report.h"

namespace {

using namespace velmora::cli;

struct TCommand {
    const char* Name;
    int (*Run)(std::span<const std::string> args);
};

constexpr TCommand kCommands[] = {
    {"show", RunShow},     {"set", RunSet},         {"delete", RunDelete},
    {"remove", RunRemove}, {"picture", RunPicture}, {"format", RunFormat},
};

int Run(const std::vector<std::string>& args) {
    if (WantsHelp(args) || (!args.empty() && args[0] == "help")) {
        std::fputs(UsageText(), stdout);
        return kExitSuccess;
    }
    if (args.empty()) return ReportUsage("no command given");
    for (const TCommand& command : kCommands)
        if (args[0] == command.Name) return command.Run(std::span(args).subspan(1));
    return ReportUsage("unknown command '" + args[0] + "'");
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        return Run(args);
    } catch (const EUsage& error) {
        return ReportUsage(error.what());
    } catch (const std::exception& error) {
        // The library turns its failures into result codes; anything that
        // still escapes is reported rather than ending in a crash.
        std::fprintf(stderr, "velmora: unexpected error: %s\n", error.what());
        return kExitFailure;
    }
}
