// The container's MP4 steps: items, pictures and Xtra fields to and from
// universal items.
#pragma once

#include <string>

#include "tags/core/Stream.h"

namespace velmora {

class TTags;
class TTag;
class TMP4Tag;

// The load mapping of the container's own MP4 tag.
void LoadMP4Tags(TTags& tags);
// The load mapping of any MP4 tag into a container.
void LoadMP4TagInto(TTags& tags, const TMP4Tag& tag);
// Appends the pictures of the tag's "covr" items; true when there was one.
bool LoadMP4CoverArts(TTags& tags, const TMP4Tag& fromTag);
// Writes the container's items and pictures into its MP4 tag. Names whose
// values are what the tag already gives leave their atoms untouched.
void PrepareMP4Tag(TTags& tags);
// Prepares and writes the tag to the stream when given, else to the file.
int SaveMP4Tag(TTags& tags, const std::string& fileName, bool buffered, TStream* stream);
// Deletes the atoms (and the Xtra field) that carry a universal item.
void DeleteMP4ItemsOf(TMP4Tag& tag, const TTag& item);

}  // namespace velmora
