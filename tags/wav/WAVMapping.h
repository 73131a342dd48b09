// The container's WAV steps: INFO fields, bext and cart to and from universal
// items. WAV files carry no pictures.
#pragma once

#include <string>

#include "tags/core/Stream.h"
#include "tags/core/Text.h"

namespace velmora {

class TTags;
class TTag;
class TWAVTag;

// The load mapping: INFO fields replace the items of their names; the bext
// and cart fields are added as "BEXT <field>" and "CART <field>" items.
void LoadWAVTags(TTags& tags);
// Fills the WAV object from the container's items.
void PrepareWAVTag(TTags& tags);
// Prepares and writes the object to the stream when given, else to the file.
int SaveWAVTag(TTags& tags, const std::string& fileName, TStream* stream);
// Deep deletion: the bext or cart field, or the INFO field, behind an item.
void DeleteWAVFieldsOf(TWAVTag& tag, const TTag& item);
// "ID=text" lines into INFO fields of a cleared WAV object (lines without an
// ID are skipped).
void LoadWAVInfoLines(TWAVTag& tag, const TStringList& lines);

}  // namespace velmora
