// The container's APEv2 steps: items and pictures to and from the tag. Keys
// are free text, so a key is the universal name as spelled in the file; only
// track and disc numbers, the involvement lists and pictures are translated.
#pragma once

#include <string>

#include "tags/core/Stream.h"

namespace velmora {

class TTags;
class TTag;
class TAPEv2Tag;

// The load mapping: the tag's items replace the universal items of their names.
void LoadAPEv2Tags(TTags& tags);
// Adds a picture for every cover item of the given tag; true if one was added.
bool LoadAPEv2CoverArts(TTags& tags, const TAPEv2Tag& fromAPEv2Tag);
// Brings the tag in line with the universal items, touching only the items
// whose values differ.
void PrepareAPEv2Tag(TTags& tags);
// Prepares and writes the tag to the stream when given, else to the file.
int SaveAPEv2Tag(TTags& tags, const std::string& fileName, TStream* stream);
// Removes the native values that carry a universal item about to be deleted.
void DeleteAPEv2Values(TTags& tags, const TTag& item);

}  // namespace velmora
