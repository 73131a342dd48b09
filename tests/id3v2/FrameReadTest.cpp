/*
 * Checks how TID3v2Frames::LoadFrame reads frames of versions 2.2, 2.3 and 2.4 from hand-built
 * bytes, fed through test::LoadAllFrames. It covers the ID, stored data and size, the raw flag
 * word and the flags decoded from it, and the group, method and data-length bytes. It then checks
 * what happens when a stated size runs past the tag's end or a frame is too short for its flags.
 * It also covers empty frames, skipped pictures, and sub-frame lists that take the version of
 * their root. Each read case appends a valid second frame to show that the first consumed exactly
 * its own bytes.
 */
#include <gtest/gtest.h>

#include "tags/id3v2/Frames.h"
#include "tests/id3v2/FrameTestSupport.h"

namespace velmora {
namespace {

using namespace std::string_literals;
using test::Bytes;
using test::Concat;
using test::TBytes;

// Expected decoded flags as letters: T tag alter, F file alter, R read only,
// C compressed, E encrypted, G grouped, U unsynchronised, D data length indicator.
struct TReadCase {
    const char* Name;
    uint8_t Version;
    bool TagUnsynchronised;
    TBytes Frame;
    std::string ID;
    TBytes Data;
    // The raw 16-bit flag word as stored. It is 0 in the 2.2 case, which has no flag field, and in
    // the inherited-unsynchronisation case, where the tag's flag sets U without touching Flags.
    uint16_t Flags;
    std::string Decoded;
    // Cases whose frames carry no group, method or data-length bytes leave these at zero and
    // expect them to read as zero.
    uint8_t Group = 0;
    uint8_t Method = 0;
    uint32_t DataLength = 0;
};

std::string DecodedLetters(const TID3v2Frame& f) {
    std::string s;
    if (f.TagAlterPreservation) s += 'T';
    if (f.FileAlterPreservation) s += 'F';
    if (f.ReadOnly) s += 'R';
    if (f.Compressed) s += 'C';
    if (f.Encrypted) s += 'E';
    if (f.GroupingIdentity) s += 'G';
    if (f.Unsynchronised) s += 'U';
    if (f.DataLengthIndicator) s += 'D';
    return s;
}

TEST(ID3v2FrameRead, HandBuiltFramesOfEachVersion) {
    const TBytes twoHundred(200, 'x');
    const std::vector<TReadCase> cases = {
        {"2.2 text frame, converted", 2, false, Bytes("TT2\x00\x00\x06\x00Hello"s), "TIT2", Bytes("\0Hello"s), 0, ""},
        {"2.3 plain", 3, false, Bytes("TIT2\x00\x00\x00\x06\x00\x00\x00Hello"s), "TIT2", Bytes("\0Hello"s), 0, ""},
        {"2.3 status flags, encryption and group bytes", 3, false,
         Bytes("TPE1\x00\x00\x00\x08\xE0\x60\x80\x05\x00Hello"s), "TPE1", Bytes("\0Hello"s), 0xE060, "TFREG", 5, 0x80},
        {"2.3 compression with its decompressed size", 3, false,
         Bytes("TALB\x00\x00\x00\x06\x00\x80\x00\x00\x01\x02zz"s), "TALB", Bytes("zz"), 0x0080, "CD", 0, 0, 0x102},
        {"2.3 inherits the tag's unsynchronisation", 3, true, Bytes("TIT2\x00\x00\x00\x03\x00\x00\xFF\x00\xE0"s),
         "TIT2", Bytes("\xFF\x00\xE0"s), 0, "U"},
        {"2.4 syncsafe size", 4, false, Concat({Bytes("TIT2\x00\x00\x01\x48\x00\x00"s), twoHundred}), "TIT2",
         twoHundred, 0, ""},
        {"2.4 every flag, extra bytes in 2.4 order", 4, false,
         Bytes("TIT2\x00\x00\x00\x09\x70\x4F\x07\x81\x00\x00\x01\x00" "abc"s), "TIT2", Bytes("abc"), 0x704F,
         "TFRCEGUD", 7, 0x81, 128},
        {"2.4 data length stated plain, not syncsafe", 4, false,
         Bytes("TIT2\x00\x00\x00\x06\x00\x09\x00\x00\x00\xC8zz"s), "TIT2", Bytes("zz"), 0x0009, "CD", 0, 0, 200},
        {"2.4 unsynchronised frame", 4, false, Bytes("TIT2\x00\x00\x00\x03\x00\x02\xFF\x00\xE0"s), "TIT2",
         Bytes("\xFF\x00\xE0"s), 0x0002, "U"},
        {"2.4 ignores the tag's flag", 4, true, Bytes("TIT2\x00\x00\x00\x01\x00\x00\x41"s), "TIT2", Bytes("A"), 0, ""},
    };
    // Data stays as stored: the compressed "zz", the unsynchronised FF 00 E0 and the 2.4
    // every-flag "abc" are neither inflated nor decoded at load. The 2.4 every-flag case puts the
    // group byte before the method byte. Its data length 00 00 01 00 reads as syncsafe 128, while
    // 00 00 00 C8 reads as plain 200.
    for (const TReadCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TID3v2Frames frames;
        frames.MajorVersion = c.Version;
        frames.Unsynchronised = c.TagUnsynchronised;
        // A second, valid frame after it proves the first consumed exactly its bytes.
        const TBytes next = c.Version == 2 ? Bytes("TP1\x00\x00\x01Z"s) : Bytes("TPE2\x00\x00\x00\x01\x00\x00Z"s);
        const TBytes body = Concat({c.Frame, next});
        // The returned stop position equals the body size only if both frames were consumed to
        // their last byte.
        EXPECT_EQ(test::LoadAllFrames(frames, body), static_cast<int64_t>(body.size()));
        ASSERT_EQ(frames.FrameCount(), 2);
        EXPECT_FALSE(frames.Error());
        const TID3v2Frame& f = *frames.Frames[0];
        EXPECT_EQ(f.ID.Text(), c.ID);
        EXPECT_EQ(f.Data(), c.Data);
        // Size counts only the data, never the extra header bytes. For example, the 2.3 compressed
        // frame states 6, minus its 4-byte length field, which leaves 2.
        EXPECT_EQ(f.Size, c.Data.size());
        EXPECT_EQ(f.Flags, c.Flags);
        EXPECT_EQ(DecodedLetters(f), c.Decoded);
        EXPECT_EQ(f.GroupIdentifier, c.Group);
        EXPECT_EQ(f.EncryptionMethod, c.Method);
        EXPECT_EQ(f.DataLengthIndicatorValue, c.DataLength);
        EXPECT_EQ(frames.Frames[1]->Data(), Bytes("Z"));
    }
}

struct TBadCase {
    const char* Name;
    uint8_t Version;
    TBytes Body;
    int64_t TagEnd;  // -1: the whole body
    int Frames;      // frames in the list afterwards
    // Whether frames.Error() is expected afterwards. A header cut short counts as a frame but does
    // not raise it.
    bool Error;
};

TEST(ID3v2FrameRead, SizesAreBoundedByWhatIsLeftInTheTag) {
    const std::vector<TBadCase> cases = {
        {"padding ends the list", 3, TBytes(16, 0), -1, 0, false},
        {"lower-case ID is no frame", 3, Bytes("tit2\x00\x00\x00\x01\x00\x00\x41"s), -1, 0, false},
        {"frame beyond the tag's end, bytes present after it", 3,
         Concat({Bytes("TIT2\x00\x00\x00\x0A\x00\x00"s), TBytes(30, 'a')}), 15, 1, true},
        {"2.4 size 0x0FFFFFFF over twenty bytes", 4, Concat({Bytes("TIT2\x7F\x7F\x7F\x7F\x00\x00"s), TBytes(10, 'a')}),
         int64_t(1) << 40, 1, true},
        {"2.2 size beyond the tag", 2, Bytes("TT2\x00\x01\x00\x00Hi"s), -1, 1, true},
        {"header cut short is a read error", 3, Bytes("TIT2\x00\x00"s), -1, 1, false},
        {"2.2 ID cut short", 2, Bytes("TT"s), -1, 0, false},
    };
    for (const TBadCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TID3v2Frames frames;
        frames.MajorVersion = c.Version;
        test::LoadAllFrames(frames, c.Body, c.TagEnd);
        ASSERT_EQ(frames.FrameCount(), c.Frames);
        EXPECT_EQ(frames.Error(), c.Error);
        // Any frame that stays in the list after a bad size keeps no data.
        if (c.Frames > 0) {
            EXPECT_TRUE(frames.Frames[0]->Data().empty());
        }
    }
}

// Flags that announce more header bytes (a data length, a group or method
// byte) than the frame holds: the frame keeps its bytes as they are, without
// those flags, and the frames behind it are read.
TEST(ID3v2FrameRead, AFrameTooShortForItsFlagsIsKeptRaw) {
    // Each frame's flags ask for more extra bytes than its size holds. For example, 2.4 flags 0x45
    // ask for group, method and a 4-byte length, which is 6 bytes, in a 3-byte frame.
    const struct {
        const char* Name;
        uint8_t Version;
        TBytes Frame;
        TBytes Data;
    } cases[] = {
        {"2.4 data length indicator in a 2-byte frame", 4, Bytes("TXXX\x00\x00\x00\x02\x00\x01\x00X"s),
         Bytes("\0X"s)},
        {"2.4 grouping, encryption and a data length in 3 bytes", 4, Bytes("TXXX\x00\x00\x00\x03\x00\x45\x01\x02\x03"s),
         Bytes("\x01\x02\x03"s)},
        {"2.3 compressed frame too short for its size field", 3, Bytes("TXXX\x00\x00\x00\x03\x00\x80\x00\x00\x00"s),
         Bytes("\0\0\0"s)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TID3v2Frames frames;
        frames.MajorVersion = c.Version;
        test::LoadAllFrames(frames, Concat({c.Frame, Bytes("TPE1\x00\x00\x00\x02\x00\x00\x00" "A"s)}));
        ASSERT_EQ(frames.FrameCount(), 2);
        EXPECT_FALSE(frames.Error());
        const TID3v2Frame& raw = *frames.Frames[0];
        EXPECT_EQ(raw.Data(), c.Data);
        EXPECT_FALSE(raw.DataLengthIndicator || raw.Compressed || raw.Encrypted || raw.GroupingIdentity);
        EXPECT_EQ(frames.GetText("TPE1"), u"A");
    }
}

// A zero-size frame with a real ID is kept rather than taken for padding, and the frame after it
// is still found.
TEST(ID3v2FrameRead, EmptyFrameIsKeptAndReadingGoesOn) {
    TID3v2Frames frames;
    frames.MajorVersion = 3;
    test::LoadAllFrames(frames, Bytes("TIT2\x00\x00\x00\x00\x00\x00TPE1\x00\x00\x00\x02\x00\x00\x00" "A"s));
    ASSERT_EQ(frames.FrameCount(), 2);
    EXPECT_TRUE(frames.Frames[0]->Data().empty());
    EXPECT_EQ(frames.Frames[1]->Data(), Bytes("\0A"s));
}

// With ParseCoverArts off, the APIC frame stays in the list without data, but its 5 bytes are
// still skipped so that TIT2 starts in the right place.
TEST(ID3v2FrameRead, PicturesCanBeSkippedWithoutLosingTheNextFrame) {
    const TBytes body = Bytes("APIC\x00\x00\x00\x05\x00\x00\x00" "abcdTIT2\x00\x00\x00\x02\x00\x00\x00" "B"s);
    for (bool parse : {true, false}) {
        TID3v2Frames frames;
        frames.ParseCoverArts = parse;
        test::LoadAllFrames(frames, body);
        ASSERT_EQ(frames.FrameCount(), 2);
        EXPECT_EQ(frames.Frames[0]->Data().size(), parse ? 5u : 0u);
        EXPECT_EQ(frames.Frames[1]->Data(), Bytes("\0B"s));
    }
}

// Sub-frame lists read the version and options of the tag they belong to.
TEST(ID3v2FrameRead, SubFrameListsFollowTheirRoot) {
    // The chapter list reads as 2.4 through its root. Its size bytes 00 00 01 00 give syncsafe
    // 128, which matches the 128 'c' bytes; read plainly they would be 256.
    TID3v2Frames tag;
    tag.MajorVersion = 4;
    TID3v2Frames chapter(&tag);
    test::LoadAllFrames(chapter, Bytes("TIT2\x00\x00\x01\x00\x00\x00"s + std::string(128, 'c')));
    ASSERT_EQ(chapter.FrameCount(), 1);
    EXPECT_EQ(chapter.Frames[0]->Size, 128u);

    // This frame claims 5 bytes when 2 remain, and the error shows on the root as well as on the
    // chapter.
    test::LoadAllFrames(chapter, Bytes("TIT2\x00\x00\x00\x05\x00\x00" "ab"s));
    EXPECT_TRUE(tag.Error());
    EXPECT_TRUE(chapter.Error());
}

}  // namespace
}  // namespace velmora
