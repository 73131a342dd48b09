// A 1024-byte block buffer in front of another stream, for parsers that make
// many small reads and writers that make many small writes.
#pragma once

#include "tags/core/Stream.h"

namespace velmora {

class TBufferedStream : public TStream {
public:
    static constexpr int32_t kBufferSize = 1024;

    // Starts at the wrapped stream's current position; does not move it.
    explicit TBufferedStream(TStream& stream);
    // Writes out pending bytes. Prefer Flush() first: a destructor cannot report failure.
    ~TBufferedStream() override;

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetSize() override { return FStreamSize; }
    void SetSize(int64_t newSize) override;

    // Writes pending bytes to the wrapped stream; raises EStreamError on failure.
    void Flush();

private:
    void SwitchToRead();
    void SwitchToWrite();

    uint8_t FBuf[kBufferSize];
    int32_t FBufPos = 0;
    int32_t FBufSize = 0;
    TStream& FStream;
    int64_t FStreamPos;
    int64_t FStreamSize;
    bool FWriting = false;
};

}  // namespace velmora
