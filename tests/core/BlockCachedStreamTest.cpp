#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "tags/core/BlockReader.h"
#include "tests/core/CoreTestSupport.h"

namespace velmora {
namespace {

using testing::TCountingStream;

// Bytes that do not repeat every 256: a block read from the wrong place shows.
std::vector<uint8_t> Pattern(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return bytes;
}

// Whatever the order and length of the reads (within a block, across a
// boundary, long runs, past the end), the cache gives the stream's bytes.
TEST(BlockCachedStream, ReadsGiveTheStreamsBytesAnywhere) {
    constexpr int64_t kBlock = TBlockCachedStream::kBlockSize;
    const std::vector<uint8_t> bytes = Pattern(5 * kBlock + 123);
    TMemoryStream base(bytes);
    TBlockCachedStream cached(base);
    ASSERT_EQ(cached.GetSize(), static_cast<int64_t>(bytes.size()));

    std::mt19937 random(7);
    const int64_t size = cached.GetSize();
    const int64_t cases[][2] = {{0, 1},           {kBlock - 2, 4},    {kBlock, kBlock},      {3, 2 * kBlock + 5},
                                {size - 10, 100}, {size, 5},          {size - kBlock, kBlock}, {kBlock * 2 - 1, 1}};
    auto check = [&](int64_t at, int64_t count) {
        std::vector<uint8_t> out(static_cast<size_t>(count), 0xEE);
        cached.SetPosition(at);
        const int32_t got = cached.Read(out.data(), static_cast<int32_t>(count));
        const int64_t expected = std::clamp<int64_t>(size - at, 0, count);
        ASSERT_EQ(got, expected) << "at " << at << " count " << count;
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + got, bytes.begin() + std::min(at, size)))
            << "at " << at << " count " << count;
        EXPECT_EQ(cached.Position(), at + got);
    };
    for (const auto& c : cases) check(c[0], c[1]);
    for (int i = 0; i < 300; ++i)
        check(static_cast<int64_t>(random() % (size + 50)), static_cast<int64_t>(1 + random() % (3 * kBlock)));

    cached.Seek(-4, TSeekOrigin::End);
    EXPECT_EQ(cached.Position(), size - 4);
    EXPECT_THROW(cached.Seek(-1, TSeekOrigin::Beginning), EStreamError);
    uint8_t one = 0;
    EXPECT_THROW(cached.Write(&one, 1), EStreamError);
    EXPECT_THROW(cached.SetSize(0), EStreamError);
}

// Readers that look at the same blocks again cost the stream no further read.
TEST(BlockCachedStream, ABlockIsReadOnce) {
    TCountingStream base(Pattern(3 * TBlockCachedStream::kBlockSize));
    TBlockCachedStream cached(base);
    uint8_t out[16];
    for (int pass = 0; pass < 3; ++pass) {
        cached.SetPosition(0);
        ASSERT_EQ(cached.Read(out, 4), 4);
        cached.Seek(-16, TSeekOrigin::End);
        ASSERT_EQ(cached.Read(out, 16), 16);
    }
    EXPECT_EQ(base.Reads, 2);
}

}  // namespace
}  // namespace velmora
