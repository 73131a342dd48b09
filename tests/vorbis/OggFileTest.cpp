// Saving Ogg comment headers into real files: in place when padding lets the
// new pages fill the old ones, rewritten otherwise with the stream's own pages
// renumbered and every page's checksum right, other streams untouched.
#include <gtest/gtest.h>

#include "tags/core/Tags.h"
#include "tags/vorbis/oggtag/OpusTag.h"
#include "tests/support/TestSupport.h"
#include "tests/vorbis/VorbisTestSupport.h"

namespace velmora {
namespace {

using test::TTempDir;

// Loads every tag format the container knows, sets TITLE and hands back SaveToFile's result for
// the caller to assert on. A failed load is only reported through EXPECT, so the save is still
// attempted.
int SaveTitle(const std::string& file, const std::u16string& title) {
    TTags tags;
    EXPECT_EQ(tags.LoadFromFile(file), 0);
    tags.SetText(u"TITLE", title);
    return tags.SaveToFile(file);
}

// Rereads and reparses the file on each call and keeps only the pages whose Serial matches, in
// file order. This lets a test compare one logical stream before and after a save while ignoring
// the others interleaved with it.
std::vector<test::TRawOggPage> PagesOf(const std::string& file, uint32_t serial) {
    std::vector<test::TRawOggPage> pages;
    for (auto& page : test::ReadRawOgg(test::ReadFileBytes(file)).Pages)
        if (page.Serial == serial) pages.push_back(std::move(page));
    return pages;
}

TEST(OggFile, OpusPaddingTakesAChangeInPlace) {
    VELMORA_REQUIRE_TOOLS("ffmpeg", "mutagen");
    TTempDir dir;
    const std::string file = dir.CopyFixture("opus-picture.opus");
    const auto before = test::ReadFileBytes(file);
    const std::string audio = test::AudioMd5(file);
    // The longer title has to fit into the existing padding for the in-place path to be taken.
    ASSERT_EQ(SaveTitle(file, u"A somewhat longer Opus title"), 0);
    const auto after = test::ReadFileBytes(file);
    // An unchanged file size is what shows that the comment pages were overwritten rather than the
    // file rebuilt.
    EXPECT_EQ(after.size(), before.size());
    // The audio pages did not move, and nothing in them changed.
    const auto oldPages = test::ReadRawOgg(before).Pages, newPages = test::ReadRawOgg(after).Pages;
    ASSERT_EQ(newPages.size(), oldPages.size());
    // Only the final page is compared whole, header included, so a shifted sequence number or
    // checksum on it would also fail.
    EXPECT_EQ(newPages.back().Bytes, oldPages.back().Bytes);
    EXPECT_TRUE(test::OggPagesSound(file));
    EXPECT_EQ(test::AudioMd5(file), audio);
    EXPECT_EQ(test::VorbisValue(test::PeerTags(file), "TITLE"), "A somewhat longer Opus title");
}

TEST(OggFile, AVorbisCommentOverSeveralPagesIsRewrittenWithItsStreamRenumbered) {
    VELMORA_REQUIRE_TOOLS("ffmpeg", "mutagen");
    TTempDir dir;
    const std::string file = dir.CopyFixture("vorbis-picture.ogg");
    const std::string audio = test::AudioMd5(file);
    // The picture values are captured as the peer reads them, so the rewrite can be checked to
    // carry them over unchanged.
    const auto picture = test::PeerTags(file).GetAll("vorbis.METADATA_BLOCK_PICTURE");
    ASSERT_EQ(SaveTitle(file, std::u16string(9000, u't')), 0);  // a page more than before
    EXPECT_TRUE(test::OggPagesSound(file));
    EXPECT_EQ(test::AudioMd5(file), audio);
    const test::TPeerTags peer = test::PeerTags(file);
    EXPECT_EQ(peer.GetAll("vorbis.METADATA_BLOCK_PICTURE"), picture);
    EXPECT_EQ(test::VorbisValue(peer, "TITLE"), std::string(9000, 't'));
    TTags tags;
    ASSERT_EQ(tags.LoadFromFile(file), 0);
    // Our own reader must still decode the full picture after the comment packet has been spread
    // over more pages.
    EXPECT_EQ(tags.CoverArt(u"METADATA_BLOCK_PICTURE")->Stream.Bytes().size(), 55410u);
}

TEST(OggFile, TheoraRewritesOnlyTheVideoStreamsPages) {
    VELMORA_REQUIRE_TOOLS("ffmpeg", "mutagen");
    TTempDir dir;
    const std::string file = dir.CopyFixture("theora.ogv");
    // The serial 1 pages are captured whole as the stream whose bytes must survive the save.
    const auto audioPages = PagesOf(file, 1);
    const std::string audio = test::AudioMd5(file);
    ASSERT_EQ(SaveTitle(file, std::u16string(5000, u'v')), 0);
    EXPECT_TRUE(test::OggPagesSound(file));
    const auto now = PagesOf(file, 1);
    ASSERT_EQ(now.size(), audioPages.size());
    for (size_t i = 0; i < now.size(); ++i) {
        // Whole page bytes include the sequence number and CRC, so renumbering or re-checksumming
        // this stream by mistake would fail here.
        EXPECT_EQ(now[i].Bytes, audioPages[i].Bytes);
    }
    EXPECT_EQ(test::AudioMd5(file), audio);
    EXPECT_EQ(test::VorbisValue(test::PeerTags(file), "TITLE"), std::string(5000, 'v'));
}

// The comment packet's size after a save, found from the raw pages.
size_t CommentPacketSize(const std::string& file, uint32_t serial) {
    size_t size = 0;
    for (const auto& page : PagesOf(file, serial)) {
        // Page 0 of the stream holds the first header packet, so summing starts on the next page,
        // where the comment packet is taken to begin.
        if (page.Number == 0) continue;
        for (uint8_t lacing : page.Lacing) {
            size += lacing;
            // A lacing value below 255 ends a packet. A 300-byte packet has lacing 255 then 45, so
            // it returns 300. If no terminating value is found, it falls through to return 0.
            if (lacing < 255) return size;
        }
    }
    return 0;
}

TEST(OggFile, ACommentPacketOfAMultipleOf255BytesEndsWithAZeroLacingValue) {
    VELMORA_REQUIRE_TOOLS("ffmpeg", "mutagen");
    for (const char* fixture : {"plain.opus", "plain.ogg"}) {
        SCOPED_TRACE(fixture);
        TTempDir dir;
        const std::string file = dir.CopyFixture(fixture);
        const std::string audio = test::AudioMd5(file);
        // The first page's serial picks the stream whose headers open the file.
        const uint32_t serial = test::ReadRawOgg(test::ReadFileBytes(file)).Pages.front().Serial;
        auto save = [&](size_t length) {
            TOpusTag tag;
            ASSERT_EQ(tag.LoadFromFile(file), 0);
            // With no padding, the packet size follows byte for byte from the title length. The
            // arithmetic below relies on that.
            tag.PaddingSizeToWrite = 0;
            tag.SetText(u"TITLE", std::u16string(length, u'm'));
            ASSERT_EQ(tag.SaveToFile(file), 0);
        };
        save(300);
        const size_t size = CommentPacketSize(file, serial);
        // This pads the packet up to the next multiple of 255, plus one more 255. For example, a
        // size of 400 gives 400 % 255 = 145 and (255 - 145) % 255 = 110, so the title becomes 665
        // one-byte characters and the packet grows by 365 to 765 = 3 × 255. The extra 255 makes
        // the packet grow even when it already sits on a multiple.
        save(300 + (255 - size % 255) % 255 + 255);
        ASSERT_EQ(CommentPacketSize(file, serial) % 255, 0u);
        // The packet's last lacing value is a 0 of its own.
        bool zeroFound = false;
        // This scans every lacing value of the stream for the 0 that a packet ending exactly on a
        // multiple of 255 needs.
        for (const auto& page : PagesOf(file, serial))
            for (uint8_t lacing : page.Lacing) zeroFound |= lacing == 0;
        EXPECT_TRUE(zeroFound);
        EXPECT_TRUE(test::OggPagesSound(file));
        EXPECT_EQ(test::AudioMd5(file), audio);
        EXPECT_EQ(test::VorbisValue(test::PeerTags(file), "TITLE").size(), 300 + (255 - size % 255) % 255 + 255);
    }
}

TEST(OggFile, ALegacyCoverArtItemIsAnImageAndKeptWhenUnchanged) {
    VELMORA_REQUIRE_TOOLS("mutagen");
    TTempDir dir;
    const std::string file = dir.CopyFixture("vorbis-coverart.ogg");
    const std::string stored = test::VorbisValue(test::PeerTags(file), "COVERART");
    ASSERT_EQ(SaveTitle(file, u"Changed"), 0);
    const test::TPeerTags peer = test::PeerTags(file);
    // The legacy value is compared as stored text, so a re-encoding of an unchanged item would
    // fail.
    EXPECT_EQ(test::VorbisValue(peer, "COVERART"), stored);
    // Saving must not add a picture-block copy of the legacy item.
    EXPECT_FALSE(peer.Has("vorbis.METADATA_BLOCK_PICTURE"));
}

TEST(OggFile, ASaveWithNothingChangedWritesNothing) {
    TTempDir dir;
    for (const char* fixture : {"vorbis-picture.ogg", "opus-picture.opus", "theora.ogv", "tagged.ogg"}) {
        SCOPED_TRACE(fixture);
        const std::string file = dir.CopyFixture(fixture);
        const auto before = test::ReadFileBytes(file);
        TTags tags;
        ASSERT_EQ(tags.LoadFromFile(file), 0);
        // Writing back a field's own value must count as no change.
        tags.SetText(u"TITLE", tags.GetText(u"TITLE"));
        EXPECT_EQ(tags.SaveToFile(file, ttOpusVorbis), 0);
        // The file is compared byte for byte, so even an unchanged rewrite that reorders pages
        // fails.
        EXPECT_EQ(test::ReadFileBytes(file), before);
    }
}

TEST(OggFile, SavingToAStreamGivesTheSameBytesAsToAFile) {
    TTempDir dir;
    for (const char* fixture : {"opus-picture.opus", "vorbis-picture.ogg", "flac-ogg.oga", "flac-pictures.flac"}) {
        SCOPED_TRACE(fixture);
        const std::string file = dir.CopyFixture(fixture);
        // The stream is filled from the untouched bytes before either save.
        TMemoryStream stream(test::ReadFileBytes(file));
        // Pass 0 saves to the file. Pass 1 loads that saved file and writes the same values into
        // the stream that still holds the original bytes. Equal results show both output paths
        // build the same layout.
        for (int target = 0; target < 2; ++target) {
            TTags tags;
            ASSERT_EQ(tags.LoadFromFile(file), 0);
            tags.SetText(u"TITLE", std::u16string(7000, u's'));
            tags.SetText(u"ALBUM", u"Stream");
            ASSERT_EQ(target == 0 ? tags.SaveToFile(file) : tags.SaveToStream(stream, true, ttAutomatic), 0);
        }
        EXPECT_EQ(stream.Bytes(), test::ReadFileBytes(file));
    }
}

}  // namespace
}  // namespace velmora
