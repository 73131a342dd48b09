// The bytes of a tag about to be written: header and frames, built once, and
// as much zero padding as the place it goes to asks for.
#pragma once

#include <cstdint>
#include <vector>

namespace velmora {

struct TID3v2TagImage {
    uint8_t MajorVersion = 3;
    uint8_t MinorVersion = 0;
    uint8_t Flags = 0;
    std::vector<uint8_t> Body;  // the frames as written (a 2.3 tag: unsynchronised as a whole when flagged)

    // The tag without padding.
    int64_t Length() const { return 10 + static_cast<int64_t>(Body.size()); }
    // The most padding a syncsafe size still holds behind the body.
    uint64_t MaxPadding() const;
    // Header, body and `padding` zero bytes; padding is cut to MaxPadding.
    std::vector<uint8_t> Bytes(uint64_t padding) const;
};

}  // namespace velmora
