#include "tags/wma/WMAText.h"

namespace velmora {

std::u16string WMAUpperCase(const std::u16string& text) {
    std::u16string upper = text;
    for (char16_t& c : upper) {
        if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) ||
            (c >= 0x430 && c <= 0x44F))
            c = static_cast<char16_t>(c - 32);
        else if (c >= 0x450 && c <= 0x45F)
            c = static_cast<char16_t>(c - 80);
        else if (c == 0xFF)
            c = 0x178;
    }
    return upper;
}

}  // namespace velmora
