// Reading the tag: versions, extended headers, unsynchronisation over the
// whole body, the footer, the hosts that carry a tag, and damaged tags.
#include <gtest/gtest.h>

#include "tags/id3v2/Compression.h"
#include "tags/id3v2/Unsynchronisation.h"
#include "tests/id3v2tag/TagTestSupport.h"

namespace velmora::test {
namespace {

const TBytes kTwoFrames = Cat({TextFrame("TIT2", "Title"), TextFrame("TPE1", "Artist")});

TEST(ID3v2TagLoad, VersionsTwoToFourLoadOthersAreRefused) {
    struct {
        uint8_t Major;
        int Result;
    } const cases[] = {{2, 0}, {3, 0}, {4, 0}, {1, id3v2result::kUnsupportedVersion},
                       {5, id3v2result::kUnsupportedVersion}, {0xFF, id3v2result::kUnsupportedVersion}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Major));
        const TBytes body = c.Major == 2 ? Cat({Ascii("TT2"), TBytes{0, 0, 3, 0}, Ascii("v2")}) : kTwoFrames;
        TID3v2Tag tag;
        EXPECT_EQ(LoadBytes(tag, Cat({Tag(c.Major, 0, body, 20), MpegAudio()})), c.Result);
        EXPECT_EQ(tag.Loaded, c.Result == 0);
        if (c.Result != 0) continue;
        EXPECT_EQ(tag.MajorVersion, c.Major);
        EXPECT_EQ(FrameText(tag, "TIT2"), c.Major == 2 ? "v2" : "Title");  // 2.2 IDs become 2.3 IDs
        EXPECT_EQ(tag.Size, body.size() + 30);
        EXPECT_EQ(tag.SourceFileType(), sftMPEG);
    }
}

TEST(ID3v2TagLoad, ExtendedHeaders) {
    // The flag is set but a frame ID follows: the flag is wrong, frames start there.
    TID3v2Tag tag;
    ASSERT_EQ(LoadBytes(tag, Tag(3, 0x40, kTwoFrames, 10)), 0);
    EXPECT_FALSE(tag.ExtendedHeader);
    EXPECT_EQ(tag.FrameCount(), 2);

    // 2.3: size 10 (flags, padding size, CRC).
    const TBytes ext3 = Cat({BE32(10), BE16(0x8000), BE32(10), BE32(0xDEADBEEF)});
    ASSERT_EQ(LoadBytes(tag, Tag(3, 0x40, Cat({ext3, kTwoFrames}), 10)), 0);
    EXPECT_TRUE(tag.ExtendedHeader);
    EXPECT_TRUE(tag.ExtendedHeader3.CRCPresent);
    EXPECT_EQ(tag.ExtendedHeader3.Data.Bytes(), Cat({BE32(10), BE32(0xDEADBEEF)}));
    EXPECT_EQ(tag.FrameCount(), 2);
    EXPECT_FALSE(tag.Error());

    // 2.4 with update, CRC and restrictions: 6 + 1 + 6 + 2 bytes.
    TBytes ext4 = Cat({TBytes{0, 0, 0, 15}, TBytes{1, 0x70}, TBytes{0}, TBytes{5, 1, 2, 3, 4, 5}, TBytes{1, 0xA5}});
    const TBytes frames4 = Cat({TextFrame("TIT2", "Title", 4), TextFrame("TPE1", "Artist", 4)});
    ASSERT_EQ(LoadBytes(tag, Tag(4, 0x40, Cat({ext4, frames4}), 10)), 0);
    const TID3v2ExtendedHeader4& e = tag.ExtendedHeader4;
    EXPECT_EQ(e.Size, 15u);
    EXPECT_TRUE(e.TagIsAnUpdate);
    EXPECT_TRUE(e.CRCPresent);
    EXPECT_TRUE(e.TagRestrictions);
    EXPECT_EQ(e.ExtendedFlagsDataSize, 6u);
    EXPECT_EQ(e.TagRestrictionsData, 0xA5);
    EXPECT_EQ(e.TagSizeRestriction, NoMoreThan32FramesAnd40KBTotalTagSize);
    EXPECT_EQ(e.TextEncodingRestrictions, OnlyEncodedWithISO88591OrUTF8);
    EXPECT_EQ(e.ImageEncodingRestriction, ImagesAreEncodedOnlyWithPNGOrJPEG);
    EXPECT_EQ(e.ImageSizeRestriction, AllImagesAre256x256PixelsOrSmaller);
    EXPECT_EQ(FrameText(tag, "TPE1"), "Artist");

    // An extended header larger than the tag loads no frame and says so.
    ASSERT_EQ(LoadBytes(tag, Tag(3, 0x40, Cat({BE32(5000), BE16(0), kTwoFrames}))), 0);
    EXPECT_EQ(tag.FrameCount(), 0);
    EXPECT_TRUE(tag.Error());
}

TEST(ID3v2TagLoad, TagWideUnsynchronisationCoversFrameHeaders) {
    // A 255-byte frame: its size bytes end in FF and its flags are 00, so
    // unsynchronisation stuffs a byte inside the frame header. Frame sizes
    // count the bytes after undoing it.
    TBytes data(255, 0xFF);
    data[0] = 0;  // ISO-8859-1
    data[1] = 0xE0;
    const TBytes frames = Cat({Frame("TXXX", data), TextFrame("TIT2", "After")});
    for (uint8_t version : {2, 3}) {
        SCOPED_TRACE(int(version));
        const TBytes plain = version == 3 ? frames
                                          : Cat({Ascii("TXX"), TBytes{0, 0, 255}, data, Ascii("TT2"), TBytes{0, 0, 6, 0},
                                                 Ascii("After")});
        TID3v2Tag tag;
        ASSERT_EQ(LoadBytes(tag, Tag(version, 0x80, ApplyUnsynchronisation(plain), 4)), 0);
        ASSERT_EQ(tag.FrameCount(), 2);
        EXPECT_EQ(tag.Frame(0)->Data(), data);
        EXPECT_EQ(FrameText(tag, "TIT2"), "After");
        EXPECT_TRUE(tag.WasUnsynchronised());
        EXPECT_FALSE(tag.Unsynchronised);
        EXPECT_FALSE(tag.Error());
    }

    // 2.4: the tag's flag makes every frame unsynchronised.
    const TBytes stuffed = ApplyUnsynchronisation(data);
    TID3v2Tag tag;
    ASSERT_EQ(LoadBytes(tag, Tag(4, 0x80, Frame("TXXX", stuffed, 4))), 0);
    ASSERT_EQ(tag.FrameCount(), 1);
    EXPECT_EQ(tag.Frame(0)->Data(), data);
    EXPECT_TRUE(tag.WasUnsynchronised());

    // Kept unsynchronised on request: the frames hold plain data, the flag stays for the save.
    tag.AutoRemoveUnsynchronisation = false;
    ASSERT_EQ(LoadBytes(tag, Tag(3, 0x80, ApplyUnsynchronisation(frames))), 0);
    EXPECT_TRUE(tag.Unsynchronised);
    EXPECT_EQ(tag.Frame(0)->Data(), data);
}

TEST(ID3v2TagLoad, HostsThatCarryATag) {
    const TBytes tag3 = Tag(3, 0, TextFrame("TIT2", "Hosted"), 6);
    const TBytes fmt = WaveFmt(1, 1, 8000, 16);
    const TBytes rf64Chunks = Cat({RiffChunk("ds64", Cat({LE64(0), LE64(1600), LE64(800), LE32(0)})),
                                   RiffChunk("fmt ", fmt), Ascii("data"), LE32(0xFFFFFFFF), TBytes(1600, 0),
                                   RiffChunk("id3 ", tag3)});
    TBytes dsf = DsfFile(2, 2822400, 4096, 1024);
    const TBytes dsfTagAt = LE64(dsf.size());
    std::copy(dsfTagAt.begin(), dsfTagAt.end(), dsf.begin() + 20);
    dsf = Cat({dsf, tag3});
    struct {
        const char* Name;
        TBytes File;
        TSourceFileType Type;
    } const cases[] = {
        {"mpeg", Cat({tag3, MpegAudio()}), sftMPEG},
        // fmt chunks of 18, 20 and 40 bytes are skipped by their declared size.
        {"wav fmt 18", Riff("RIFF", Cat({RiffChunk("fmt ", Cat({fmt, LE16(0)})), RiffChunk("data", TBytes(800, 0)),
                                          RiffChunk("id3 ", tag3)})), sftWAVE},
        {"wav fmt 20", Riff("RIFF", Cat({RiffChunk("fmt ", Cat({fmt, LE16(2), LE16(0)})),
                                          RiffChunk("ID3 ", tag3), RiffChunk("data", TBytes(800, 0))})), sftWAVE},
        {"wav fmt 40", Riff("RIFF", Cat({RiffChunk("fmt ", Cat({fmt, LE16(22), TBytes(22, 1)})),
                                          RiffChunk("data", TBytes(801, 0)), RiffChunk("ID32", tag3)})), sftWAVE},
        {"rf64", Cat({Ascii("RF64"), LE32(0xFFFFFFFF), Ascii("WAVE"), rf64Chunks}), sftRF64},
        {"aiff", Cat({AiffFile(1, 400, 16, 8000, 800)}), sftAIFF},
        {"dsf", dsf, sftDSF},
        {"dff", DffForm(Cat({DsdiffChunk("FVER", BE32(0x01050000)), DffProperties(2822400, 2, "DSD "),
                             DsdiffChunk("DSD ", TBytes(1001, 0x69)), DsdiffChunk("ID3 ", tag3)})), sftDFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TBytes file = c.File;
        if (c.Type == sftAIFF) {
            // The ID3 chunk goes at the end, and FORM counts it.
            file = Cat({file, IffChunk("ID3 ", tag3)});
            const TBytes size = BE32(static_cast<uint32_t>(file.size() - 8));
            std::copy(size.begin(), size.end(), file.begin() + 4);
        }
        TID3v2Tag tag;
        ASSERT_EQ(LoadBytes(tag, file), 0);
        EXPECT_EQ(FrameText(tag, "TIT2"), "Hosted");
        EXPECT_EQ(tag.SourceFileType(), c.Type);
        EXPECT_GT(tag.PlayTime(), 0);

        // Without attributes only the kind of host is kept.
        tag.ParseAudioAttributes = false;
        ASSERT_EQ(LoadBytes(tag, file), 0);
        EXPECT_EQ(tag.SourceFileType(), c.Type);
        EXPECT_EQ(tag.PlayTime(), 0);
    }

    // A container without a tag chunk, and a chunk that holds no tag.
    TID3v2Tag tag;
    EXPECT_EQ(LoadBytes(tag, Riff("RIFF", Cat({RiffChunk("fmt ", fmt), RiffChunk("data", TBytes(80, 0))}))), 1);
    EXPECT_EQ(tag.SourceFileType(), sftWAVE);
    EXPECT_EQ(LoadBytes(tag, Riff("RIFF", Cat({RiffChunk("id3 ", TBytes(20, 0)), RiffChunk("data", TBytes(80, 0))}))), 1);
}

TEST(ID3v2TagLoad, FooterAndTrailingTagsBoundTheAudio) {
    // A 2.4 footer follows the tag: the audio starts behind it.
    const TBytes body = TextFrame("TIT2", "Footed", 4);
    TBytes footer = Tag(4, 0x10, body);
    footer.resize(10);
    footer[0] = '3', footer[1] = 'D', footer[2] = 'I';
    const TBytes tagged = Cat({Tag(4, 0x10, body), footer});
    TID3v2Tag tag;
    tag.MPEGSearchLength = 1;  // only the byte right after the tag is tried
    ASSERT_EQ(LoadBytes(tag, Cat({tagged, MpegAudio()})), 0);
    EXPECT_TRUE(tag.FooterPresent);
    EXPECT_EQ(tag.TotalSize(), static_cast<int64_t>(tagged.size()));
    EXPECT_EQ(tag.SourceFileType(), sftMPEG);
    EXPECT_EQ(tag.MPEGInfo.Position, static_cast<int64_t>(tagged.size()));

    // APEv2 (with header) and ID3v1 behind the audio: the APEv2 size is recorded.
    TBytes apeFooter = Cat({Ascii("APETAGEX"), LE32(2000), LE32(32), LE32(0), LE32(0x80000000), TBytes(8, 0)});
    const TBytes ape = Cat({apeFooter, apeFooter});  // header and footer, no items
    TBytes id3v1(128, 0);
    id3v1[0] = 'T', id3v1[1] = 'A', id3v1[2] = 'G';
    tag.MPEGSearchLength = 4096;
    ASSERT_EQ(LoadBytes(tag, Cat({tagged, MpegAudio(), ape, id3v1})), 0);
    EXPECT_EQ(tag.APEv2TagSize, 64u);
}

TEST(ID3v2TagLoad, BeginningSearchMemoryAndTLEN) {
    const TBytes file = Cat({TBytes(100, 0x20), Tag(3, 0, TextFrame("TLEN", "1500"), 4), MpegAudio()});
    TID3v2Tag tag;
    EXPECT_EQ(LoadBytes(tag, file), id3v2result::kNoTag);
    tag.BeginningSearchLength = 50;
    EXPECT_EQ(LoadBytes(tag, file), id3v2result::kNoTag);
    tag.BeginningSearchLength = 200;
    ASSERT_EQ(LoadBytes(tag, file), 0);
    EXPECT_EQ(tag.Position(), 100);
    EXPECT_EQ(tag.SourceFileType(), sftMPEG);
    const double fromAudio = tag.PlayTime();
    tag.UseTLENForPlaytime = true;
    ASSERT_EQ(LoadBytes(tag, file), 0);
    EXPECT_DOUBLE_EQ(tag.PlayTime(), 1.5);
    EXPECT_NE(fromAudio, 1.5);

    EXPECT_EQ(tag.LoadFromMemory(nullptr), id3v2result::kNoTag);
    EXPECT_EQ(tag.LoadFromMemory(file.data()), id3v2result::kNoTag);
    ASSERT_EQ(tag.LoadFromMemory(file.data() + 100), 0);
    EXPECT_EQ(FrameText(tag, "TLEN"), "1500");

    // Nothing that looks like a tag: 1, and the stream is still probed for audio.
    EXPECT_EQ(LoadBytes(tag, MpegAudio()), id3v2result::kNoTag);
    EXPECT_EQ(tag.SourceFileType(), sftMPEG);
}

TEST(ID3v2TagLoad, DecompressionGoesOnPastABrokenFrame) {
    const TBytes text = Cat({TBytes{0}, Ascii(std::string(200, 'z'))});
    TBytes deflated;
    ASSERT_TRUE(ZlibDeflate(text.data(), text.size(), deflated));
    auto compressed = [&](const std::string& id, const TBytes& zlib) {
        return Frame(id, Cat({BE32(static_cast<uint32_t>(text.size())), zlib}), 3, 0x0080);
    };
    TID3v2Tag tag;
    ASSERT_EQ(LoadBytes(tag, Tag(3, 0, Cat({compressed("TIT2", TBytes(20, 0x33)), compressed("TPE1", deflated)}))), 0);
    ASSERT_EQ(tag.FrameCount(), 2);
    EXPECT_FALSE(tag.DeCompressAllFrames());
    EXPECT_TRUE(tag.Frame(0)->Compressed);
    EXPECT_FALSE(tag.Frame(1)->Compressed);
    EXPECT_EQ(tag.Frame(1)->Data(), text);
}

TEST(ID3v2TagLoad, DamagedTagsLoadWhatIsIntact) {
    const TBytes frames = Cat({TextFrame("TIT2", "One"), TextFrame("TPE1", "Two"), TextFrame("TALB", "Tre")});
    const TBytes whole = Cat({Tag(3, 0, frames, 50), MpegAudio()});
    // Cut anywhere: the frames that are complete load, the rest does not, nothing breaks.
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        TID3v2Tag tag;
        const int result = LoadBytes(tag, TBytes(whole.begin(), whole.begin() + static_cast<long>(cut)));
        ASSERT_TRUE(result == 0 || result == id3v2result::kNoTag || result == id3v2result::kUnexpected) << cut;
        int complete = 0;
        for (size_t end = 10 + 14; end <= 10 + frames.size(); end += 14) complete += cut >= end ? 1 : 0;
        int full = 0;
        for (const auto& frame : tag.Frames) full += frame->Data().size() == 4 ? 1 : 0;
        EXPECT_EQ(full, complete) << cut;
    }

    // A frame larger than the tag stops the list and flags the tag.
    TID3v2Tag tag;
    TBytes tooLarge = Cat({TextFrame("TIT2", "One"), Ascii("TPE1"), BE32(9999), BE16(0), Ascii("xyz")});
    ASSERT_EQ(LoadBytes(tag, Tag(3, 0, tooLarge)), 0);
    EXPECT_TRUE(tag.Error());
    EXPECT_EQ(FrameText(tag, "TIT2"), "One");

    // A tag size beyond the end of the stream, and garbage after a good frame.
    ASSERT_EQ(LoadBytes(tag, Cat({Ascii("ID3"), TBytes{3, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F}, TextFrame("TIT2", "One")})), 0);
    EXPECT_EQ(FrameText(tag, "TIT2"), "One");
    ASSERT_EQ(LoadBytes(tag, Tag(3, 0, Cat({TextFrame("TIT2", "One"), TBytes{'t', 0xFF, 3, 9, 9, 9}}))), 0);
    EXPECT_EQ(tag.FrameCount(), 1);
}

}  // namespace
}  // namespace velmora::test
