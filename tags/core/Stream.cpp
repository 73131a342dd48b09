/*
 * Implements the base stream's exact reads, bounded reads and copies, plus three streams: a
 * growable buffer the stream owns, a read-only view of a caller's block, and a file read and
 * written at the stream's own position. The base helpers loop over the virtual Read and Write in
 * chunks of at most INT32_MAX, because those take 32-bit counts. Every file stream adds the bytes
 * it reads to one process-wide counter.
 */
#include "tags/core/Stream.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "tags/core/platform/NativeFiles.h"

namespace velmora {

namespace {

// Atomic, so additions from several streams at once are not lost.
std::atomic<int64_t> gTotalFileBytesRead{0};

int64_t Target(int64_t offset, TSeekOrigin origin, int64_t position, int64_t size) {
    switch (origin) {
    case TSeekOrigin::Beginning: return offset;
    case TSeekOrigin::Current: return position + offset;
    case TSeekOrigin::End: return size + offset;
    }
    // Reached only for a value outside the enum; the current position is kept.
    return position;
}

std::string ErrnoText(const std::string& what, const std::string& fileName) {
    // strerror reads errno at this call, so callers must build the text before anything else can
    // change errno.
    return what + " \"" + fileName + "\": " + std::strerror(errno);
}

}  // namespace

void TStream::ReadBuffer(void* buffer, int64_t count) {
    auto* out = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        int32_t chunk = static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
        int32_t done = Read(out, chunk);
        // A Read of 0 at the end is an error here, so an exact read that comes up short raises
        // instead of looping forever.
        if (done <= 0) throw EStreamError("Stream read error");
        out += done;
        count -= done;
    }
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
    const auto* in = static_cast<const uint8_t*>(buffer);
    while (count > 0) {
        int32_t chunk = static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
        int32_t done = Write(in, chunk);
        if (done <= 0) throw EStreamError("Stream write error");
        in += done;
        count -= done;
    }
}

std::vector<uint8_t> TStream::ReadBytes(int64_t count) {
    // Never size a buffer by a caller's count alone: bound it by what is left.
    int64_t left = GetSize() - Position();
    // Example: size 100, position 90 and count 1000 give a 10-byte buffer. A negative count, or a
    // position past the end, gives an empty one.
    count = std::clamp<int64_t>(count, 0, std::max<int64_t>(left, 0));
    std::vector<uint8_t> bytes(static_cast<size_t>(count));
    size_t filled = 0;
    while (filled < bytes.size()) {
        int32_t chunk = static_cast<int32_t>(std::min<size_t>(bytes.size() - filled, INT32_MAX));
        int32_t done = Read(bytes.data() + filled, chunk);
        // A short or failed read ends the loop, and the vector is cut to the bytes actually
        // filled.
        if (done <= 0) break;
        filled += static_cast<size_t>(done);
    }
    bytes.resize(filled);
    return bytes;
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
    if (count < 0) count = source.GetSize() - source.Position();
    constexpr int64_t kChunk = 1 << 20;
    // A count of 0 skips the loop and returns 0. A source shorter than count raises from
    // ReadBuffer after the earlier chunks have already been written.
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min(count, kChunk)));
    int64_t copied = 0;
    while (copied < count) {
        int32_t want = static_cast<int32_t>(std::min(count - copied, kChunk));
        source.ReadBuffer(buffer.data(), want);
        WriteBuffer(buffer.data(), want);
        copied += want;
    }
    return copied;
}

// TMemoryStream

int32_t TMemoryStream::Read(void* buffer, int32_t count) {
    int64_t size = GetSize();
    if (count <= 0 || FPosition >= size) return 0;
    int32_t n = static_cast<int32_t>(std::min<int64_t>(count, size - FPosition));
    std::memcpy(buffer, FData.data() + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
}

int32_t TMemoryStream::Write(const void* buffer, int32_t count) {
    if (count <= 0) return 0;
    int64_t end = FPosition + count;
    // Writing past the end grows the buffer, and resize fills any gap with zeros: size 4, position
    // 10 and 2 bytes give size 12, with bytes 4 to 9 zero.
    if (end > GetSize()) FData.resize(static_cast<size_t>(end));
    std::memcpy(FData.data() + FPosition, buffer, static_cast<size_t>(count));
    FPosition = end;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    int64_t target = Target(offset, origin, FPosition, GetSize());
    // Seeking beyond the end is allowed; Read there returns 0 and Write extends the buffer.
    if (target < 0) throw EStreamError("Seek before the start of a memory stream");
    FPosition = target;
    return FPosition;
}

void TMemoryStream::SetSize(int64_t newSize) {
    if (newSize < 0) throw EStreamError("Negative memory stream size");
    FData.resize(static_cast<size_t>(newSize));
    // The position is pulled back so it never points past a shrunk buffer.
    if (FPosition > newSize) FPosition = newSize;
}

void TMemoryStream::Clear() {
    FData.clear();
    FPosition = 0;
}

// TReadMemoryStream

int32_t TReadMemoryStream::Read(void* buffer, int32_t count) {
    // A null block reads as empty, whatever size was given.
    if (count <= 0 || FPosition >= FSize || FData == nullptr) return 0;
    int32_t n = static_cast<int32_t>(std::min<int64_t>(count, FSize - FPosition));
    std::memcpy(buffer, FData + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
}

int32_t TReadMemoryStream::Write(const void*, int32_t) {
    throw EStreamError("TReadMemoryStream does not support Write().");
}

int64_t TReadMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    int64_t target = Target(offset, origin, FPosition, FSize);
    if (target < 0) throw EStreamError("Seek before the start of a memory block");
    FPosition = target;
    return FPosition;
}

void TReadMemoryStream::SetSize(int64_t) {
    throw EStreamError("TReadMemoryStream does not support SetSize().");
}

// TFileStream

TFileStream::TFileStream(const std::string& fileName, TFileMode mode) : FFileName(fileName) {
    FHandle = native::Open(fileName, mode);
    if (FHandle < 0) throw EStreamError(ErrnoText("Cannot open file", fileName));
    // The size comes with the check for a folder: one system call less per file.
    native::TOpenedInfo info;
    // FSize stays -1 when Inspect fails or the handle is a folder; the check below then closes the
    // file and raises.
    if (native::Inspect(FHandle, info)) {
        if (info.Directory) errno = EISDIR;
        else FSize = info.Size;
    }
    if (FSize < 0) {
        // Close may change errno, so the error is saved across the call for the message.
        const int error = errno;
        native::Close(FHandle);
        FHandle = -1;
        errno = error;
        throw EStreamError(ErrnoText("Cannot open file", fileName));
    }
}

TFileStream::~TFileStream() {
    if (FHandle >= 0) native::Close(FHandle);
}

int32_t TFileStream::Read(void* buffer, int32_t count) {
    if (count <= 0) return 0;
    // Reads at the stream's own position; a result of 0 means end of file and is returned as is.
    int64_t done = native::ReadAt(FHandle, buffer, count, FPosition);
    if (done < 0) throw EStreamError(ErrnoText("Cannot read", FFileName));
    FPosition += done;
    FBytesRead += done;
    gTotalFileBytesRead += done;
    return static_cast<int32_t>(done);
}

int32_t TFileStream::Write(const void* buffer, int32_t count) {
    const auto* in = static_cast<const uint8_t*>(buffer);
    int32_t total = 0;
    while (total < count) {
        // Loops over partial writes. A result of 0 or less raises, so Write either returns count
        // or does not return at all.
        int64_t done = native::WriteAt(FHandle, in + total, count - total, FPosition);
        if (done <= 0) throw EStreamError(ErrnoText("Cannot write", FFileName));
        total += static_cast<int32_t>(done);
        FPosition += done;
    }
    // The cached size grows with writes past the end. A size of -1, as left by the constructor
    // that takes over a descriptor, stays unknown.
    if (FSize >= 0) FSize = std::max(FSize, FPosition);
    return total;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    // The size is asked for only with End, and even then it is the cached value.
    const int64_t target = Target(offset, origin, FPosition, origin == TSeekOrigin::End ? GetSize() : 0);
    if (target < 0) {
        errno = EINVAL;
        throw EStreamError(ErrnoText("Cannot seek in", FFileName));
    }
    FPosition = target;
    return FPosition;
}

int64_t TFileStream::GetSize() { return FSize; }

void TFileStream::SetSize(int64_t newSize) {
    // The cached size changes only after the truncate succeeds, and the position is clamped as in
    // the memory stream.
    if (!native::Truncate(FHandle, newSize)) throw EStreamError(ErrnoText("Cannot resize", FFileName));
    FSize = newSize;
    if (FPosition > newSize) FPosition = newSize;
}

void TFileStream::Sync() {
    if (!native::Sync(FHandle)) throw EStreamError(ErrnoText("Cannot flush", FFileName));
}

int64_t TFileStream::TotalBytesRead() { return gTotalFileBytesRead.load(); }

}  // namespace velmora
