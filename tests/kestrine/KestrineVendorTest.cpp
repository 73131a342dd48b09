// The vendor string of FLAC and Ogg comment blocks through the flat interface.
#include "tests/kestrine/KestrineTestSupport.h"

namespace kestrine::test {
namespace {

struct TVendorCase {
    const char* Fixture;
    int32_t TagType;
    const char* FileVendor;
};

// Each row pairs a fixture with two things: the tag type its comment block answers to in the flat
// calls, and the vendor string that file holds before any save.
TEST(KestrineVendor, AVendorSetIsWhatPeersReadAfterTheSave) {
    VELMORA_REQUIRE_TOOLS("ffmpeg", "mutagen");
    const TVendorCase cases[] = {
        {"tagged.flac", VELMORA_TT_FLAC, "reference libFLAC 1.4.2 20221022"},
        {"plain.ogg", VELMORA_TT_OPUS_VORBIS, "Xiph.Org libVorbis I 20200704 (Reducing Environment)"},
        {"plain.opus", VELMORA_TT_OPUS_VORBIS, "ffmpeg"},
    };
    for (const TVendorCase& c : cases) {
        SCOPED_TRACE(c.Fixture);
        TTempDir dir;
        const std::string file = dir.CopyFixture(c.Fixture);
        const std::string audio = AudioMd5(file);
        // The peer reads the artist comments before anything is changed, so the check after the
        // save can show that setting the vendor kept every comment.
        const std::vector<std::string> itemsBefore = PeerTags(file).GetAll("vorbis.ARTIST");
        TInstance in;
        ASSERT_EQ(in.Load(file), VELMORA_OK);
        // Automatic and the file's own tag type reach the same comment block, so both calls return
        // the fixture's vendor.
        EXPECT_EQ(U8(Velmora_GetVendor(in, VELMORA_TT_AUTOMATIC)), c.FileVendor);
        EXPECT_EQ(U8(Velmora_GetVendor(in, c.TagType)), c.FileVendor);
        EXPECT_EQ(Velmora_GetVendor(in, VELMORA_TT_ID3V2), nullptr) << "no comment block of that type";
        // Set returns 0 for a tag type the file has no comment block of, and also for a null
        // string.
        EXPECT_EQ(Velmora_SetVendor(in, VELMORA_TT_MP4, u"x"), 0);
        EXPECT_EQ(Velmora_SetVendor(in, c.TagType, nullptr), 0);

        // The new vendor holds a non-ASCII character, and the peer must read it back as the same
        // UTF-8 text.
        ASSERT_EQ(Velmora_SetVendor(in, VELMORA_TT_AUTOMATIC, u"Velmora Vendor ✓"), 1);
        ASSERT_EQ(in.Save(file), VELMORA_OK);
        TPeerTags peer = PeerTags(file);
        ASSERT_TRUE(peer.Ok) << peer.Error;
        EXPECT_EQ(peer.Get("vorbis_vendor"), "Velmora Vendor ✓");
        EXPECT_EQ(peer.GetAll("vorbis.ARTIST"), itemsBefore) << "the comments stay";
        EXPECT_EQ(AudioMd5(file), audio);

        // An empty vendor gives the next save the file's own vendor back.
        TInstance again;
        ASSERT_EQ(again.Load(file), VELMORA_OK);
        // The fresh load shows the vendor that was saved, which is what the empty set below falls
        // back to.
        EXPECT_EQ(U8(Velmora_GetVendor(again, c.TagType)), "Velmora Vendor ✓");
        ASSERT_EQ(Velmora_SetVendor(again, c.TagType, u"Other"), 1);
        ASSERT_EQ(Velmora_SetVendor(again, c.TagType, u""), 1);
        // A title is changed as well, so the save has an edit to write; the two peer reads after
        // it check the vendor and the title.
        ASSERT_EQ(Velmora_SetTag(again, u"TITLE", u"New Title", VELMORA_TT_AUTOMATIC), 1);
        ASSERT_EQ(again.Save(file), VELMORA_OK);
        EXPECT_EQ(PeerTags(file).Get("vorbis_vendor"), "Velmora Vendor ✓");
        EXPECT_EQ(PeerTags(file).Get("vorbis.TITLE"), "New Title");
    }
}

TEST(KestrineVendor, NoVendorBeforeALoad) {
    TInstance in;
    // An instance that never loaded a file gives null for the automatic type.
    EXPECT_EQ(Velmora_GetVendor(in, VELMORA_TT_AUTOMATIC), nullptr);
    EXPECT_EQ(Velmora_SetVendor(in, VELMORA_TT_AUTOMATIC, u"x"), 0) << "no block is loaded to set it on";
}

}  // namespace
}  // namespace kestrine::test
