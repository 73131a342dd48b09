// Upper-casing of attribute names beyond the letters a to z.
#pragma once

#include <string>

namespace velmora {

// Upper case of Latin, Latin-1, Greek and Cyrillic letters; other units as they are.
std::u16string WMAUpperCase(const std::u16string& text);

}  // namespace velmora
