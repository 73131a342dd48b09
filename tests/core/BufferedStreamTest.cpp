#include <gtest/gtest.h>

#include <numeric>

#include "tags/core/BufferedStream.h"

namespace velmora {
namespace {

// A memory stream that counts what reaches it, to see the buffer at work.
class TCountingStream : public TMemoryStream {
public:
    using TMemoryStream::TMemoryStream;
    int Reads = 0;
    std::vector<int32_t> Writes;
    int32_t Read(void* buffer, int32_t count) override {
        ++Reads;
        return TMemoryStream::Read(buffer, count);
    }
    int32_t Write(const void* buffer, int32_t count) override {
        Writes.push_back(count);
        return TMemoryStream::Write(buffer, count);
    }
};

std::vector<uint8_t> Ramp(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    return bytes;
}

TEST(BufferedStream, SmallReadsAreServedFromOneBlock) {
    TCountingStream file(Ramp(5000));
    TBufferedStream buffered(file);
    uint8_t out[2000];
    EXPECT_EQ(buffered.Read(out, 10), 10);
    EXPECT_EQ(buffered.Position(), 10);
    EXPECT_EQ(file.Position(), 1024);
    EXPECT_EQ(file.Reads, 1);
    EXPECT_EQ(buffered.Read(out, 20), 20);
    EXPECT_EQ(file.Reads, 1);
    EXPECT_EQ(out[0], static_cast<uint8_t>(10 * 7));

    // A large read bypasses the buffer and starts at the logical position.
    EXPECT_EQ(buffered.Read(out, 2000), 2000);
    EXPECT_EQ(out[0], static_cast<uint8_t>(30 * 7));
    EXPECT_EQ(buffered.Position(), 2030);
}

TEST(BufferedStream, SeeksAreClampedToTheStream) {
    TMemoryStream file(Ramp(5000));
    TBufferedStream buffered(file);
    EXPECT_EQ(buffered.Seek(-5, TSeekOrigin::Beginning), 0);
    EXPECT_EQ(buffered.Seek(100, TSeekOrigin::End), 5000);
}

TEST(BufferedStream, SmallWritesAreGatheredAndFlushed) {
    TCountingStream file;
    {
        TBufferedStream buffered(file);
        for (int i = 0; i < 1500; ++i) {
            uint8_t byte = static_cast<uint8_t>(i);
            buffered.Write(&byte, 1);
        }
        EXPECT_EQ(file.Writes, std::vector<int32_t>{1024});
        EXPECT_EQ(buffered.GetSize(), 1500);
    }
    EXPECT_EQ(file.Writes, (std::vector<int32_t>{1024, 476}));
    ASSERT_EQ(file.GetSize(), 1500);
    EXPECT_EQ(file.Bytes()[1499], static_cast<uint8_t>(1499 & 0xFF));
}

TEST(BufferedStream, LargeWriteLandsAtTheLogicalPosition) {
    TMemoryStream file(Ramp(5000));
    TBufferedStream buffered(file);
    uint8_t head[10];
    buffered.Read(head, 10);
    std::vector<uint8_t> block(2000, 0xAB);
    EXPECT_EQ(buffered.Write(block.data(), 2000), 2000);
    EXPECT_EQ(file.Bytes()[9], static_cast<uint8_t>(9 * 7));
    EXPECT_EQ(file.Bytes()[10], 0xAB);
    EXPECT_EQ(file.Bytes()[2009], 0xAB);
    EXPECT_EQ(file.Bytes()[2010], static_cast<uint8_t>(2010 * 7));
}

TEST(BufferedStream, ReadAfterWriteSeesTheWrittenBytes) {
    TMemoryStream file(Ramp(100));
    TBufferedStream buffered(file);
    uint8_t data[3] = {1, 2, 3};
    buffered.Write(data, 3);
    uint8_t next = 0;
    EXPECT_EQ(buffered.Read(&next, 1), 1);
    EXPECT_EQ(next, static_cast<uint8_t>(3 * 7));
    EXPECT_EQ(file.Bytes()[0], 1);
    EXPECT_EQ(file.Bytes()[2], 3);
}

TEST(ReadMemoryStream, ReadsTheBlockAndRefusesWrites) {
    std::vector<uint8_t> block = Ramp(100);
    TReadMemoryStream stream(block.data(), 100);
    uint8_t out[200];
    EXPECT_EQ(stream.Read(out, 200), 100);
    EXPECT_EQ(stream.Read(out, 1), 0);
    try {
        stream.Write(out, 1);
        FAIL() << "a write must raise";
    } catch (const EStreamError& error) {
        EXPECT_STREQ(error.what(), "TReadMemoryStream does not support Write().");
    }
}

}  // namespace
}  // namespace velmora
