#include <gtest/gtest.h>

#include "tags/id3v2/attributes/MPEGHeader.h"
#include "tests/attributes/AttributeTestSupport.h"

namespace velmora {
namespace {

using namespace test;

struct THeaderCase {
    uint32_t Header;
    TMPEGVersion Version;
    TMPEGLayer Layer;
    uint32_t BitRate;
    uint32_t SampleRate;
    uint32_t FrameSize;
    uint32_t SamplesPerFrame;
};

TEST(MPEGHeader, DecodesEachVersionAndLayer) {
    const THeaderCase cases[] = {
        {MpegHeader(3, 1, 9, 0, 0), tmpegv1, tmpegl3, 128, 44100, 417, 1152},
        {MpegHeader(3, 1, 9, 0, 0, true), tmpegv1, tmpegl3, 128, 44100, 418, 1152},
        {MpegHeader(3, 1, 14, 2, 0), tmpegv1, tmpegl3, 320, 32000, 1440, 1152},
        {MpegHeader(3, 2, 14, 1, 0), tmpegv1, tmpegl2, 384, 48000, 1152, 1152},
        {MpegHeader(3, 3, 14, 0, 0, true), tmpegv1, tmpegl1, 448, 44100, 488, 384},
        {MpegHeader(2, 1, 8, 0, 0), tmpegv2, tmpegl3, 64, 22050, 208, 576},
        {MpegHeader(2, 2, 14, 1, 0), tmpegv2, tmpegl2, 160, 24000, 960, 1152},
        {MpegHeader(2, 3, 14, 2, 0), tmpegv2, tmpegl1, 256, 16000, 768, 384},
        {MpegHeader(0, 1, 2, 2, 3), tmpegv25, tmpegl3, 16, 8000, 144, 576},
        {MpegHeader(0, 1, 1, 0, 3), tmpegv25, tmpegl3, 8, 11025, 52, 576},
        // Free format: a valid header whose frame length cannot be known.
        {MpegHeader(3, 1, 0, 0, 0), tmpegv1, tmpegl3, kMPEGFreeFormatBitRate, 44100, 0, 1152},
    };
    for (const THeaderCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.Header);
        TMPEGHeader info;
        ASSERT_TRUE(DecodeMPEGHeader(c.Header, info));
        EXPECT_EQ(info.Version, c.Version);
        EXPECT_EQ(info.Layer, c.Layer);
        EXPECT_EQ(info.BitRate, c.BitRate);
        EXPECT_EQ(info.SampleRate, c.SampleRate);
        EXPECT_EQ(info.FrameSize, c.FrameSize);
        EXPECT_EQ(MPEGSamplesPerFrame(info), c.SamplesPerFrame);
        EXPECT_FALSE(info.CRC);
    }
}

TEST(MPEGHeader, DecodesModesAndFlags) {
    TMPEGHeader info;
    // Joint stereo with intensity and MS, copyrighted, original, emphasis CCIT J.17, CRC, private bit.
    ASSERT_TRUE(DecodeMPEGHeader(0xFFFA917F, info));
    EXPECT_TRUE(info.CRC);
    EXPECT_TRUE(info.Private);
    EXPECT_EQ(info.ChannelMode, tmpegcmJointStereo);
    EXPECT_EQ(info.ModeExtension, tmpegmeIntensityMS);
    EXPECT_TRUE(info.Copyrighted);
    EXPECT_TRUE(info.Original);
    EXPECT_EQ(info.Emphasis, tmpegeCCITJ17);

    ASSERT_TRUE(DecodeMPEGHeader(MpegHeader(3, 1, 9, 0, 2) | 0x31, info));  // dual channel: extension bits ignored
    EXPECT_EQ(info.ChannelMode, tmpegcmDualChannel);
    EXPECT_EQ(info.ModeExtension, tmpegmeNone);
    EXPECT_EQ(info.Emphasis, tmpege5015);
    ASSERT_TRUE(DecodeMPEGHeader(MpegHeader(3, 1, 9, 0, 3) | 2, info));
    EXPECT_EQ(info.ChannelMode, tmpegcmMono);
    EXPECT_EQ(info.Emphasis, tmpegeUnknown);
}

TEST(MPEGHeader, RejectsReservedFields) {
    const uint32_t rejected[] = {
        0xFFEA9000,                  // reserved version
        0xFFF99000,                  // reserved layer (0xFF 0xF9)
        MpegHeader(3, 1, 15, 0, 0),  // bad bit rate index
        MpegHeader(3, 1, 9, 3, 0),   // reserved sample rate
        0xFF7B9000,                  // no sync
    };
    for (uint32_t header : rejected) {
        TMPEGHeader info;
        EXPECT_FALSE(DecodeMPEGHeader(header, info)) << std::hex << header;
    }
}

const uint32_t kCbr128 = MpegHeader(3, 1, 9, 0, 1);  // 44.1 kHz joint stereo, 417 bytes

TEST(MPEGAttributes, XingWithLameDelayAndPadding) {
    TXing xing;
    xing.Frames = 1000;
    xing.Bytes = 123456;
    xing.Delay = 576;
    xing.Padding = 1000;
    TBytes file = Cat({Id3v2Tag(1000), XingFrame(kCbr128, xing), Repeat(MpegFrame(kCbr128), 3)});
    TID3v2HostLayout layout;
    layout.LeadingTagSize = 1000;
    TID3v2StreamAttributes a = Analyse(file, layout);

    ASSERT_EQ(a.SourceFileType, sftMPEG);
    EXPECT_EQ(a.MPEGInfo.Position, 1000);
    EXPECT_TRUE(a.MPEGInfo.HasXing);
    EXPECT_TRUE(a.MPEGInfo.VBR);
    EXPECT_EQ(a.MPEGInfo.FrameCount, 1000);
    EXPECT_EQ(a.MPEGInfo.Bytes, 123456);
    EXPECT_EQ(a.MPEGInfo.Quality, 57u);
    EXPECT_EQ(a.MPEGInfo.EncoderShortVersionString, u"LAME3.100");
    EXPECT_EQ(a.MPEGInfo.InfoTagRevision, 2);
    EXPECT_EQ(a.MPEGInfo.VBRMethod, 4);
    EXPECT_EQ(a.MPEGInfo.LowpassFilterValue, 8500u);
    EXPECT_EQ(a.MPEGInfo.EncodingFlags, 1);
    EXPECT_EQ(a.MPEGInfo.ABROrMinimalBitrate, 0x80);
    EXPECT_EQ(a.MPEGInfo.EncoderDelay, 576);
    EXPECT_EQ(a.MPEGInfo.EncoderPadding, 1000);
    EXPECT_EQ(a.SampleCount, 1150424);
    EXPECT_NEAR(a.PlayTime, 1150424.0 / 44100, 1e-9);
    // VBR: the audio bytes over the play time, half up.
    EXPECT_EQ(a.BitRate, static_cast<uint32_t>((file.size() - 1000) / (a.PlayTime * 125) + 0.5));
    EXPECT_EQ(a.Channels(), 2u);
    EXPECT_EQ(a.SamplesPerSec(), 44100u);
}

TEST(MPEGAttributes, InfoHeaderKeepsTheHeaderBitRate) {
    TXing info;
    info.Tag = "Info";
    info.Frames = 20;
    TID3v2StreamAttributes a = Analyse(Cat({XingFrame(kCbr128, info), Repeat(MpegFrame(kCbr128), 20)}));
    ASSERT_EQ(a.SourceFileType, sftMPEG);
    EXPECT_TRUE(a.MPEGInfo.HasInfo);
    EXPECT_FALSE(a.MPEGInfo.VBR);
    EXPECT_EQ(a.BitRate, 128u);
    EXPECT_EQ(a.SampleCount, 20 * 1152);
}

TEST(MPEGAttributes, DelayAndPaddingBeyondTheTotalClampToZero) {
    TXing xing;
    xing.Frames = 1;
    xing.Delay = 4000;
    xing.Padding = 4000;
    TID3v2StreamAttributes a = Analyse(Cat({XingFrame(kCbr128, xing), MpegFrame(kCbr128)}));
    ASSERT_EQ(a.SourceFileType, sftMPEG);
    EXPECT_EQ(a.SampleCount, 0);
    EXPECT_EQ(a.PlayTime, 0);
    EXPECT_EQ(a.BitRate, 128u);  // no play time: the header's rate
}

TEST(MPEGAttributes, VbriHeader) {
    const uint32_t header = MpegHeader(3, 1, 9, 0, 0);
    TID3v2StreamAttributes a = Analyse(Cat({VbriFrame(header, 500, 200000), Repeat(MpegFrame(header), 2)}));
    ASSERT_EQ(a.SourceFileType, sftMPEG);
    EXPECT_TRUE(a.MPEGInfo.HasVBRI);
    EXPECT_TRUE(a.MPEGInfo.VBR);
    EXPECT_EQ(a.MPEGInfo.FrameCount, 500);
    EXPECT_EQ(a.MPEGInfo.Bytes, 200000);
    EXPECT_EQ(a.SampleCount, 500 * 1152);
    EXPECT_NEAR(a.PlayTime, 500 * 1152 / 44100.0, 1e-9);
}

TEST(MPEGAttributes, CbrWithoutHeaderUsesTheAudioBytesBetweenTheTags) {
    // 1,000,000 bytes; the first frame at 2,000; a 128-byte ID3v1 trailer.
    TBytes file = Cat({Id3v2Tag(2000), Repeat(MpegFrame(kCbr128, 0x55), 2)});
    file.resize(1000000 - 128, 0x55);
    file = Cat({file, Ascii("TAG"), TBytes(125, 0)});
    TID3v2HostLayout layout;
    layout.LeadingTagSize = 2000;
    layout.ID3v1TagSize = 128;
    TID3v2StreamAttributes a = Analyse(file, layout);
    ASSERT_EQ(a.SourceFileType, sftMPEG);
    EXPECT_FALSE(a.MPEGInfo.HasXing || a.MPEGInfo.HasInfo || a.MPEGInfo.HasVBRI);
    EXPECT_DOUBLE_EQ(a.PlayTime, (1000000.0 - 2000 - 128) * 8 / 1000 / 128);
    EXPECT_EQ(a.SampleCount, 0);
    EXPECT_EQ(a.BitRate, 128u);

    layout.APEv2TagSize = 10000;  // an APEv2 tag in front of the trailer counts as well
    EXPECT_DOUBLE_EQ(Analyse(file, layout).PlayTime, (1000000.0 - 2000 - 128 - 10000) * 8 / 1000 / 128);
}

TEST(MPEGAttributes, FrameSearchSkipsFalseSyncsAndStopsAtItsLimit) {
    const TBytes frames = Repeat(MpegFrame(kCbr128), 3);
    // A sync with a valid header but no frame behind it, then junk, then the stream.
    TBytes junk = Cat({MpegFrame(MpegHeader(3, 1, 5, 0, 0)), TBytes(300, 0xFF)});
    TID3v2StreamAttributes a = Analyse(Cat({junk, frames}));
    ASSERT_EQ(a.SourceFileType, sftMPEG);
    EXPECT_EQ(a.MPEGInfo.Position, static_cast<int64_t>(junk.size()));

    TID3v2HostLayout layout;
    layout.MPEGSearchLength = static_cast<uint32_t>(junk.size());  // the last position tried is one short
    EXPECT_EQ(Analyse(Cat({junk, frames}), layout).SourceFileType, sftUnknown);
    layout.MPEGSearchLength = static_cast<uint32_t>(junk.size() + 1);
    EXPECT_EQ(Analyse(Cat({junk, frames}), layout).SourceFileType, sftMPEG);

    // A header whose successor changes the sample rate is no stream (nor is
    // that successor, a last frame that does not start the audio).
    EXPECT_EQ(Analyse(Cat({MpegFrame(kCbr128), MpegFrame(MpegHeader(3, 1, 9, 1, 1))})).SourceFileType, sftUnknown);
    // One frame that ends the file where the audio starts counts on its own.
    EXPECT_EQ(Analyse(MpegFrame(kCbr128)).SourceFileType, sftMPEG);
    // Free format frames have no length to confirm them.
    EXPECT_EQ(Analyse(Repeat(MpegFrame(MpegHeader(3, 1, 0, 0, 0)), 2)).SourceFileType, sftUnknown);
}

TEST(MPEGAttributes, InfoHeaderIsReadOnlyInsideItsFrame) {
    // MPEG 2.5 at 8 kbit/s: 52-byte frames. The Xing fields fit; the LAME
    // extension does not, so none of it counts (its first fields would).
    const uint32_t tiny = MpegHeader(0, 1, 1, 0, 3);
    TXing xing;
    xing.Flags = 0x3;
    xing.Frames = 100;
    xing.Delay = 500;
    TID3v2StreamAttributes a = Analyse(Cat({XingFrame(tiny, xing), MpegFrame(tiny, 0x77), MpegFrame(tiny, 0x77)}));
    ASSERT_EQ(a.SourceFileType, sftMPEG);
    EXPECT_TRUE(a.MPEGInfo.HasXing);
    EXPECT_EQ(a.MPEGInfo.FrameCount, 100);
    EXPECT_EQ(a.MPEGInfo.EncoderDelay, 0);
    EXPECT_EQ(a.MPEGInfo.EncoderShortVersionString, u"");
    EXPECT_EQ(a.SampleCount, 100 * 576);
}

TEST(MPEGAttributes, SearchOfALargeFileWithoutAudioIsBounded) {
    // 4 MiB of sync-like bytes that never form a confirmed frame.
    TBytes noise(4 << 20);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = (i % 2) ? 0xFB : 0xFF;
    TMemoryStream stream(noise);
    class TCounting : public TStream {
    public:
        explicit TCounting(TStream& s) : S(s) {}
        TStream& S;
        int64_t BytesRead = 0;
        int32_t Read(void* b, int32_t c) override { int32_t n = S.Read(b, c); BytesRead += n; return n; }
        int32_t Write(const void* b, int32_t c) override { return S.Write(b, c); }
        int64_t Seek(int64_t o, TSeekOrigin w) override { return S.Seek(o, w); }
        int64_t GetSize() override { return S.GetSize(); }
        void SetSize(int64_t n) override { S.SetSize(n); }
    } counting(stream);
    TID3v2HostLayout layout;
    layout.MPEGSearchLength = UINT32_MAX;  // asks for everything; gets the hard limit
    TID3v2StreamAttributes a = AnalyseID3v2HostStream(counting, layout);
    EXPECT_EQ(a.SourceFileType, sftUnknown);
    EXPECT_LE(counting.BytesRead, int64_t(kMaxMPEGSearchLength) + 8 * 1024);

    counting.BytesRead = 0;
    AnalyseID3v2HostStream(counting, TID3v2HostLayout{});
    EXPECT_LE(counting.BytesRead, int64_t(kDefaultMPEGSearchLength) + 4 * 1024);
}

TEST(MPEGAttributes, AttributeAnswersFollowTheStreamKind) {
    TID3v2StreamAttributes a = Analyse(Repeat(MpegFrame(MpegHeader(3, 1, 9, 0, 3)), 3));
    ASSERT_EQ(a.SourceFileType, sftMPEG);
    EXPECT_EQ(a.Attribute(TAudioAttribute::Channels), 1.0);
    EXPECT_EQ(a.Attribute(TAudioAttribute::BitsPerSample), 0.0);  // answers 0: the search stops here
    EXPECT_EQ(a.Attribute(TAudioAttribute::SampleCount), std::nullopt);  // no frame count
    EXPECT_EQ(a.Attribute(TAudioAttribute::SamplesPerSec), 44100.0);
    EXPECT_EQ(a.Attribute(TAudioAttribute::BitRate), 128.0);

    TID3v2StreamAttributes none = Analyse(TBytes(100, 0));
    EXPECT_EQ(none.SourceFileType, sftUnknown);
    EXPECT_EQ(none.Attribute(TAudioAttribute::Channels), std::nullopt);
    EXPECT_EQ(none.Attribute(TAudioAttribute::PlayTime), std::nullopt);
}

}  // namespace
}  // namespace velmora
