// The container's FLAC steps: comments and PICTURE blocks to and from
// universal items and pictures.
#pragma once

#include <string>

#include "tags/core/Stream.h"

namespace velmora {

class TTags;
class TFlacTag;

void LoadFlacTags(TTags& tags);
// Appends the pictures "Cover art N" of the tag; true when one was added.
bool LoadFlacCoverArts(TTags& tags, const TFlacTag& fromFlacTag);
void PrepareFlacTag(TTags& tags);
int SaveFlacTag(TTags& tags, const std::string& fileName, bool buffered, TStream* stream);

}  // namespace velmora
