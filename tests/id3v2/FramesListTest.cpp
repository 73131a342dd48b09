/*
 * Checks TID3v2Frames as a list: adding frames by narrow or UTF-16 ID, finding, counting and
 * deleting them, and leaving the list alone when an index is outside it. It also covers copying
 * frames into another list, finding TXXX frames by their exact description in each text encoding,
 * the set of errors CheckValidFrame reports, and spotting iXML and XMP PRIV frames by their owner
 * text.
 */
#include <gtest/gtest.h>

#include "tags/id3v2/Frames.h"
#include "tags/id3v2/TextEncoding.h"
#include "tests/id3v2/FrameTestSupport.h"

namespace velmora {
namespace {

using namespace std::string_literals;
using test::Bytes;
using test::TBytes;

// Lists the IDs in list order so that whole-list contents can be compared in one expectation.
std::vector<std::string> IDs(const TID3v2Frames& frames) {
    std::vector<std::string> ids;
    for (const auto& f : frames.Frames) ids.push_back(f->ID.Text());
    return ids;
}

// AddFrame returns the new frame's index and AddFrameEx returns the frame itself; both append at
// the end.
TEST(ID3v2FrameList, AddFindAndDelete) {
    TID3v2Frames frames;
    EXPECT_EQ(frames.AddFrame("TIT2"), 0);
    EXPECT_EQ(frames.AddFrame(u"APIC"), 1);
    EXPECT_EQ(frames.AddFrame("TPE1 and more"), 2);  // only the first four characters count
    TID3v2Frame* picture = frames.AddFrameEx(std::string("APIC"));
    frames.AddFrame("TIT2");
    EXPECT_EQ(IDs(frames), (std::vector<std::string>{"TIT2", "APIC", "TPE1", "APIC", "TIT2"}));
    // The frame points back to its list, and Index finds its place among the frames, here 3.
    EXPECT_EQ(picture->Parent, &frames);
    EXPECT_EQ(picture->Index(), 3);

    // FrameExists gives the first matching index, or -1 when the ID is absent.
    EXPECT_EQ(frames.FrameExists("TIT2"), 0);
    EXPECT_EQ(frames.FrameExists("TALB"), -1);
    EXPECT_EQ(frames.FrameTypeCount("TIT2"), 2);
    EXPECT_EQ(frames.CoverArtCount(), 2);
    // Maps the n-th picture to its list index: the APIC frames sit at 1 and 3, so picture 2 and
    // picture -1 both give -1.
    EXPECT_EQ(frames.GetFrameIndexOfCoverArtIndex(0), 1);
    EXPECT_EQ(frames.GetFrameIndexOfCoverArtIndex(1), 3);
    EXPECT_EQ(frames.GetFrameIndexOfCoverArtIndex(2), -1);
    EXPECT_EQ(frames.GetFrameIndexOfCoverArtIndex(-1), -1);

    EXPECT_TRUE(frames.DeleteFrame("TIT2"));  // the first one
    EXPECT_EQ(IDs(frames), (std::vector<std::string>{"APIC", "TPE1", "APIC", "TIT2"}));
    // A frame can remove itself through its parent; only that APIC goes, and the other stays.
    EXPECT_TRUE(picture->Delete());
    EXPECT_EQ(IDs(frames), (std::vector<std::string>{"APIC", "TPE1", "TIT2"}));
    frames.DeleteAllCoverArts();
    EXPECT_EQ(IDs(frames), (std::vector<std::string>{"TPE1", "TIT2"}));

    // Index operations outside the list do nothing.
    EXPECT_FALSE(frames.DeleteFrame(2));
    EXPECT_FALSE(frames.DeleteFrame(-1));
    EXPECT_FALSE(frames.DeleteFrame("TALB"));
    EXPECT_EQ(frames.FullFrameSize(7), 0u);
    EXPECT_TRUE(frames.GetBytes(-1).empty());
    EXPECT_FALSE(frames.Convertv2Tov3(5));
    EXPECT_TRUE(frames.CheckValidFrame(9).none());
    // None of the calls above removed anything, so both frames remain.
    EXPECT_EQ(frames.FrameCount(), 2);
}

TEST(ID3v2FrameList, AssignCopiesFramesWithTheirFlags) {
    TID3v2Frames source;
    TID3v2Frame& f = *source.AddFrameEx("TIT2");
    f.SetData(Bytes("\0Song"s));
    // Size is set by hand to differ from nothing in particular, so the copy must take the field as
    // it is rather than work it out again.
    f.Size = 5;
    f.GroupingIdentity = true;
    f.GroupIdentifier = 9;
    f.Compressed = true;
    f.DataLengthIndicatorValue = 77;
    source.AddFrameEx("TPE1")->SetData(Bytes("\0Band"s));

    TID3v2Frames copy;
    copy.AddFrame("TALB");
    // AssignFrames replaces what the list held: TALB is gone, and only the source's two frames
    // remain.
    ASSERT_TRUE(copy.AssignFrames(source));
    ASSERT_EQ(IDs(copy), (std::vector<std::string>{"TIT2", "TPE1"}));
    const TID3v2Frame& c = *copy.Frames[0];
    // Each copied frame is moved under the new list.
    EXPECT_EQ(c.Parent, &copy);
    EXPECT_EQ(c.Data(), f.Data());
    EXPECT_EQ(c.Size, 5u);
    EXPECT_TRUE(c.GroupingIdentity && c.Compressed);
    EXPECT_EQ(c.GroupIdentifier, 9);
    EXPECT_EQ(c.DataLengthIndicatorValue, 77u);
    source.Frames[0]->SetData(Bytes("changed"));
    EXPECT_EQ(c.Data(), Bytes("\0Song"s));  // a copy, not shared
}

TEST(ID3v2FrameList, FindCustomFrameComparesTheDescriptionExactly) {
    TID3v2Frames frames;
    // Builds TXXX data as an encoding byte, then the description and the value, each written in
    // that encoding.
    auto addTXXX = [&](const std::u16string& description, TID3v2TextEncoding encoding) {
        TBytes data{EncodingByteOf(encoding)};
        PutTextField(data, description, encoding);
        PutTextField(data, u"value", encoding);
        frames.AddFrameEx("TXXX")->SetData(data);
    };
    addTXXX(u"Mood", teANSI);
    addTXXX(u"MOOD", teUnicode);
    addTXXX(u"\u00C9tat", teUTF8);
    EXPECT_EQ(frames.FindCustomFrame("TXXX", u"MOOD"), 1);
    EXPECT_EQ(frames.FindCustomFrame("TXXX", u"Mood"), 0);
    EXPECT_EQ(frames.FindCustomFrame("TXXX", u"\u00C9tat"), 2);
    // Case counts: "mood" matches neither "Mood" nor "MOOD".
    EXPECT_EQ(frames.FindCustomFrame("TXXX", u"mood"), -1);
    EXPECT_EQ(frames.FindCustomFrame("WXXX", u"Mood"), -1);
}

// CheckValidFrame returns a bitset, so one frame can carry several errors, as "empty, bad ID"
// does. Bits 0x1001 are undefined in 2.3, while in 2.4 0x704F is all defined bits and 0x8000 is
// not. The 2.2 case states 0x01000000, one more than its 3-byte size field holds.
TEST(ID3v2FrameList, CheckValidFrameNamesEachProblem) {
    struct TCase {
        const char* Name;
        uint8_t Version;
        const char* ID;
        TBytes Data;
        uint16_t Flags;
        uint32_t Size;
        std::vector<TID3v2FrameError> Errors;
    };
    const std::vector<TCase> cases = {
        {"sound text frame", 3, "TIT2", Bytes("\0A"s), 0x0000, 2, {}},
        {"text without an encoding byte", 4, "TIT2", Bytes("A"), 0x0000, 1, {id3v2feInvalidTextEncoding}},
        {"2.3 undefined flag bits", 3, "TIT2", Bytes("\0A"s), 0x1001, 2, {id3v2feInvalidFlags}},
        {"2.4 undefined flag bits", 4, "PRIV", Bytes("x"), 0x8000, 1, {id3v2feInvalidFlags}},
        {"2.4 defined flag bits", 4, "PRIV", Bytes("x"), 0x704F, 1, {}},
        {"empty, bad ID", 3, "ab12", {}, 0x0000, 0, {id3v2feInvalidFrameID, id3v2feNoContent}},
        {"stated size too large", 3, "PRIV", Bytes("x"), 0x0000, 0x10000000, {id3v2feSizeSpecifiedToLarge}},
        {"2.2 limit", 2, "TT2", Bytes("\0A"s), 0x0000, 0x01000000, {id3v2feSizeSpecifiedToLarge}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TID3v2Frames frames;
        frames.MajorVersion = c.Version;
        TID3v2Frame& f = *frames.AddFrameEx(c.ID);
        f.SetData(c.Data);
        f.Flags = c.Flags;
        // The stated size is set apart from the data, so it can exceed what the data holds.
        f.Size = c.Size;
        TID3v2FrameErrors expected;
        for (TID3v2FrameError e : c.Errors) expected.set(e);
        EXPECT_EQ(frames.CheckValidFrame(0), expected);
    }
}

// The PRIV owner text decides the kind. "XMPX", whose owner text does not end after XMP, is not
// taken for XMP.
TEST(ID3v2FrameList, RecognisesIXMLAndXMP) {
    TID3v2Frames frames;
    TID3v2Frame& f = *frames.AddFrameEx("PRIV");
    f.SetData(Bytes("iXML\0<BWFXML/>\0"s));
    EXPECT_TRUE(f.IsiXML());
    EXPECT_FALSE(f.IsXMP());
    f.SetData(Bytes("XMP\0<x/>\0"s));
    EXPECT_TRUE(f.IsXMP());
    f.SetData(Bytes("XMPX"));
    EXPECT_FALSE(f.IsXMP());
}

}  // namespace
}  // namespace velmora
