/*
 * Buffers reads and writes to another stream through one buffer that is either in read mode or in
 * write mode. FStreamPos is the wrapped stream's offset of the buffer's first byte, FBufPos is the
 * position within the buffer and FBufSize is the count of valid bytes, so the logical position is
 * FStreamPos + FBufPos. Switching modes flushes any pending writes and seeks the wrapped stream to
 * the logical position. Transfers larger than the buffer bypass it. FStreamSize counts unflushed
 * bytes, and seeks are clamped to it.
 */
#include "tags/core/BufferedStream.h"

#include <algorithm>
#include <cstring>

namespace velmora {

TBufferedStream::TBufferedStream(TStream& stream)
    : FStream(stream), FStreamPos(stream.Position()), FStreamSize(stream.GetSize()) {}

TBufferedStream::~TBufferedStream() {
    try {
        Flush();
    } catch (const EStreamError&) {
        // Writers call Flush() themselves so that a failure is reported.
    }
}

void TBufferedStream::Flush() {
    // In read mode there is nothing to write, because a read buffer holds no pending bytes.
    if (!FWriting || FBufSize == 0) return;
    FStream.WriteBuffer(FBuf, FBufSize);
    // After a seek back inside the pending bytes the logical position lies
    // before their end: keep it, and move the wrapped stream there too.
    int64_t logical = FStreamPos + FBufPos;
    // For example, after writing 100 bytes and seeking back to 40, the wrapped stream moves back
    // from FStreamPos + 100 to FStreamPos + 40.
    if (FBufPos != FBufSize) FStream.Seek(logical, TSeekOrigin::Beginning);
    FStreamPos = logical;
    FBufPos = 0;
    FBufSize = 0;
}

void TBufferedStream::SwitchToRead() {
    Flush();
    FWriting = false;
    FStreamPos += FBufPos;
    // The next Read refills the buffer from this logical position.
    FStream.Seek(FStreamPos, TSeekOrigin::Beginning);
    FBufPos = 0;
    FBufSize = 0;
}

void TBufferedStream::SwitchToWrite() {
    FWriting = true;
    // While reading, the wrapped stream is ahead by the unread part of the buffer. Seeking back to
    // the logical position discards that part, so writes land where the caller is.
    FStreamPos += FBufPos;
    FStream.Seek(FStreamPos, TSeekOrigin::Beginning);
    FBufPos = 0;
    FBufSize = 0;
}

int32_t TBufferedStream::Read(void* buffer, int32_t count) {
    if (FWriting) SwitchToRead();
    auto* out = static_cast<uint8_t*>(buffer);
    // Larger than the buffer, so read straight from the logical position and drop the buffer.
    if (count > kBufferSize) {
        FStream.Seek(FStreamPos + FBufPos, TSeekOrigin::Beginning);
        int32_t done = FStream.Read(out, count);
        FStreamPos = FStream.Position();
        FBufPos = 0;
        FBufSize = 0;
        return done;
    }
    int32_t total = 0;
    while (count > 0) {
        if (FBufPos == FBufSize) {
            // The consumed bytes move the buffer's origin forward before the refill. A refill of 0
            // bytes ends the loop with what was copied so far.
            FStreamPos += FBufSize;
            FBufSize = FStream.Read(FBuf, kBufferSize);
            FBufPos = 0;
            if (FBufSize == 0) break;
        }
        int32_t n = std::min(count, FBufSize - FBufPos);
        std::memcpy(out, FBuf + FBufPos, static_cast<size_t>(n));
        FBufPos += n;
        out += n;
        total += n;
        count -= n;
    }
    return total;
}

int32_t TBufferedStream::Write(const void* buffer, int32_t count) {
    const auto* in = static_cast<const uint8_t*>(buffer);
    if (count > kBufferSize) {
        // Pending bytes are written first, so that the direct write follows them in order. Setting
        // FWriting to false makes the next small write seek again through SwitchToWrite.
        int64_t logical = FStreamPos + FBufPos;
        if (FWriting) {
            Flush();
            FWriting = false;
        }
        FStream.Seek(logical, TSeekOrigin::Beginning);
        int32_t done = FStream.Write(in, count);
        FStreamPos = FStream.Position();
        FStreamSize = FStream.GetSize();
        FBufPos = 0;
        FBufSize = 0;
        return done;
    }
    if (!FWriting) SwitchToWrite();
    int32_t total = 0;
    while (count > 0) {
        int32_t n = std::min(count, kBufferSize - FBufPos);
        std::memcpy(FBuf + FBufPos, in, static_cast<size_t>(n));
        FBufPos += n;
        in += n;
        total += n;
        count -= n;
        // Only writing past the valid bytes grows the buffer and the tracked size. Overwriting
        // after a seek back does not.
        if (FBufPos > FBufSize) {
            FBufSize = FBufPos;
            FStreamSize = std::max(FStreamSize, FStreamPos + FBufSize);
        }
        // A full buffer is written out, and the loop goes on into the emptied buffer.
        if (FBufPos == kBufferSize) Flush();
    }
    return total;
}

int64_t TBufferedStream::Seek(int64_t offset, TSeekOrigin origin) {
    int64_t target = offset;
    if (origin == TSeekOrigin::Current) target = FStreamPos + FBufPos + offset;
    if (origin == TSeekOrigin::End) target = FStreamSize + offset;
    // Targets are clamped to [0, FStreamSize], so a seek cannot go past the end.
    target = std::clamp<int64_t>(target, 0, FStreamSize);

    // Inside the buffered range only FBufPos moves, with no I/O in either mode. For example, an
    // origin of 1000 with 300 valid bytes and a target of 1200 gives FBufPos 200.
    if (target >= FStreamPos && target <= FStreamPos + FBufSize) {
        FBufPos = static_cast<int32_t>(target - FStreamPos);
        return target;
    }
    Flush();
    FStream.Seek(target, TSeekOrigin::Beginning);
    FStreamPos = target;
    FBufPos = 0;
    FBufSize = 0;
    return target;
}

void TBufferedStream::SetSize(int64_t newSize) {
    // An unchanged size does nothing, neither a flush nor a move of the position.
    if (newSize == FStreamSize) return;
    Flush();
    FStream.SetSize(newSize);
    // Afterwards the position is at the new end, with an empty buffer.
    FStream.Seek(newSize, TSeekOrigin::Beginning);
    FStreamPos = newSize;
    FStreamSize = newSize;
    FBufPos = 0;
    FBufSize = 0;
}

}  // namespace velmora
