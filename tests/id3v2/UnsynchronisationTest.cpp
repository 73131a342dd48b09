/*
 * Tests unsynchronisation, which inserts a zero after an FF that is followed by a byte of E0 or
 * more, or by a zero, and removes those zeros again. A fixed table checks both directions, random
 * data checks round trips with no false sync left over, and a frame test checks that the flag on a
 * frame alone decides whether its data is transformed.
 */
#include <gtest/gtest.h>

#include <random>

#include "tags/id3v2/Frames.h"
#include "tags/id3v2/Unsynchronisation.h"
#include "tests/id3v2/FrameTestSupport.h"

namespace velmora {
namespace {

using namespace std::string_literals;
using test::Bytes;
using test::TBytes;

TEST(ID3v2Unsynchronisation, TableBothWays) {
    struct TCase {
        TBytes Plain;
        TBytes Unsynchronised;
    };
    // Each row runs in both directions. FF DF shows that bytes below E0 are left alone, a trailing
    // FF gets nothing, and FF FF FF becomes FF 00 FF 00 FF: the first two FFs are each followed by
    // FF, the last by nothing.
    const std::vector<TCase> cases = {
        {{}, {}},
        {Bytes("abc"), Bytes("abc")},
        {Bytes("\xFF\x00"s), Bytes("\xFF\x00\x00"s)},
        {Bytes("\xFF\xE0"s), Bytes("\xFF\x00\xE0"s)},
        {Bytes("\xFF\xFB\x90"s), Bytes("\xFF\x00\xFB\x90"s)},  // an MPEG sync pattern
        {Bytes("\xFF\xFF"s), Bytes("\xFF\x00\xFF"s)},
        {Bytes("\xFF\xDF"s), Bytes("\xFF\xDF"s)},  // below 0xE0: no false sync
        {Bytes("a\xFF"s), Bytes("a\xFF"s)},        // a trailing FF gets nothing appended
        {Bytes("\xFF\x00\x00"s), Bytes("\xFF\x00\x00\x00"s)},
        {Bytes("\xFF\xFF\xFF"s), Bytes("\xFF\x00\xFF\x00\xFF"s)},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(ApplyUnsynchronisation(c.Plain), c.Unsynchronised);
        EXPECT_EQ(RemoveUnsynchronisation(c.Unsynchronised), c.Plain);
    }
}

TEST(ID3v2Unsynchronisation, RandomDataRoundTripsWithoutFalseSyncs) {
    // A fixed seed makes all 500 rounds repeat exactly; the alphabet is biased towards 00, FF, E0
    // and FE so that risky pairs come up often.
    std::mt19937 random(12345);
    const uint8_t alphabet[] = {0x00, 0xFF, 0xE0, 0xFE, 0x41, 0x7F};
    for (int round = 0; round < 500; ++round) {
        TBytes plain(random() % 40);
        for (uint8_t& b : plain) b = alphabet[random() % sizeof(alphabet)];
        const TBytes coded = ApplyUnsynchronisation(plain);
        // Every adjacent pair in the output is checked, including pairs made of a stuffed zero and
        // the byte after it.
        for (size_t i = 0; i + 1 < coded.size(); ++i)
            ASSERT_FALSE(coded[i] == 0xFF && coded[i + 1] >= 0xE0)
                << "false sync at " << i;
        ASSERT_EQ(RemoveUnsynchronisation(coded), plain);
    }
}

TEST(ID3v2Unsynchronisation, FrameFlagGuardsTheData) {
    TID3v2Frames frames;
    TID3v2Frame& f = *frames.AddFrameEx("TIT2");
    f.SetData(Bytes("\xFF\x00\x00"s));
    // Not flagged: its FF 00 is real data and stays.
    EXPECT_TRUE(f.RemoveUnsynchronisation());
    EXPECT_EQ(f.Data(), Bytes("\xFF\x00\x00"s));
    EXPECT_FALSE(f.WasUnsynchronised());

    // Applying sets the flag and stuffs one zero after the FF, so 3 bytes become 4.
    EXPECT_TRUE(f.ApplyUnsynchronisation());
    EXPECT_TRUE(f.Unsynchronised);
    EXPECT_EQ(f.Data(), Bytes("\xFF\x00\x00\x00"s));
    EXPECT_TRUE(f.ApplyUnsynchronisation());  // once only
    EXPECT_EQ(f.Data().size(), 4u);

    // Removal clears Unsynchronised but sets WasUnsynchronised, so the frame still reports that
    // its data had been coded.
    EXPECT_TRUE(f.RemoveUnsynchronisation());
    EXPECT_FALSE(f.Unsynchronised);
    EXPECT_TRUE(f.WasUnsynchronised());
    EXPECT_EQ(f.Data(), Bytes("\xFF\x00\x00"s));
}

}  // namespace
}  // namespace velmora
