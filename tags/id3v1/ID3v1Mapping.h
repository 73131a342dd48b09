// The container's ID3v1 steps: the trailer's fields to and from universal items.
#pragma once

#include <string>

#include "tags/core/Stream.h"

namespace velmora {

class TTags;

// The load mapping: the trailer's fields replace the items of their names.
void LoadID3v1Tags(TTags& tags);
// Fills the trailer from the container's items.
void PrepareID3v1Tag(TTags& tags);
// Prepares and writes the trailer to the stream when given, else to the file.
int SaveID3v1Tag(TTags& tags, const std::string& fileName, TStream* stream);

}  // namespace velmora
