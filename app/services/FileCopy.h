// Whole-file copies for backups and restores.
#pragma once

#include <QString>

namespace corvane {

// Copies source to target, replacing an existing target atomically (a unique
// temporary file beside it, renamed over it), so a failed copy never leaves a
// half-written target. A new target takes the source's permissions, an
// existing one keeps its own. Fails when both names are the same file.
bool CopyFileReplacing(const QString& source, const QString& target, QString* error);

// True when both files can be read and hold the same bytes.
bool SameFileContent(const QString& a, const QString& b);

}  // namespace corvane
