/*
 * Formats the tool's error, warning and usage messages, each as one line on stderr beginning
 * "velmora: ", and returns the exit status the command should end with. ReportWarning returns
 * nothing, because a warning leaves the status as it is.
 */
#include "cli/Report.h"

#include <cstdio>

#include "tags/core/Results.h"

namespace velmora::cli {

namespace {

void Line(const std::string& text) {
    std::fputs(text.c_str(), stderr);
    std::fputc('\n', stderr);
}

}  // namespace

int ReportResult(const std::string& fileName, std::string_view what, int code) {
    // For example, what "cannot read the file" with code 5 prints as "velmora: FILE: cannot read
    // the file: " followed by ResultMessage(5), then " (code 5)".
    Line("velmora: " + fileName + ": " + std::string(what) + ": " + ResultMessage(code) + " (code " +
         std::to_string(code) + ")");
    return kExitFailure;
}

int ReportProblem(const std::string& fileName, std::string_view text) {
    Line("velmora: " + fileName + ": " + std::string(text));
    return kExitFailure;
}

void ReportWarning(const std::string& fileName, std::string_view text) {
    Line("velmora: " + fileName + ": warning: " + std::string(text));
}

int ReportUsage(std::string_view text) {
    Line("velmora: " + std::string(text));
    // The hint to the help always comes on its own second line, after the message.
    Line("Try 'velmora --help'.");
    return kExitUsage;
}

}  // namespace velmora::cli
