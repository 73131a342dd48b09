#include <gtest/gtest.h>

#include <cmath>

#include "tests/attributes/AttributeTestSupport.h"

namespace velmora {
namespace {

using namespace test;

struct THostCase {
    const char* Name;
    TBytes File;
    size_t ZeroBelow;  // cut anywhere before this offset, the file yields no play time
};

std::vector<THostCase> HostCases() {
    const uint32_t cbr = MpegHeader(3, 1, 9, 0, 1);
    TXing xing;
    xing.Frames = 40;
    xing.Delay = 576;
    xing.Padding = 600;
    TBytes mp3 = Cat({Id3v2Tag(200), XingFrame(cbr, xing), Repeat(MpegFrame(cbr), 3)});
    TBytes vbri = Cat({VbriFrame(cbr, 40, 20000), Repeat(MpegFrame(cbr), 2)});
    TBytes wav = Riff("RIFF", Cat({RiffChunk("fmt ", WaveFmt(1, 2, 8000, 16)), RiffChunk("data", TBytes(3200, 0))}));
    TBytes ds64 = Cat({LE64(0), LE64(3200), LE64(800), LE32(0)});
    TBytes rf64 = Cat({Ascii("RF64"), LE32(0xFFFFFFFF), Ascii("WAVE"), RiffChunk("ds64", ds64),
                       RiffChunk("fmt ", WaveFmt(1, 2, 8000, 16)), Ascii("data"), LE32(0xFFFFFFFF), TBytes(3200, 0)});
    TBytes aiff = AiffFile(2, 800, 16, 8000, 3200);
    TBytes dsf = DsfFile(1, 2822400, 28224, 4096);
    TBytes dff = DffFile(2822400, 2, 7056);
    TBytes dst = DstFile(2822400, 2, 6, 75, 30);
    // Offsets: the first frame's header (cut inside its frame, a file whose
    // audio starts with it counts on that header alone); the data chunk's first
    // sample frame; the end of COMM; the end of the DSF fmt fields; the first
    // byte of DSD sound data; the FRTE fields.
    return {
        {"MPEG with Xing and LAME", mp3, 200 + 4},
        {"MPEG with VBRI", vbri, 4},
        {"WAVE", wav, 44 + 4},
        {"RF64", rf64, rf64.size() - 3200 + 4},
        {"AIFF", aiff, 12 + 8 + 18},
        {"DSF", dsf, 28 + 48},
        {"DFF", dff, dff.size() - 7056 + 1},
        {"DFF with DST", dst, dst.size() - 6 * (12 + 30)},
    };
}

void ExpectSane(const TID3v2StreamAttributes& a, double fullPlayTime) {
    EXPECT_TRUE(std::isfinite(a.PlayTime));
    EXPECT_GE(a.PlayTime, 0);
    EXPECT_LE(a.PlayTime, fullPlayTime + 1e-9);
    EXPECT_GE(a.SampleCount, 0);
}

TEST(TruncatedHeaders, CutFilesGiveZerosOrLessNeverACrash) {
    for (const THostCase& c : HostCases()) {
        SCOPED_TRACE(c.Name);
        TID3v2HostLayout layout;
        layout.LeadingTagSize = c.File[0] == 'I' ? 200 : 0;
        const double full = Analyse(c.File, layout).PlayTime;
        ASSERT_GT(full, 0);
        for (size_t length = 0; length <= c.File.size(); length += (length < 1200 ? 1 : 97)) {
            SCOPED_TRACE(length);
            TID3v2StreamAttributes a = Analyse(TBytes(c.File.begin(), c.File.begin() + length), layout);
            ExpectSane(a, full);
            if (length < c.ZeroBelow) {
                EXPECT_EQ(a.PlayTime, 0);
                EXPECT_EQ(a.SampleCount, 0);
            }
        }
    }
}

TEST(TruncatedHeaders, CorruptHeaderBytesNeverCrash) {
    // Every header byte in turn set to values that break sizes, rates and IDs.
    for (const THostCase& c : HostCases()) {
        SCOPED_TRACE(c.Name);
        TID3v2HostLayout layout;
        layout.LeadingTagSize = c.File[0] == 'I' ? 200 : 0;
        for (size_t at = 0; at < std::min<size_t>(c.File.size(), 320); ++at) {
            for (uint8_t value : {uint8_t(0x00), uint8_t(0x01), uint8_t(0x7F), uint8_t(0xFF)}) {
                TBytes file = c.File;
                file[at] = value;
                TID3v2StreamAttributes a = Analyse(file, layout);
                EXPECT_TRUE(std::isfinite(a.PlayTime));
                EXPECT_GE(a.PlayTime, 0);
                EXPECT_GE(a.SampleCount, 0);
            }
        }
    }
}

}  // namespace
}  // namespace velmora
