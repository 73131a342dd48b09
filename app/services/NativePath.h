// File names as the system keeps them. Linux names are bytes: most are UTF-8,
// some are not (old archives, other systems' encodings). The program handles
// paths as QString, so each byte that is not part of valid UTF-8 is carried as
// a lone surrogate U+DC80..U+DCFF, and turned back into that very byte for
// every file operation. A name therefore survives the round trip exactly.
#pragma once

#include <string>

#include <QByteArray>
#include <QString>

namespace corvane {

// Bytes of a path, as readdir gives them, to the program's QString.
QString PathFromNative(const char* bytes, size_t size);
inline QString PathFromNative(const std::string& bytes) { return PathFromNative(bytes.data(), bytes.size()); }
// The program's QString back to the exact bytes for the system and the tag library.
std::string NativePath(const QString& path);

// For showing a path: each carried byte as the replacement character.
QString DisplayPath(const QString& path);

// Small wrappers over the system calls, on the exact bytes.
bool PathExists(const QString& path);
bool RemoveFile(const QString& path, QString* error = nullptr);
// Renames a file or folder, never replacing what the target names: 0, or the
// errno of the failure (EEXIST when the target exists, EXDEV across file
// systems). A change of letter case only, on a file system that ignores
// case, is a rename too.
int RenameNoReplace(const QString& from, const QString& to);

}  // namespace corvane
