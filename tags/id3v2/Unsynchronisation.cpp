/*
 * Converts between unsynchronised and plain ID3v2 bytes, and measures how much unsynchronised
 * input covers a given plain length, each in one pass that tracks whether the previous byte was
 * 0xFF.
 */
#include "tags/id3v2/Unsynchronisation.h"

namespace velmora {

std::vector<uint8_t> RemoveUnsynchronisation(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out;
    out.reserve(data.size());
    bool afterFF = false;
    for (uint8_t b : data) {
        // "FF 00 00" keeps its second zero: only the byte right after the FF is the stuffing.
        if (!(afterFF && b == 0x00)) out.push_back(b);
        afterFF = b == 0xFF;
    }
    return out;
}

size_t UnsynchronisedLength(const std::vector<uint8_t>& data, size_t plainLength) {
    size_t produced = 0;
    bool afterFF = false;
    size_t at = 0;
    for (; at < data.size(); ++at) {
        const bool stuffing = afterFF && data[at] == 0x00;
        // Example: for FF 00 41 with plainLength 1, FF counts as 1 and 00 is stuffing, then 41
        // breaks the loop, so the result is 2.
        if (!stuffing && produced == plainLength) break;
        if (!stuffing) ++produced;
        afterFF = data[at] == 0xFF;
    }
    return at;
}

std::vector<uint8_t> ApplyUnsynchronisation(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out;
    out.reserve(data.size() + data.size() / 16 + 1);
    for (size_t i = 0; i < data.size(); ++i) {
        out.push_back(data[i]);
        if (data[i] == 0xFF && i + 1 < data.size() && (data[i + 1] == 0x00 || data[i + 1] >= 0xE0))
            out.push_back(0x00);
    }
    return out;
}

}  // namespace velmora
