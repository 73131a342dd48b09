// A stream of `size` bytes whose head is stored and the rest reads as zeros;
// it cannot be written. Big containers without big memory.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "tags/core/Stream.h"

namespace velmora::test {

class TSparseStream : public TStream {
public:
    TSparseStream(std::vector<uint8_t> head, int64_t size) : FHead(std::move(head)), FSize(size) {}
    int32_t Read(void* buffer, int32_t count) override {
        const int64_t n = std::max<int64_t>(0, std::min<int64_t>(count, FSize - FPosition));
        auto* out = static_cast<uint8_t*>(buffer);
        for (int64_t i = 0; i < n; ++i) {
            const int64_t at = FPosition + i;
            out[i] = at < static_cast<int64_t>(FHead.size()) ? FHead[static_cast<size_t>(at)] : 0;
        }
        FPosition += n;
        return static_cast<int32_t>(n);
    }
    int32_t Write(const void*, int32_t) override { throw EStreamError("read only"); }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        FPosition = (origin == TSeekOrigin::Beginning ? 0 : origin == TSeekOrigin::Current ? FPosition : FSize) + offset;
        return FPosition;
    }
    int64_t GetSize() override { return FSize; }
    void SetSize(int64_t) override { throw EStreamError("read only"); }

private:
    std::vector<uint8_t> FHead;
    int64_t FSize;
    int64_t FPosition = 0;
};

}  // namespace velmora::test
