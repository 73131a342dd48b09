// Seekable byte streams: the one I/O abstraction every tag reader and writer uses.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora {

// Raised by a stream when a read, write, seek or size change fails.
class EStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TSeekOrigin { Beginning, Current, End };

class TStream {
public:
    virtual ~TStream() = default;

    // Reads up to count bytes; returns how many were read (0 at the end).
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    // Writes count bytes; returns how many were written.
    virtual int32_t Write(const void* buffer, int32_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    virtual int64_t GetSize() = 0;
    virtual void SetSize(int64_t newSize) = 0;

    int64_t Position() { return Seek(0, TSeekOrigin::Current); }
    void SetPosition(int64_t position) { Seek(position, TSeekOrigin::Beginning); }

    // Reads exactly count bytes or raises EStreamError.
    void ReadBuffer(void* buffer, int64_t count);
    // Writes exactly count bytes or raises EStreamError.
    void WriteBuffer(const void* buffer, int64_t count);
    // Reads up to count bytes into a vector sized by what was actually read.
    std::vector<uint8_t> ReadBytes(int64_t count);
    // Copies count bytes (all that is left when count < 0) from source's position.
    int64_t CopyFrom(TStream& source, int64_t count);
};

// A growable stream over memory it owns.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<uint8_t> bytes) : FData(std::move(bytes)) {}

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetSize() override { return static_cast<int64_t>(FData.size()); }
    void SetSize(int64_t newSize) override;

    void Clear();
    const std::vector<uint8_t>& Bytes() const { return FData; }
    std::vector<uint8_t>& Bytes() { return FData; }

private:
    std::vector<uint8_t> FData;
    int64_t FPosition = 0;
};

// Reads a caller's memory block like a file; neither copies nor frees it.
class TReadMemoryStream : public TStream {
public:
    TReadMemoryStream(const void* address, int64_t size)
        : FData(static_cast<const uint8_t*>(address)), FSize(size < 0 ? 0 : size) {}

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;  // always raises
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetSize() override { return FSize; }
    void SetSize(int64_t newSize) override;  // always raises

private:
    const uint8_t* FData;
    int64_t FSize;
    int64_t FPosition = 0;
};

enum class TFileMode {
    Read,       // existing file, read only
    ReadWrite,  // existing file, read and write
    Create,     // new or truncated file, read and write
};

// A stream over an open file descriptor. The file is closed by the destructor.
// It keeps its own position and reads and writes at it (pread, pwrite), and
// takes the file's size once, keeping it up to date with its own writes: a
// tag reader's many small seeks and size questions cost no system call. The
// size it knows does not see another descriptor's writes to the same file.
class TFileStream : public TStream {
public:
    // Raises EStreamError when the file cannot be opened.
    TFileStream(const std::string& fileName, TFileMode mode);
    // Takes over a descriptor that is already open (read and write) on fileName.
    TFileStream(int handle, const std::string& fileName) : FFileName(fileName), FHandle(handle) {}
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetSize() override;
    void SetSize(int64_t newSize) override;

    // Forces written data to the disk; raises on failure.
    void Sync();
    const std::string& FileName() const { return FFileName; }

    // Bytes actually read from the file so far: lets benchmarks and tests see
    // how much of a file a reader touched.
    int64_t BytesRead() const { return FBytesRead; }
    static int64_t TotalBytesRead();

private:
    std::string FFileName;
    int FHandle = -1;
    int64_t FPosition = 0;
    int64_t FSize = -1;  // known from the open, then kept by writes and resizes
    int64_t FBytesRead = 0;
};

}  // namespace velmora
