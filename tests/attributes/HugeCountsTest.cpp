// Header fields at the top of their range reach the container's integer
// answers saturated: no conversion from floating point overflows.
#include <gtest/gtest.h>

#include <limits>

#include "tags/core/Tags.h"
#include "tests/attributes/AttributeTestSupport.h"

namespace velmora {
namespace {

using test::Cat;
using test::LE32;
using test::LE64;
using test::RiffChunk;
using test::TBytes;

// Sample counts of 2^63 and more: the 64-bit counts of a DSF header and of an
// RF64 ds64 chunk (of IMA ADPCM, whose count the data chunk does not bound).
TEST(ContainerAttributes, HugeSampleCountsSaturate) {
    for (uint64_t samples : {uint64_t(1) << 63, ~uint64_t(0)}) {
        SCOPED_TRACE(samples);
        const TBytes dsf = test::DsfFile(2, 2822400, samples, 4096);
        const TBytes ds64 = Cat({LE64(0), LE64(3200), LE64(samples), LE32(0)});
        const TBytes rf64 = Cat({test::Ascii("RF64"), LE32(0xFFFFFFFF), test::Ascii("WAVE"), RiffChunk("ds64", ds64),
                                 RiffChunk("fmt ", test::WaveFmt(0x11, 2, 8000, 4)), test::Ascii("data"),
                                 LE32(0xFFFFFFFF), TBytes(3200, 0)});
        for (const TBytes* file : {&dsf, &rf64}) {
            TTags tags;
            ASSERT_EQ(tags.LoadFromMemory(file->data(), static_cast<int64_t>(file->size())), 0);
            const TSourceAudioAttributes& audio = tags.SourceAudioAttributes;
            EXPECT_EQ(audio.SampleCount(), std::numeric_limits<int64_t>::max());
            EXPECT_GT(audio.PlayTime(), 1e12);
            EXPECT_GT(audio.Channels(), 0u);
            (void)audio.BitRate();  // whatever it is, it comes without an overflowing conversion
        }
    }
}

}  // namespace
}  // namespace velmora
