// File names from tag patterns and from what the user types. A name built
// from tags is always one plain name inside its folder: the characters that
// are not allowed in a file name and every control character become "_", and
// it is never "." or "..". A typed name that would leave its folder is refused.
#pragma once

#include <QString>

#include "app/services/AudioTag.h"

namespace corvane {

// Replaces the placeholders %artist%, %title%, %album%, %track%, %year%,
// %genre%, %albumartist%, %composer% and %num% (the position, at least two
// digits) in any letter case, each by its value once (a value is never read
// as a placeholder), then sanitises the result. It has no extension.
QString ExpandRenamePattern(const QString& pattern, const TAudioTag& tag, int position);

// Trims blanks and control characters from both ends, replaces
// < > : " / \ | ? * and the control characters inside by "_", and turns "."
// and ".." into "_" and "__". An empty result stays empty.
QString SanitizeFileName(const QString& text);

// What is wrong with a name the user typed for a file or folder: empty when
// it is one name inside the folder; else the reason, for a message.
QString TypedNameProblem(const QString& name);
// The same for a new folder, which may name missing folders on the way
// ("Live/1999"), none of them "." or "..".
QString TypedFolderPathProblem(const QString& path);

// The user edited the shown name of a file (DisplayPath, where bytes that are
// not UTF-8 show as U+FFFD): the answer with those bytes put back where the
// user kept them, at the start and at the end, so changing the extension of
// "Caf\xe9.mp3" keeps its byte.
QString NameFromAnswer(const QString& original, const QString& answer);

}  // namespace corvane
