// Whole-file copies for backups and restores, on the exact bytes of the names.
#pragma once

#include <QString>

namespace corvane {

// Copies source to target through a unique temporary file beside the target,
// flushed to disk and renamed over it, so a failed copy never leaves a
// half-written target. A new target takes the source's permissions, an
// existing one keeps its own. Fails when both names are the same file. The
// error says why in words ("not enough space on the disk", ...).
bool CopyFileReplacing(const QString& source, const QString& target, QString* error);

// Copies source to a target that must not exist yet, keeping the source's
// permissions and times; the copy is read back and compared before it takes
// the target's name, which it never takes from a file created meanwhile.
bool CopyFileNoReplace(const QString& source, const QString& target, QString* error);

// True when both files can be read and hold the same bytes.
bool SameFileContent(const QString& a, const QString& b);

}  // namespace corvane
