// The container's WMA steps: attributes to and from universal items and pictures.
#pragma once

#include <string>

namespace velmora {

class TTags;
class TTag;
class TWMATag;

// The load mapping: attributes replace the items of their names; "WM/Picture"
// attributes become pictures.
void LoadWMATags(TTags& tags);
// Adds the pictures of a WMA tag; true when at least one was added.
bool LoadWMACoverArts(TTags& tags, const TWMATag& tag);
// Fills the WMA object from the container's items and pictures. Attributes
// whose values the items still carry keep their bytes, types and places.
void PrepareWMATag(TTags& tags);
int SaveWMATag(TTags& tags, const std::string& fileName);
// Deep deletion: every attribute of the item's save name.
void DeleteWMAAttributesOf(TWMATag& tag, const TTag& item);

}  // namespace velmora
