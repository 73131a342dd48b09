// Moving, deleting and creating files and folders on their exact byte names
// (see NativePath.h). Nothing here ever replaces an existing file or folder,
// and a failure leaves what was there as it was; the error says why in words.
#pragma once

#include <QString>

namespace corvane {

// Renames a file or folder; fails when the target exists.
bool RenameEntry(const QString& from, const QString& to, QString* error);
// Moves a file; fails when the target exists. Across file systems the file is
// copied (keeping its permissions and times), the copy is compared with the
// original, and only then is the original deleted; when that fails, the copy
// goes again and the original stays.
bool MoveFile(const QString& from, const QString& to, QString* error);
// Deletes a file permanently; a file already gone counts as deleted.
bool DeleteFile(const QString& path, QString* error);
// Creates a folder with its missing parents.
bool CreateFolderPath(const QString& path, QString* error);

// The folder of a path, without a trailing separator ("/" for the root), and
// the last part of a path.
QString FolderOf(const QString& path);
QString NameOf(const QString& path);
// A folder and a name inside it.
QString JoinPath(const QString& folder, const QString& name);
// Whether path lies inside folder (at any depth).
bool IsInsideFolder(const QString& path, const QString& folder);

}  // namespace corvane
