// Loading an audio file's tags for a command, with the checks the library
// leaves to its caller.
#pragma once

#include <string>

#include "tags/core/Tags.h"

namespace velmora::cli {

// Result code 0 when the file is a regular file that can be opened for
// reading, else 5. The container treats an unreadable file like one without
// tags; a command must say that it could not read it.
int CheckReadable(const std::string& fileName);

// Checks the file and loads its tags; on failure reports it and returns false.
bool LoadTags(TTags& tags, const std::string& fileName);

}  // namespace velmora::cli
