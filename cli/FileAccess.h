// Opening the files a command names, with a clear message when it cannot.
#pragma once

#include <string>

#include "tags/core/Tags.h"

namespace velmora::cli {

// Result code 0 when the file is a regular file that can be opened for
// reading, else 5 (for files the container does not load, such as images).
int CheckReadable(const std::string& fileName);

// Loads the file's tags; on failure reports it and returns false.
bool LoadTags(TTags& tags, const std::string& fileName);

}  // namespace velmora::cli
