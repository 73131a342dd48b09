/*
 * Wraps a stream so that its last windowSize bytes are read once, at construction, and served from
 * memory. The wrapper keeps its own position. It touches the base stream only for reads that begin
 * in front of the window, and it does not restore the base stream's position afterwards.
 */
#include "tags/ape/TailWindowStream.h"

#include <algorithm>
#include <cstring>

namespace velmora {

TTailWindowStream::TTailWindowStream(TStream& base, int64_t windowSize) : FBase(base), FSize(base.GetSize()) {
    // A negative window counts as zero, and a stream shorter than the window is held whole: a
    // 300-byte stream with a 512-byte window gives a start of 0 and 300 bytes.
    FWindowStart = std::max<int64_t>(0, FSize - std::max<int64_t>(windowSize, 0));
    FWindow.resize(static_cast<size_t>(FSize - FWindowStart));
    FBase.SetPosition(FWindowStart);
    FBase.ReadBuffer(FWindow.data(), static_cast<int64_t>(FWindow.size()));
}

int32_t TTailWindowStream::Read(void* buffer, int32_t count) {
    if (count <= 0 || FPosition >= FSize) return 0;
    const int32_t wanted = static_cast<int32_t>(std::min<int64_t>(count, FSize - FPosition));
    if (FPosition >= FWindowStart) {
        std::memcpy(buffer, FWindow.data() + (FPosition - FWindowStart), static_cast<size_t>(wanted));
        FPosition += wanted;
        return wanted;
    }
    // In front of the window: only the part before it comes from the stream.
    const int32_t before = static_cast<int32_t>(std::min<int64_t>(wanted, FWindowStart - FPosition));
    FBase.SetPosition(FPosition);
    FBase.ReadBuffer(buffer, before);
    if (before < wanted) std::memcpy(static_cast<uint8_t*>(buffer) + before, FWindow.data(), static_cast<size_t>(wanted - before));
    FPosition += wanted;
    return wanted;
}

int32_t TTailWindowStream::Write(const void*, int32_t) { throw EStreamError("TTailWindowStream does not support Write()."); }

void TTailWindowStream::SetSize(int64_t) { throw EStreamError("TTailWindowStream does not support SetSize()."); }

int64_t TTailWindowStream::Seek(int64_t offset, TSeekOrigin origin) {
    const int64_t target = origin == TSeekOrigin::Beginning ? offset
                           : origin == TSeekOrigin::Current ? FPosition + offset
                                                            : FSize + offset;
    // Positions past the end are accepted, and reads there return 0.
    if (target < 0) throw EStreamError("Seek before the start of a stream");
    FPosition = target;
    return FPosition;
}

}  // namespace velmora
