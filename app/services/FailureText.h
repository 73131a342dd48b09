// Why a file operation failed, in words a user understands. The cause is
// looked up on the file itself where the system can tell it (gone, read-only,
// empty, no room, not audio at all), so the words are right whatever number
// the tag library answered; a library code is only the last resort.
#pragma once

#include <QString>

namespace corvane {

// The cause of a failed write found on the file and its folder, empty when
// nothing there explains it: "the file no longer exists", "the file is
// read-only", "the folder is read-only".
QString WriteBlocker(const QString& path);

// The cause of a failed load, save or removal that returned the library's
// result code: what the file shows first, then the code in words.
QString FailureCause(const QString& path, int code);

// An errno value in words ("not enough space on the disk", ...).
QString SystemErrorText(int error);

}  // namespace corvane
