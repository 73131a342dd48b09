// Messages on stderr and the exit statuses of the tool.
#pragma once

#include <string>
#include <string_view>

namespace velmora::cli {

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;  // the library or the file system refused
constexpr int kExitUsage = 2;    // the command line is wrong

// "velmora: FILE: WHAT: MEANING (code CODE)" for a library result code; returns kExitFailure.
int ReportResult(const std::string& fileName, std::string_view what, int code);
// "velmora: FILE: TEXT"; returns kExitFailure.
int ReportProblem(const std::string& fileName, std::string_view text);
// "velmora: FILE: warning: TEXT"; the command still succeeds.
void ReportWarning(const std::string& fileName, std::string_view text);
// "velmora: TEXT" and a hint to the help; returns kExitUsage.
int ReportUsage(std::string_view text);

}  // namespace velmora::cli
