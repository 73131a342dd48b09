// The tool's commands. Each takes the arguments after its name and returns
// the exit status; usage mistakes raise EUsage.
#pragma once

#include <span>
#include <string>

namespace velmora::cli {

int RunShow(std::span<const std::string> args);
int RunFormat(std::span<const std::string> args);
int RunSet(std::span<const std::string> args);
int RunDelete(std::span<const std::string> args);
int RunRemove(std::span<const std::string> args);
int RunPicture(std::span<const std::string> args);

// The text of --help.
const char* UsageText();

}  // namespace velmora::cli
