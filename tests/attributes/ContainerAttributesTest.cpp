#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/attributes/AttributeTestSupport.h"

namespace velmora {
namespace {

using namespace test;

TEST(WaveAttributes, PcmSampleCountPlayTimeAndBitRate) {
    TBytes file = Riff("RIFF", Cat({RiffChunk("fmt ", WaveFmt(1, 2, 44100, 16)),
                                    RiffChunk("data", TBytes(176400, 0))}));
    TID3v2StreamAttributes a = Analyse(file);
    ASSERT_EQ(a.SourceFileType, sftWAVE);
    EXPECT_EQ(a.WAVInfo.fmtSize, 16u);
    EXPECT_EQ(a.WAVInfo.FormatTag, 1);
    EXPECT_EQ(a.SampleCount, 44100);
    EXPECT_DOUBLE_EQ(a.PlayTime, 1.0);
    EXPECT_EQ(a.BitRate, 1411u);
    EXPECT_EQ(a.Channels(), 2u);
    EXPECT_EQ(a.SamplesPerSec(), 44100u);
    EXPECT_EQ(a.BitsPerSample(), 16u);
}

// fmt chunks of every common length: the walk goes on from each one's declared
// end, whatever part of it was read.
TEST(WaveAttributes, FormatChunksAreSkippedByTheirDeclaredSize) {
    struct TCase {
        const char* Name;
        TBytes Fmt;
        uint16_t Tag;
    };
    const TCase cases[] = {
        {"18 bytes, cbSize 0", WaveFmt(1, 1, 8000, 16, LE16(0)), 1},
        {"20 bytes, IMA ADPCM style", WaveFmt(1, 1, 8000, 16, Cat({LE16(2), LE16(0x07F9)})), 1},
        {"50 bytes, MS ADPCM style", WaveFmt(1, 1, 8000, 16, Cat({LE16(32), TBytes(32, 0xAB)})), 1},
        {"odd 17 bytes and its pad byte", WaveFmt(1, 1, 8000, 16, TBytes{0}), 1},
        {"40 bytes extensible",
         WaveFmt(0xFFFE, 1, 8000, 16, Cat({LE16(22), LE16(16), LE32(4), LE16(1), TBytes(14, 0)})), 0xFFFE},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A chunk between fmt and data must be found at its true offset.
        TBytes file = Riff("RIFF", Cat({RiffChunk("fmt ", c.Fmt), RiffChunk("LIST", Ascii("INFOxxxx")),
                                        RiffChunk("data", TBytes(16000, 0))}));
        TID3v2StreamAttributes a = Analyse(file);
        EXPECT_EQ(a.WAVInfo.fmtSize, c.Fmt.size());
        EXPECT_EQ(a.WAVInfo.FormatTag, c.Tag);
        EXPECT_EQ(a.SampleCount, 8000);
        EXPECT_DOUBLE_EQ(a.PlayTime, 1.0);
        if (c.Tag == 0xFFFE) {
            EXPECT_EQ(a.WAVInfo.cbSize, 22);
            EXPECT_EQ(a.WAVInfo.ChannelMask, 4u);
            EXPECT_EQ(a.WAVInfo.SubFormat[0], 1);
        } else {
            EXPECT_EQ(a.WAVInfo.cbSize, 0);  // only the extensible format keeps the extension
        }
    }
}

TEST(WaveAttributes, BlockFormatsTakeTheirSampleCountFromTheFactChunk) {
    // IMA ADPCM: 256-byte blocks of 505 samples; the data size says nothing of samples.
    TBytes fmt = Cat({LE16(0x11), LE16(1), LE32(8000), LE32(4055), LE16(256), LE16(4), LE16(2), LE16(505)});
    TBytes file = Riff("RIFF", Cat({RiffChunk("fmt ", fmt), RiffChunk("data", TBytes(256 * 16, 0)),
                                    RiffChunk("fact", LE32(16 * 505 - 100))}));
    TID3v2StreamAttributes a = Analyse(file);
    EXPECT_EQ(a.SampleCount, 16 * 505 - 100);
    EXPECT_DOUBLE_EQ(a.PlayTime, (16 * 505 - 100) / 8000.0);
    EXPECT_EQ(a.BitRate, 32u);
}

TEST(WaveAttributes, RF64TakesItsSizesFromDs64) {
    // The data chunk's 32-bit size is the placeholder; ds64 holds the truth.
    const uint32_t dataBytes = 96000;  // 24000 stereo 16-bit frames
    auto rf64 = [&](uint64_t ds64Samples) {
        TBytes ds64 = Cat({LE64(0), LE64(dataBytes), LE64(ds64Samples), LE32(0)});
        TBytes chunks = Cat({RiffChunk("ds64", ds64), RiffChunk("fmt ", WaveFmt(1, 2, 48000, 16)),
                             Ascii("data"), LE32(0xFFFFFFFF), TBytes(dataBytes, 0), RiffChunk("id3 ", TBytes(10, 0))});
        return Cat({Ascii("RF64"), LE32(0xFFFFFFFF), Ascii("WAVE"), chunks});
    };
    TID3v2StreamAttributes a = Analyse(rf64(24000));
    ASSERT_EQ(a.SourceFileType, sftRF64);
    EXPECT_EQ(a.SampleCount, 24000);
    EXPECT_DOUBLE_EQ(a.PlayTime, 0.5);
    EXPECT_EQ(a.BitRate, 1536u);
    // No sample count in ds64: its data size gives it.
    EXPECT_EQ(Analyse(rf64(0)).SampleCount, 24000);
    // A sample count beyond the data present is cut to it.
    EXPECT_EQ(Analyse(rf64(1ull << 40)).SampleCount, 24000);
}

TEST(WaveAttributes, SizesAreBoundedByTheFileAndZeroFieldsGiveZeros) {
    // The data chunk claims 1 MB, the file holds 4000 bytes of it.
    TBytes cut = Riff("RIFF", Cat({RiffChunk("fmt ", WaveFmt(1, 1, 8000, 16)), Ascii("data"), LE32(1000000),
                                   TBytes(4000, 0)}));
    EXPECT_EQ(Analyse(cut).SampleCount, 2000);

    TBytes noAlign = WaveFmt(1, 1, 0, 16);
    noAlign[12] = noAlign[13] = 0;  // block align 0, sample rate 0
    TID3v2StreamAttributes a =
        Analyse(Riff("RIFF", Cat({RiffChunk("fmt ", noAlign), RiffChunk("data", TBytes(800, 0))})));
    EXPECT_EQ(a.SourceFileType, sftWAVE);
    EXPECT_EQ(a.SampleCount, 0);
    EXPECT_EQ(a.PlayTime, 0);
    EXPECT_EQ(a.BitRate, 0u);
    EXPECT_EQ(a.Attribute(TAudioAttribute::PlayTime), std::nullopt);

    // A fmt chunk too short for its fields is no format.
    a = Analyse(Riff("RIFF", Cat({RiffChunk("fmt ", TBytes(10, 1)), RiffChunk("data", TBytes(800, 0))})));
    EXPECT_EQ(a.WAVInfo.Channels, 0);
    EXPECT_EQ(a.PlayTime, 0);
}

TEST(AIFFAttributes, CommonChunkAndSoundSize) {
    TID3v2StreamAttributes a = Analyse(AiffFile(2, 44100, 16, 44100, 176400));
    ASSERT_EQ(a.SourceFileType, sftAIFF);
    EXPECT_EQ(a.AIFFInfo.Channels, 2);
    EXPECT_EQ(a.AIFFInfo.SampleFrames, 44100u);
    EXPECT_EQ(a.AIFFInfo.SampleSize, 16);
    EXPECT_DOUBLE_EQ(a.AIFFInfo.SampleRate, 44100.0);
    EXPECT_DOUBLE_EQ(a.PlayTime, 1.0);
    EXPECT_EQ(a.SampleCount, 44100);
    EXPECT_EQ(a.BitRate, 1411u);  // (176400 + 8) / 125, half up
    EXPECT_EQ(a.Attribute(TAudioAttribute::BitsPerSample), 16.0);
}

TEST(AIFFAttributes, AifcCompressionAndChunkOrder) {
    TBytes comm = Cat({BE16(1), BE32(8000), BE16(32), Extended(8000), Ascii("fl32"), TBytes{7}, Ascii("Float \xB5")});
    // SSND before COMM: one walk finds both.
    TBytes chunks = Cat({IffChunk("FVER", BE32(0xA2805140)), IffChunk("SSND", Cat({TBytes(8, 0), TBytes(32000, 0)})),
                         IffChunk("COMM", comm)});
    TID3v2StreamAttributes a =
        Analyse(Cat({Ascii("FORM"), BE32(static_cast<uint32_t>(chunks.size() + 4)), Ascii("AIFC"), chunks}));
    ASSERT_EQ(a.SourceFileType, sftAIFF);
    EXPECT_EQ(a.AIFFInfo.CompressionID, u"fl32");
    EXPECT_EQ(a.AIFFInfo.Compression, u"Float \u00B5");  // the ANSI code page (CP1252 by default)
    EXPECT_DOUBLE_EQ(a.PlayTime, 1.0);
    EXPECT_EQ(a.BitRate, 256u);
}

TEST(AIFFAttributes, ExtendedSampleRates) {
    struct TCase {
        TBytes Bytes;
        double Value;
    };
    auto raw = [](uint16_t exponent, uint64_t mantissa) { return Cat({BE16(exponent), BE64(mantissa)}); };
    const TCase cases[] = {
        {Extended(44100), 44100},
        {Extended(48000), 48000},
        {Extended(8000), 8000},
        {Extended(2822400), 2822400},
        {raw(0x400E, 0xAC44000000000000ull), 44100},
        {raw(0x3FFE, 0x8000000000000000ull), 0.5},
        {raw(0, 0), 0},
        {raw(0x7FFF, 0), 0},                      // infinity
        {raw(0x7FFF, 0xC000000000000000ull), 0},  // NaN
        {raw(0xC00E, 0xAC44000000000000ull), -44100},
    };
    for (const TCase& c : cases) EXPECT_DOUBLE_EQ(ExtendedToDouble(c.Bytes.data()), c.Value);

    // Rates no play time can come from.
    for (const TBytes& rate : {raw(0, 0), raw(0x7FFF, 0), raw(0xC00E, 0xAC44000000000000ull), raw(1, 1)}) {
        TBytes file = AiffFile(1, 1000, 16, 8000, 2000);
        std::copy(rate.begin(), rate.end(), file.begin() + 12 + 8 + 8);
        TID3v2StreamAttributes a = Analyse(file);
        EXPECT_EQ(a.PlayTime, 0);
        EXPECT_EQ(a.BitRate, 0u);
        EXPECT_EQ(a.SamplesPerSec(), 0u);
    }
}

TEST(DSFAttributes, FormatChunk) {
    TID3v2StreamAttributes a = Analyse(DsfFile(2, 2822400, 2822400, 8192));
    ASSERT_EQ(a.SourceFileType, sftDSF);
    EXPECT_EQ(a.DSFInfo.FormatVersion, 1u);
    EXPECT_EQ(a.DSFInfo.ChannelType, dsfctStereo);
    EXPECT_EQ(a.DSFInfo.ChannelNumber, 2u);
    EXPECT_EQ(a.DSFInfo.SamplingFrequency, 2822400u);
    EXPECT_EQ(a.DSFInfo.BitsPerSample, 1u);
    EXPECT_EQ(a.DSFInfo.BlockSizePerChannel, 4096u);
    EXPECT_DOUBLE_EQ(a.PlayTime, 1.0);
    EXPECT_EQ(a.SampleCount, 2822400);
    EXPECT_EQ(a.BitRate, 5645u);  // 5644.8
    EXPECT_EQ(a.Channels(), 2u);
    EXPECT_EQ(a.BitsPerSample(), 1u);

    TBytes noRate = DsfFile(2, 0, 2822400, 8192);
    EXPECT_EQ(Analyse(noRate).PlayTime, 0);
    EXPECT_EQ(Analyse(noRate).BitRate, 0u);

    // A "DSD " chunk size that points outside the file, or inside its own header.
    for (uint64_t size : {uint64_t(1) << 62, uint64_t(4), ~uint64_t(0)}) {
        TBytes file = DsfFile(2, 2822400, 2822400, 8192);
        TBytes bad = LE64(size);
        std::copy(bad.begin(), bad.end(), file.begin() + 4);
        EXPECT_EQ(Analyse(file).PlayTime, 0) << size;
    }
}

TEST(DFFAttributes, UncompressedSound) {
    TID3v2StreamAttributes a = Analyse(DffFile(2822400, 2, 705600));
    ASSERT_EQ(a.SourceFileType, sftDFF);
    const TDFFInfo& info = a.DFFInfo;
    EXPECT_EQ(info.FormatVersion, u"1.5");
    EXPECT_EQ(info.SampleRate, 2822400u);
    EXPECT_EQ(info.ChannelNumber, 2);
    EXPECT_EQ(info.CompressionName, u"Not Compressed");
    EXPECT_EQ(info.SoundDataLength, 705600);
    EXPECT_EQ(info.SampleCount, 2822400);
    EXPECT_DOUBLE_EQ(info.PlayTime, 1.0);
    EXPECT_EQ(info.BitRate, 5645u);
    EXPECT_DOUBLE_EQ(info.Ratio, 1.0);
    EXPECT_EQ(a.PlayTime, 1.0);
    EXPECT_EQ(a.BitsPerSample(), 1u);

    // Six channels, a length that is no whole number of sample frames.
    a = Analyse(DffFile(5644800, 6, 6 * 5644800 / 8 / 10 + 3));
    EXPECT_EQ(a.DFFInfo.SampleCount, 564480 + 4);
    EXPECT_NEAR(a.PlayTime, 0.1, 1e-5);
}

TEST(DFFAttributes, DstFramesGiveThePlayTime) {
    TID3v2StreamAttributes a = Analyse(DstFile(2822400, 2, 150, 75, 40));
    ASSERT_EQ(a.SourceFileType, sftDFF);
    const TDFFInfo& info = a.DFFInfo;
    EXPECT_EQ(info.CompressionName, u"DST Encoded");
    EXPECT_EQ(info.DSTFramesCount, 150u);
    EXPECT_EQ(info.DSTFramesRate, 75);
    EXPECT_DOUBLE_EQ(info.PlayTime, 2.0);
    EXPECT_EQ(info.SampleCount, 5644800);
    EXPECT_EQ(info.BitRate, 5645u);
    EXPECT_NEAR(info.Ratio, double(info.SoundDataLength) / (2.0 / 8 * 5644800), 1e-12);
    EXPECT_EQ(info.SoundDataLength, 18 + 150 * (12 + 40));

    // A frame rate of 0 gives no play time rather than a division by zero.
    EXPECT_EQ(Analyse(DstFile(2822400, 2, 150, 0, 40)).PlayTime, 0);
}

TEST(DFFAttributes, HugeSizesNeverWrap) {
    // FRM8 and chunk sizes near 2^64: the sums would wrap to small numbers.
    TBytes file = DffFile(2822400, 2, 705600);
    TBytes huge = BE64(~uint64_t(0) - 5);
    std::copy(huge.begin(), huge.end(), file.begin() + 4);
    EXPECT_EQ(Analyse(file).DFFInfo.SoundDataLength, 705600);

    // A PROP chunk whose size would wrap the walk back to its start.
    TBytes wrap = DffForm(Cat({DsdiffChunk("FVER", BE32(0x01050000)), Ascii("PROP"), BE64(~uint64_t(0) - 15),
                               Ascii("SND "), DsdiffChunk("FS  ", BE32(2822400)), DsdiffChunk("CHNL", BE16(2))}));
    TID3v2StreamAttributes a = Analyse(wrap);
    EXPECT_EQ(a.DFFInfo.SampleRate, 2822400u);
    EXPECT_EQ(a.DFFInfo.ChannelNumber, 2);
    EXPECT_EQ(a.PlayTime, 0);

    // The sound chunk claims more than the file holds: only what is there counts.
    TBytes cut = DffForm(Cat({DffProperties(2822400, 2, "DSD "), Ascii("DSD "), BE64(uint64_t(1) << 40),
                              TBytes(7056, 0)}));
    a = Analyse(cut);
    EXPECT_EQ(a.DFFInfo.SoundDataLength, 7056);
    EXPECT_NEAR(a.PlayTime, 0.01, 1e-9);

    // No channels: nothing to divide by.
    EXPECT_EQ(Analyse(DffFile(2822400, 0, 705600)).PlayTime, 0);
}

TEST(DFFAttributes, LoadFromFileReportsFilesThatCannotBeOpened) {
    TDFFInfo info;
    EXPECT_FALSE(info.LoadFromFile("/nonexistent/velmora/file.dff"));
    TMemoryStream stream(DffFile(2822400, 1, 352800));
    EXPECT_TRUE(info.LoadFromStream(stream));
    EXPECT_DOUBLE_EQ(info.PlayTime, 1.0);
    TMemoryStream notDff(AiffFile(1, 10, 16, 8000, 20));
    EXPECT_FALSE(info.LoadFromStream(notDff));
    EXPECT_EQ(info.SampleRate, 0u);
}

}  // namespace
}  // namespace velmora
