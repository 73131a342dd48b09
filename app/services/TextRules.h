// The library's text rules (case folding over a to z only, trimming of control
// characters) for QString, so the program compares and trims exactly as the
// tag library does.
#pragma once

#include <QString>

namespace corvane {

QString AsciiUpperCase(const QString& text);
QString AsciiLowerCase(const QString& text);
bool SameTextAscii(const QString& a, const QString& b);
// Removes leading and trailing characters of code 32 or lower.
QString TrimControl(const QString& text);

}  // namespace corvane
