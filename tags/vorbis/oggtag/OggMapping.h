// The container's Ogg steps: the comment header's items and picture items to
// and from universal items and pictures.
#pragma once

#include <string>

#include "tags/core/Stream.h"

namespace velmora {

class TTags;
class TOpusTag;

void LoadOggVorbisAndOpusTags(TTags& tags);
// Appends a picture per picture item, named after the item; true when one was added.
bool LoadOggVorbisAndOpusCoverArts(TTags& tags, const TOpusTag& fromOggTag);
void PrepareOggVorbisAndOpusTag(TTags& tags);
int SaveOggVorbisAndOpusTag(TTags& tags, const std::string& fileName, TStream* stream);

}  // namespace velmora
