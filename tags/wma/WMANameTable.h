// WMA attribute names and universal item names, both ways.
#pragma once

#include <string>

namespace velmora {

// The universal name an attribute loads as: "" for the header and technical
// attributes (and "WM/Picture", which becomes a picture); the attribute's own
// name when the table does not list it. Names compared exactly.
std::u16string WMALoadName(const std::u16string& attributeName);
// The attribute an item saves as: from the table (the name upper-cased first),
// else the item's name unchanged.
std::u16string WMASaveName(const std::u16string& itemName);

}  // namespace velmora
