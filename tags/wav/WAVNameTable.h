// INFO field IDs and universal item names, both ways.
#pragma once

#include <string>

namespace velmora {

// The universal name of an INFO field ID ("" when none); IDs compared exactly.
std::u16string WAVInfoIDToName(const std::u16string& id);
// The INFO field ID written for a universal name ("" when none); the name is
// upper-cased first.
std::u16string WAVNameToInfoID(const std::u16string& name);

}  // namespace velmora
