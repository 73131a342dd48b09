#include <gtest/gtest.h>

#include "tags/id3v2/FrameHeader.h"
#include "tags/id3v2/Frames.h"
#include "tests/id3v2/FrameTestSupport.h"

namespace velmora {
namespace {

using namespace std::string_literals;
using test::Bytes;
using test::TBytes;

void SetEveryFlag(TID3v2Frame& f) {
    f.TagAlterPreservation = f.FileAlterPreservation = f.ReadOnly = true;
    f.Encrypted = f.GroupingIdentity = true;
    f.GroupIdentifier = 0x07;
    f.EncryptionMethod = 0x81;
}

TEST(ID3v2FrameWrite, FlagsAndExtraBytesRoundTrip) {
    struct TCase {
        uint8_t Version;
        bool Compressed;
        TBytes Expected;
    };
    const std::vector<TCase> cases = {
        {3, false, Bytes("TIT2\x00\x00\x00\x05\xE0\x60\x81\x07" "abc"s)},
        // Compressed: the 4-byte decompressed size comes first.
        {3, true, Bytes("TIT2\x00\x00\x00\x09\xE0\xE0\x00\x00\x01\x00\x81\x07" "abc"s)},
        {4, false, Bytes("TIT2\x00\x00\x00\x05\x70\x44\x07\x81" "abc"s)},
        // 2.4 always states the data length with compression, syncsafe.
        {4, true, Bytes("TIT2\x00\x00\x00\x09\x70\x4D\x07\x81\x00\x00\x02\x00" "abc"s)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "2." << int(c.Version) << (c.Compressed ? " compressed" : ""));
        TID3v2Frames frames;
        frames.MajorVersion = c.Version;
        TID3v2Frame* f = frames.AddFrameEx("TIT2");
        SetEveryFlag(*f);
        f->Compressed = c.Compressed;
        f->DataLengthIndicatorValue = 256;  // stands for the decompressed length of "abc"
        f->SetData(Bytes("abc"));
        EXPECT_EQ(frames.FullFrameSize(0), c.Expected.size() - 10);
        const TBytes written = test::WriteFrames(frames);
        EXPECT_EQ(written, c.Expected);

        TID3v2Frames back;
        back.MajorVersion = c.Version;
        test::LoadAllFrames(back, written);
        ASSERT_EQ(back.FrameCount(), 1);
        const TID3v2Frame& r = *back.Frames[0];
        EXPECT_TRUE(r.TagAlterPreservation && r.FileAlterPreservation && r.ReadOnly && r.Encrypted && r.GroupingIdentity);
        EXPECT_EQ(r.Compressed, c.Compressed);
        EXPECT_EQ(r.DataLengthIndicator, c.Compressed);
        EXPECT_EQ(r.GroupIdentifier, 0x07);
        EXPECT_EQ(r.EncryptionMethod, 0x81);
        if (c.Compressed) {
            EXPECT_EQ(r.DataLengthIndicatorValue, 256u);
        }
        EXPECT_EQ(r.Data(), Bytes("abc"));
    }
}

TEST(ID3v2FrameWrite, OnlyValidNonEmptyFramesAreWritten) {
    TID3v2Frames frames;
    frames.AddFrameEx("TIT2")->SetData(Bytes("\0A"s));
    frames.AddFrameEx("TPE1");                           // empty
    frames.AddFrameEx("XYZ")->SetData(Bytes("\0B"s));   // a 2.2 ID nobody converted
    frames.AddFrameEx("tpe2")->SetData(Bytes("\0C"s));  // not an ID
    EXPECT_EQ(test::WriteFrames(frames), Bytes("TIT2\x00\x00\x00\x02\x00\x00\x00" "A"s));

    frames.MajorVersion = 2;  // the tag object converts 2.2 to 2.3 before writing
    TMemoryStream out;
    EXPECT_FALSE(frames.WriteAllFrames(out));
}

TEST(ID3v2FrameWrite, SizesThatDoNotFitAreRefused) {
    TID3v2Frames frames;
    TID3v2Frame& f = *frames.AddFrameEx("TIT2");
    for (uint8_t version : {3, 4}) {
        SCOPED_TRACE(int(version));
        TBytes header;
        EXPECT_TRUE(EncodeFrameHeader(f, version, kMaxFrameSize, header));
        EXPECT_EQ(header.size(), 10u);
        header.clear();
        EXPECT_FALSE(EncodeFrameHeader(f, version, uint64_t(kMaxFrameSize) + 1, header));
        f.GroupingIdentity = true;  // one extra byte pushes the largest data over
        EXPECT_FALSE(EncodeFrameHeader(f, version, kMaxFrameSize, header));
        f.GroupingIdentity = false;
        EXPECT_TRUE(header.empty());
    }

    // A 2.4 data length that a syncsafe field cannot hold stops the whole write.
    frames.MajorVersion = 4;
    frames.AddFrameEx("TPE1")->SetData(Bytes("\0A"s));
    f.SetData(Bytes("zz"));
    f.Compressed = true;
    f.DataLengthIndicatorValue = 0x10000000;
    TMemoryStream out;
    EXPECT_FALSE(frames.WriteAllFrames(out));
    EXPECT_EQ(out.GetSize(), 0);
    frames.MajorVersion = 3;  // 2.3 states it in a plain 32-bit field
    EXPECT_TRUE(frames.WriteAllFrames(out));
}

// A 2.4 frame with a data length indicator but no compression, written as
// 2.3: that version has no flag for those 4 bytes, so they must not appear.
TEST(ID3v2FrameWrite, BareDataLengthIsNotWrittenInto23) {
    TID3v2Frames frames;
    frames.MajorVersion = 4;
    test::LoadAllFrames(frames, Bytes("TIT2\x00\x00\x00\x08\x00\x03\x00\x00\x00\x03\x00\xFF\x00\xE0"s));
    ASSERT_EQ(frames.FrameCount(), 1);
    TID3v2Frame& f = *frames.Frames[0];
    ASSERT_TRUE(f.RemoveUnsynchronisation());
    EXPECT_EQ(f.Data(), Bytes("\0\xFF\xE0"s));
    EXPECT_TRUE(f.DataLengthIndicator);

    frames.MajorVersion = 3;
    EXPECT_EQ(frames.FullFrameSize(0), 3u);
    EXPECT_EQ(test::WriteFrames(frames), Bytes("TIT2\x00\x00\x00\x03\x00\x00\x00\xFF\xE0"s));

    // Back in 2.4, an edited frame states its new length, not the one read.
    frames.MajorVersion = 4;
    f.SetData(Bytes("\0Hello"s));
    EXPECT_EQ(test::WriteFrames(frames), Bytes("TIT2\x00\x00\x00\x0A\x00\x01\x00\x00\x00\x06\x00Hello"s));
    // Unsynchronised again, it states the length before unsynchronisation.
    f.SetData(Bytes("\0\xFF\xE0"s));
    f.ApplyUnsynchronisation();
    EXPECT_EQ(test::WriteFrames(frames), Bytes("TIT2\x00\x00\x00\x08\x00\x03\x00\x00\x00\x03\x00\xFF\x00\xE0"s));
}

}  // namespace
}  // namespace velmora
