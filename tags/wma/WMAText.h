// Upper-casing of attribute names beyond the letters a to z.
#pragma once

#include <string>

namespace velmora {

// Upper case of Latin, Latin-1, Greek and Cyrillic letters; other units as they are.
char16_t WMAUpper(char16_t c);
std::u16string WMAUpperCase(const std::u16string& text);
// Whether two names are the same under WMAUpperCase, without copying either.
bool SameWMAName(const std::u16string& a, const std::u16string& b);

}  // namespace velmora
