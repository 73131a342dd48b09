/*
 * Tests ID3v2.2 frame handling: three-character IDs map to their four-character 2.3 IDs. Loading a
 * 2.2 list renames the frames it knows and turns the three-letter image format in PIC data into a
 * MIME type. Frames it does not know stay in memory but are dropped when the list is written as
 * 2.3, and PIC data too short to convert is kept as it was.
 */
#include <gtest/gtest.h>

#include "tags/id3v2/Frames.h"
#include "tests/id3v2/FrameTestSupport.h"

namespace velmora {
namespace {

using namespace std::string_literals;
using test::Bytes;
using test::TBytes;

TEST(ID3v2V22Frames, IDsConvertTo23) {
    const std::vector<std::pair<const char*, const char*>> pairs = {
        {"TT2", "TIT2"}, {"TP1", "TPE1"}, {"COM", "COMM"}, {"TCP", "TCMP"}, {"IPL", "TIPL"},
        {"ULT", "USLT"}, {"WXX", "WXXX"}, {"CRA", "AENC"}, {"TOT", "TOAL"}, {"PIC", "APIC"},
    };
    // Each converted ID also has to be valid for version 3, not just match the expected text.
    for (const auto& [v22, v23] : pairs) {
        SCOPED_TRACE(v22);
        std::optional<TFrameID> converted = V23FrameIDOf(v22);
        ASSERT_TRUE(converted.has_value());
        EXPECT_EQ(converted->Text(), v23);
        EXPECT_TRUE(converted->IsValid(3));
    }
    // An unknown ID, a 2.2 ID with no counterpart, an ID that is already 2.3 and the empty string
    // all give no result.
    for (const char* unknown : {"XYZ", "TDR", "TIT2", ""}) EXPECT_FALSE(V23FrameIDOf(unknown).has_value()) << unknown;
}

// A 2.2 frame header is the three-character ID and a three-byte big-endian size, with no flags; a
// size of 300, for example, becomes 00 01 2C.
TBytes V22Frame(const std::string& id, const TBytes& data) {
    TBytes frame = Bytes(id);
    frame.push_back(static_cast<uint8_t>(data.size() >> 16));
    frame.push_back(static_cast<uint8_t>(data.size() >> 8));
    frame.push_back(static_cast<uint8_t>(data.size()));
    frame.insert(frame.end(), data.begin(), data.end());
    return frame;
}

TEST(ID3v2V22Frames, TagLoadsAs23AndDropsUnknownFramesOnSave) {
    // The list ends in six zero bytes, a header-sized run of padding; loading stops there and does
    // not count it as a frame.
    const TBytes body = test::Concat({
        V22Frame("TT2", Bytes("\0Title"s)),
        V22Frame("PIC", Bytes("\x01JPG\x03\xFF\xFE" "d\x00\x00\x00<jpeg>"s)),
        V22Frame("ZZZ", Bytes("\0kept in memory"s)),
        V22Frame("PIC", Bytes("\x00png\x00\x00<png>"s)),
        V22Frame("PIC", Bytes("\x00wm\x00\x04\x00<wmf>"s)),
        TBytes(6, 0),
    });
    TID3v2Frames frames;
    frames.MajorVersion = 2;
    test::LoadAllFrames(frames, body);
    ASSERT_EQ(frames.FrameCount(), 5);
    EXPECT_FALSE(frames.Error());
    std::vector<std::string> ids;
    for (const auto& f : frames.Frames) ids.push_back(f->ID.Text());
    EXPECT_EQ(ids, (std::vector<std::string>{"TIT2", "APIC", "ZZZ", "APIC", "APIC"}));

    // Encoding, MIME type, picture type, then description and picture as they were.
    EXPECT_EQ(frames.Frames[1]->Data(), Bytes("\x01image/jpeg\x00\x03\xFF\xFE" "d\x00\x00\x00<jpeg>"s));
    // The lower-case format "png" also maps to image/png.
    EXPECT_EQ(frames.Frames[3]->Data(), Bytes("\x00image/png\x00\x00\x00<png>"s));
    // An unknown format is the MIME type, upper-cased; a zero byte in it would shift every field after it.
    EXPECT_EQ(frames.Frames[4]->Data(), Bytes("\x00WM\x00\x04\x00<wmf>"s));
    EXPECT_EQ(frames.CoverArtCount(), 3);

    // Writing as 2.3 drops the unknown ZZZ frame, so four of the five frames are read back and the
    // converted APIC data comes back unchanged.
    frames.MajorVersion = 3;
    TID3v2Frames back;
    test::LoadAllFrames(back, test::WriteFrames(frames));
    ASSERT_EQ(back.FrameCount(), 4);
    EXPECT_EQ(back.FrameExists("ZZZ"), -1);
    EXPECT_EQ(back.Frames[1]->Data(), frames.Frames[1]->Data());
}

// Four bytes hold the encoding and format but no picture type; with too little data to convert,
// both the ID and the data stay exactly as read.
TEST(ID3v2V22Frames, ShortPictureDataStaysAsPIC) {
    TID3v2Frames frames;
    frames.MajorVersion = 2;
    test::LoadAllFrames(frames, V22Frame("PIC", Bytes("\x00JPG"s)));
    ASSERT_EQ(frames.FrameCount(), 1);
    EXPECT_EQ(frames.Frames[0]->ID.Text(), "PIC");
    EXPECT_EQ(frames.Frames[0]->Data(), Bytes("\x00JPG"s));
}

}  // namespace
}  // namespace velmora
