#include "tags/wav/EVNT.h"

#include "tags/core/ByteReader.h"

namespace velmora {

namespace {

constexpr size_t kEventSize = 24;

}  // namespace

void TEVNT::Clear() {
    Loaded = false;
    SPEVENTS.clear();
}

void TEVNT::LoadFromChunkData(const uint8_t* data, size_t size, int64_t body) {
    SPEVENTS.clear();
    TByteReader reader(data, size);
    // Reading goes on while the position is before the chunk's size counted
    // from its header, i.e. while more than 8 bytes of data are left.
    while (reader.Position() + 8 < size && reader.Has(kEventSize)) {
        TSPEVENT event;
        event.EventID = reader.U16LE();
        event.ParamType = reader.U16LE();
        event.StreamNumber = reader.U32LE();
        event.AudioStreamOffset = reader.U64LE();
        event.wParam = reader.U32LE();
        event.lParam = reader.U32LE();
        const bool token = event.EventID == kTokenEvent;
        if ((token || event.EventID == kBookmarkEvent) && event.wParam != 0) {
            if (!reader.Has(event.wParam)) break;  // a length beyond the chunk: the list ends here
            (token ? event.TokenData : event.Bookmark) = reader.Bytes(event.wParam);
            // Then to the next stream position that is a multiple of 4, and 2 bytes more.
            const int64_t at = body + static_cast<int64_t>(reader.Position());
            const size_t skip = static_cast<size_t>((4 - (at & 3)) & 3) + 2;
            SPEVENTS.push_back(std::move(event));
            if (!reader.Has(skip)) break;
            reader.Skip(skip);
            continue;
        }
        SPEVENTS.push_back(std::move(event));
    }
    Loaded = true;
}

}  // namespace velmora
