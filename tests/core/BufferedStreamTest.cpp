/*
 * Tests TBufferedStream over in-memory streams. TCountingStream shows when the wrapped stream is
 * touched. Small reads and writes are gathered into 1024-byte blocks, while larger ones go
 * straight through at the logical position. Pending writes reach the stream, in place, before a
 * read, a seek outside the buffer, a size change or destruction. Seeks clamp to [0, size]. A
 * seeded random run then compares every step with a plain byte-vector model, and a last test
 * covers the read-only TReadMemoryStream.
 */
#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <random>

#include "tags/core/BufferedStream.h"
#include "tests/core/CoreTestSupport.h"

namespace velmora {
namespace {

using testing::TCountingStream;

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
    // One 10-byte read pulled a whole 1024-byte block from the file in a single call, so the
    // wrapped position is 1024 while the logical one is 10.
    EXPECT_EQ(file.Position(), 1024);
    EXPECT_EQ(file.Reads, 1);
    EXPECT_EQ(buffered.Read(out, 20), 20);
    EXPECT_EQ(file.Reads, 1);
    // The second read starts at logical position 10, so its first byte is 10 * 7 = 70.
    EXPECT_EQ(out[0], static_cast<uint8_t>(10 * 7));

    // A large read bypasses the buffer and starts at the logical position.
    EXPECT_EQ(buffered.Read(out, 2000), 2000);
    // After 10 + 20 bytes the large read starts at 30 (30 * 7 = 210), not at the file's 1024, and
    // leaves the position at 2030.
    EXPECT_EQ(out[0], static_cast<uint8_t>(30 * 7));
    EXPECT_EQ(buffered.Position(), 2030);
}

TEST(BufferedStream, SeeksAreClampedToTheStream) {
    TMemoryStream file(Ramp(5000));
    TBufferedStream buffered(file);
    // Beginning − 5 clamps to 0, and End + 100 clamps to the size, 5000.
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
        // Of 1500 one-byte writes, only the first full 1024-byte block has reached the file, in
        // one call. The size still counts the 476 pending bytes.
        EXPECT_EQ(file.Writes, std::vector<int32_t>{1024});
        EXPECT_EQ(buffered.GetSize(), 1500);
    }
    // Destroying the buffer wrote the remaining 1500 − 1024 = 476 bytes in one call.
    EXPECT_EQ(file.Writes, (std::vector<int32_t>{1024, 476}));
    ASSERT_EQ(file.GetSize(), 1500);
    // 1499 & 0xFF = 219, which is the last written byte.
    EXPECT_EQ(file.Bytes()[1499], static_cast<uint8_t>(1499 & 0xFF));
}

TEST(BufferedStream, LargeWriteLandsAtTheLogicalPosition) {
    TMemoryStream file(Ramp(5000));
    TBufferedStream buffered(file);
    uint8_t head[10];
    buffered.Read(head, 10);
    std::vector<uint8_t> block(2000, 0xAB);
    EXPECT_EQ(buffered.Write(block.data(), 2000), 2000);
    // The 10-byte read left the wrapped stream at 1024, yet the write covers 10..2009. Bytes 9 and
    // 2010 keep their ramp values.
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
    // The read follows the three pending bytes, so it sees file byte 3 (21). The pending bytes
    // were written out first.
    EXPECT_EQ(next, static_cast<uint8_t>(3 * 7));
    EXPECT_EQ(file.Bytes()[0], 1);
    EXPECT_EQ(file.Bytes()[2], 3);
}

TEST(BufferedStream, PendingBytesReachTheStreamAtEveryTrigger) {
    // Freeing is covered above; a read, a seek outside the buffer and a size
    // change must each write the 476 pending bytes first, at their place.
    const std::vector<std::pair<const char*, std::function<void(TBufferedStream&)>>> triggers = {
        {"read", [](TBufferedStream& b) { uint8_t x; b.Read(&x, 1); }},
        {"seek outside", [](TBufferedStream& b) { b.Seek(0, TSeekOrigin::Beginning); }},
        {"size change", [](TBufferedStream& b) { b.SetSize(1600); }},
    };
    for (const auto& [name, trigger] : triggers) {
        SCOPED_TRACE(name);
        TCountingStream file;
        TBufferedStream buffered(file);
        std::vector<uint8_t> data = Ramp(1500);
        for (uint8_t byte : data) buffered.Write(&byte, 1);
        // Only the first block is in the file; 476 bytes are pending when the trigger runs.
        ASSERT_EQ(file.GetSize(), 1024);
        trigger(buffered);
        EXPECT_EQ(file.Writes, (std::vector<int32_t>{1024, 476}));
        // At least 1500 because the size-change trigger grows the file to 1600.
        ASSERT_GE(file.GetSize(), 1500);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), file.Bytes().begin()));
    }
}

TEST(BufferedStream, ReadAfterSeekingBackIntoPendingBytesStartsThere) {
    TMemoryStream file(Ramp(100));
    TBufferedStream buffered(file);
    const uint8_t data[10] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    buffered.Write(data, 10);
    // Position 4 lies inside the ten pending bytes, so the read must serve 14, 15, 16 from them
    // and end at 7.
    EXPECT_EQ(buffered.Seek(4, TSeekOrigin::Beginning), 4);
    uint8_t got[3] = {};
    EXPECT_EQ(buffered.Read(got, 3), 3);
    EXPECT_EQ(got[0], 14);
    EXPECT_EQ(got[2], 16);
    EXPECT_EQ(buffered.Position(), 7);

    // An explicit flush inside the pending bytes keeps the position as well.
    buffered.Seek(50, TSeekOrigin::Beginning);
    buffered.Write(data, 10);
    // Bytes 50..59 are pending. The flush must write all ten of them yet leave the position at 52.
    // The next one-byte write then replaces 12 with 10 at 52, while 53 and 59 keep 13 and 19.
    buffered.Seek(52, TSeekOrigin::Beginning);
    buffered.Flush();
    EXPECT_EQ(buffered.Position(), 52);
    buffered.Write(data, 1);
    buffered.Flush();
    EXPECT_EQ(file.Bytes()[52], 10);
    EXPECT_EQ(file.Bytes()[53], 13);
    EXPECT_EQ(file.Bytes()[59], 19);
}

TEST(BufferedStream, SeeksInsideTheBufferAndSizeQueriesLeaveTheStreamAlone) {
    TCountingStream file(Ramp(5000));
    TBufferedStream buffered(file);
    uint8_t out[8];
    buffered.Read(out, 8);
    // Positions 1000 and then 1000 − 990 = 10 both fall inside the buffered block 0..1023. The
    // file stays at 1024 and gets no second read.
    EXPECT_EQ(buffered.Seek(1000, TSeekOrigin::Beginning), 1000);
    EXPECT_EQ(buffered.Seek(-990, TSeekOrigin::Current), 10);
    EXPECT_EQ(buffered.GetSize(), 5000);
    EXPECT_EQ(file.Position(), 1024);
    buffered.Read(out, 8);
    EXPECT_EQ(out[0], static_cast<uint8_t>(10 * 7));
    EXPECT_EQ(file.Reads, 1);
}

TEST(BufferedStream, SetSizeMovesToTheNewEnd) {
    TCountingStream file(Ramp(3000));
    TBufferedStream buffered(file);
    // The same size leaves the position alone; a real change (1200) moves it to the new end.
    buffered.SetSize(3000);  // unchanged: nothing to do
    EXPECT_EQ(buffered.Position(), 0);
    buffered.SetSize(1200);
    EXPECT_EQ(file.GetSize(), 1200);
    EXPECT_EQ(buffered.Position(), 1200);
    EXPECT_EQ(buffered.Seek(10, TSeekOrigin::Current), 1200);  // never past the end
    uint8_t x = 0;
    EXPECT_EQ(buffered.Read(&x, 1), 0);
}

// The buffered stream must behave exactly like the stream it wraps, with seeks
// clamped to [0, size] and SetSize moving to the new end. A long random mix of
// small, buffer-sized and large reads, writes, seeks and size changes is
// compared step by step with a plain model, and the bytes at the end.
TEST(BufferedStream, BehavesLikeTheWrappedStreamUnderAnyMixOfOperations) {
    // Six fixed seeds keep any failure repeatable.
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        // Lengths fall into four kinds: tiny (0..16), about one block (1000..1100), medium
        // (1..600) and longer than a block (1025..3000).
        auto length = [&] {
            switch (pick(0, 3)) {
            case 0: return pick(0, 16);
            case 1: return pick(1000, 1100);
            case 2: return pick(1, 600);
            default: return pick(1025, 3000);
            }
        };

        std::vector<uint8_t> model = Ramp(static_cast<size_t>(pick(0, 4000)));
        int64_t position = pick(0, static_cast<int>(model.size()));
        // The file starts at a random position, and the first step already expects the buffered
        // stream to work from there.
        TMemoryStream file(model);
        file.SetPosition(position);
        {
            TBufferedStream buffered(file);
            for (int step = 0; step < 1500; ++step) {
                int64_t size = static_cast<int64_t>(model.size());
                switch (pick(0, 9)) {
                case 0: case 1: case 2: {
                    int n = length();
                    std::vector<uint8_t> got(static_cast<size_t>(n) + 1, 0xEE);
                    // Position never exceeds the size (seeks clamp and SetSize moves to the end),
                    // so this is the byte count a plain stream would return.
                    int64_t expect = std::min<int64_t>(n, size - position);
                    ASSERT_EQ(buffered.Read(got.data(), n), expect) << "step " << step;
                    ASSERT_TRUE(std::equal(got.begin(), got.begin() + expect, model.begin() + position))
                        << "step " << step;
                    position += expect;
                    break;
                }
                case 3: case 4: case 5: {
                    int n = length();
                    std::vector<uint8_t> data(static_cast<size_t>(n));
                    for (auto& b : data) b = static_cast<uint8_t>(pick(0, 255));
                    ASSERT_EQ(buffered.Write(data.data(), n), n) << "step " << step;
                    // A write that runs past the end grows the model first, the same way the
                    // stream grows.
                    if (position + n > size) model.resize(static_cast<size_t>(position + n));
                    std::copy(data.begin(), data.end(), model.begin() + position);
                    position += n;
                    break;
                }
                case 6: case 7: case 8: {
                    int64_t offset = pick(-2000, 2000);
                    // Values 0..2 of TSeekOrigin are tried, and the model computes the target from
                    // the same origin.
                    auto origin = static_cast<TSeekOrigin>(pick(0, 2));
                    int64_t target = origin == TSeekOrigin::Beginning ? offset
                                   : origin == TSeekOrigin::Current   ? position + offset
                                                                      : size + offset;
                    position = std::clamp<int64_t>(target, 0, size);
                    ASSERT_EQ(buffered.Seek(offset, origin), position) << "step " << step;
                    break;
                }
                default: {
                    int64_t newSize = pick(0, 5000);
                    buffered.SetSize(newSize);
                    // An unchanged size keeps the position, as SetSizeMovesToTheNewEnd checks.
                    if (newSize != size) {
                        model.resize(static_cast<size_t>(newSize));
                        position = newSize;
                    }
                    break;
                }
                }
                ASSERT_EQ(buffered.Position(), position) << "step " << step;
                ASSERT_EQ(buffered.GetSize(), static_cast<int64_t>(model.size())) << "step " << step;
            }
        }
        // The buffered stream was destroyed above, so every pending byte is in the file.
        EXPECT_EQ(file.Bytes(), model);
    }
}

TEST(ReadMemoryStream, ReadsTheBlockAndRefusesWrites) {
    std::vector<uint8_t> block = Ramp(100);
    TReadMemoryStream stream(block.data(), 100);
    uint8_t out[200];
    // Only 100 bytes exist, so a 200-byte read returns 100, and the next read returns 0.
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
