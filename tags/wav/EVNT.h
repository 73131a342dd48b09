// The speech event chunk ("EVNT"), read only: a list of events, some followed
// by token data or a bookmark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora {

struct TSPEVENT {
    uint16_t EventID = 0;
    uint16_t ParamType = 0;
    uint32_t StreamNumber = 0;
    uint64_t AudioStreamOffset = 0;
    uint32_t wParam = 0;
    uint32_t lParam = 0;
    std::vector<uint8_t> TokenData;  // EventID 3
    std::vector<uint8_t> Bookmark;   // EventID 4
};

class TEVNT {
public:
    static constexpr uint16_t kTokenEvent = 3;
    static constexpr uint16_t kBookmarkEvent = 4;

    bool Loaded = false;
    std::vector<TSPEVENT> SPEVENTS;

    void Clear();
    // Reads the events of a chunk whose data starts at stream offset `body`
    // (the padding between events follows stream positions). Events are read
    // while more than 8 bytes of the data remain; a length that runs past the
    // data ends the list.
    void LoadFromChunkData(const uint8_t* data, size_t size, int64_t body);
};

}  // namespace velmora
