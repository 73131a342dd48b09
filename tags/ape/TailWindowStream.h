// A read-only view of a stream whose last bytes are read once, in one block:
// the APEv2 tag, a Lyrics3 block and an ID3v1 trailer are found by many small
// reads near the end, which this serves from memory. Reads elsewhere go to
// the underlying stream.
#pragma once

#include <cstdint>
#include <vector>

#include "tags/core/Stream.h"

namespace velmora {

class TTailWindowStream : public TStream {
public:
    TTailWindowStream(TStream& base, int64_t windowSize);

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;  // always raises
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetSize() override { return FSize; }
    void SetSize(int64_t newSize) override;  // always raises

private:
    TStream& FBase;
    int64_t FSize;
    int64_t FWindowStart;
    std::vector<uint8_t> FWindow;
    int64_t FPosition = 0;
};

}  // namespace velmora
