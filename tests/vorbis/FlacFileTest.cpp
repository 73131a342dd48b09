// Saving FLAC metadata into real files: in place when the padding allows,
// rewritten otherwise; every block the save does not own kept byte for byte;
// the legal files the old reader could not write (total samples unknown,
// reserved block types, STREAMINFO alone) written safely; oversized blocks
// refused; failures leaving the file as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tags/core/ByteReader.h"
#include "tags/core/FileUtil.h"
#include "tags/core/Tags.h"
#include "tags/vorbis/flac/FlacTag.h"
#include "tests/support/TestSupport.h"
#include "tests/vorbis/VorbisTestSupport.h"

namespace velmora {
namespace {

using test::TTempDir;

// Collects the blocks of one FLAC block type in file order, so tests can compare one kind of
// metadata alone (0 STREAMINFO, 1 PADDING, 3 SEEKTABLE, 5 CUESHEET, 6 PICTURE in the FLAC
// standard).
std::vector<test::TRawFlacBlock> BlocksOfType(const test::TRawFlac& flac, uint8_t type) {
    std::vector<test::TRawFlacBlock> blocks;
    for (const auto& block : flac.Blocks)
        if (block.Type == type) blocks.push_back(block);
    return blocks;
}

// Compares pairwise, in order, only Type and Body; the block lists differ if their lengths differ
// or any pair is reordered.
bool SameBlocks(const std::vector<test::TRawFlacBlock>& a, const std::vector<test::TRawFlacBlock>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].Type != b[i].Type || a[i].Body != b[i].Body) return false;
    return true;
}

// A failed load is recorded as a test failure, but the save still runs; the return value is
// SaveToFile's code, 0 on success.
int SaveTitle(const std::string& file, const std::u16string& title, TTagType type = ttAutomatic) {
    TTags tags;
    EXPECT_EQ(tags.LoadFromFile(file), 0);
    tags.SetText(u"TITLE", title);
    return tags.SaveToFile(file, type);
}

// The longer title still fits into the existing padding, so the save must happen in place: same
// file size, same audio offset, untouched audio.
TEST(FlacFile, SmallChangeIsWrittenInPlaceAndKeepsOtherBlocks) {
    VELMORA_REQUIRE_TOOLS("flac", "ffmpeg");
    TTempDir dir;
    const std::string file = dir.CopyFixture("flac-pictures.flac");
    const auto before = test::ReadFileBytes(file);
    const test::TRawFlac old = test::ReadRawFlac(before);
    ASSERT_EQ(SaveTitle(file, u"A longer title than before"), 0);
    const auto after = test::ReadFileBytes(file);
    const test::TRawFlac now = test::ReadRawFlac(after);
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(now.AudioOffset, old.AudioOffset);
    // Only the comment block and the padding behind it changed.
    for (uint8_t type : {0, 3, 5, 6}) {
        EXPECT_TRUE(SameBlocks(BlocksOfType(now, type), BlocksOfType(old, type))) << int(type);
    }
    // Compares the audio byte for byte from each file's own offset, although the test has already
    // required the two offsets to match.
    EXPECT_TRUE(std::equal(before.begin() + static_cast<std::ptrdiff_t>(old.AudioOffset), before.end(),
                           after.begin() + static_cast<std::ptrdiff_t>(now.AudioOffset)));
    // flac -t decodes the whole stream silently; exit 0 means it found no error.
    EXPECT_EQ(test::RunCommand({"flac", "-t", "-s", file}).Exit, 0);
}

TEST(FlacFile, GrowingPastThePaddingRewritesAndKeepsTheID3v2TagInFront) {
    VELMORA_REQUIRE_TOOLS("flac", "ffmpeg");
    TTempDir dir;
    const std::string file = dir.CopyFixture("flac-id3v2.flac");
    const auto before = test::ReadFileBytes(file);
    // Size of the leading ID3v2 tag: the 10-byte header plus the syncsafe length in bytes 6–9, 7
    // bits each; for example 00 00 02 01 gives (2<<7)|1 = 257, so 267 bytes.
    const size_t id3 = 10 + ((before[6] << 21) | (before[7] << 14) | (before[8] << 7) | before[9]);
    const std::string audio = test::AudioMd5(file);
    // 3000 characters cannot fit into the padding, which forces a full rewrite behind the ID3v2
    // tag.
    ASSERT_EQ(SaveTitle(file, std::u16string(3000, u'x'), ttFlac), 0);  // the ID3v2 tag is its own format's
    const auto after = test::ReadFileBytes(file);
    EXPECT_GT(after.size(), before.size());
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(id3), after.begin()));
    // The FLAC stream is parsed from just after the ID3v2 tag, not from byte 0.
    const test::TRawFlac now = test::ReadRawFlac(after, id3);
    EXPECT_TRUE(SameBlocks(BlocksOfType(now, 6), BlocksOfType(test::ReadRawFlac(before, id3), 6)));
    ASSERT_FALSE(now.Blocks.empty());
    // A rewrite puts a fresh padding block of exactly 4096 bytes at the end of the metadata.
    EXPECT_EQ(now.Blocks.back().Type, 1);  // padding comes last
    EXPECT_EQ(now.Blocks.back().Body.size(), 4096u);
    EXPECT_EQ(test::AudioMd5(file), audio);
    EXPECT_EQ(test::RunCommand({"flac", "-t", "-s", file}).Exit, 0);
}

// The fixture has no comment block, so nothing native loads (Loaded is false), yet the save must
// create one that mutagen can read.
TEST(FlacFile, AFileOfStreamInfoAloneCanBeTagged) {
    VELMORA_REQUIRE_TOOLS("flac", "mutagen", "ffmpeg");
    TTempDir dir;
    const std::string file = dir.CopyFixture("flac-streaminfo.flac");
    const std::string audio = test::AudioMd5(file);
    TTags tags;
    ASSERT_EQ(tags.LoadFromFile(file), 0);
    EXPECT_FALSE(tags.Native<TFlacTag>().Loaded);
    tags.SetText(u"TITLE", u"Now Tagged");
    ASSERT_EQ(tags.SaveToFile(file), 0);
    EXPECT_EQ(test::VorbisValue(test::PeerTags(file), "TITLE"), "Now Tagged");
    EXPECT_EQ(test::AudioMd5(file), audio);
    EXPECT_EQ(test::RunCommand({"flac", "-t", "-s", file}).Exit, 0);
}

// A copy of a native FLAC fixture with its blocks replaced.
std::string WriteFlac(const TTempDir& dir, const std::string& name, const std::vector<test::TRawFlacBlock>& blocks,
                      const std::vector<uint8_t>& audio) {
    // Builds a native FLAC stream: the "fLaC" marker, then each block with its one-byte header and
    // a 3-byte length, then the given audio bytes.
    std::vector<uint8_t> bytes = test::Bytes("fLaC");
    for (size_t i = 0; i < blocks.size(); ++i) {
        const auto& block = blocks[i];
        // The high bit marks the final metadata block; only the last entry gets it.
        bytes.push_back(static_cast<uint8_t>(block.Type | (i + 1 == blocks.size() ? 0x80 : 0)));
        PutU32BE(bytes, static_cast<uint32_t>(block.Body.size()));
        // PutU32BE appended 4 bytes; dropping the most significant one leaves FLAC's 24-bit
        // big-endian length, e.g. 34 → 00 00 00 22 → 00 00 22.
        bytes.erase(bytes.end() - 4);
        bytes.insert(bytes.end(), block.Body.begin(), block.Body.end());
    }
    bytes.insert(bytes.end(), audio.begin(), audio.end());
    test::WriteFileBytes(dir.File(name), bytes);
    return dir.File(name);
}

TEST(FlacFile, UnknownTotalAndReservedBlockTypesAreWrittenWithoutLosingTheAudioOffset) {
    VELMORA_REQUIRE_TOOLS("ffmpeg", "mutagen");
    TTempDir dir;
    const auto fixture = test::ReadFileBytes(test::FixturePath("flac-pictures.flac"));
    const test::TRawFlac raw = test::ReadRawFlac(fixture);
    const std::vector<uint8_t> audio(fixture.begin() + static_cast<std::ptrdiff_t>(raw.AudioOffset), fixture.end());
    std::vector<test::TRawFlacBlock> blocks = raw.Blocks;
    // In STREAMINFO, the 36-bit total-samples field spans the low nibble of byte 13 and bytes
    // 14–17; clearing them marks the total as unknown while keeping the high nibble of byte 13.
    for (int i = 13; i < 18; ++i) blocks[0].Body[static_cast<size_t>(i)] &= i == 13 ? 0xF0 : 0x00;  // total samples 0
    // Block types 7 and 126 are in FLAC's reserved range; the 126 block has an empty body.
    blocks.insert(blocks.begin() + 1, {7, false, test::Bytes("reserved type")});
    blocks.insert(blocks.begin() + 2, {126, false, {}});
    const std::string file = WriteFlac(dir, "odd.flac", blocks, audio);
    const std::string md5 = test::AudioMd5(file);

    // The short title fits in place; 20000 characters force a rewrite, so both save paths run on
    // the same file.
    for (const std::u16string& title : {std::u16string(u"short"), std::u16string(20000, u'y')}) {  // in place, then rewritten
        ASSERT_EQ(SaveTitle(file, title), 0);
        const auto bytes = test::ReadFileBytes(file);
        const test::TRawFlac now = test::ReadRawFlac(bytes);
        ASSERT_GT(now.AudioOffset, 0u);
        // If the rewrite appended old data after the new metadata, the bytes behind the audio
        // offset would be more than the audio alone.
        EXPECT_EQ(bytes.size() - now.AudioOffset, audio.size());  // the audio once, never the old file appended
        EXPECT_TRUE(std::equal(audio.begin(), audio.end(), bytes.begin() + static_cast<std::ptrdiff_t>(now.AudioOffset)));
        EXPECT_TRUE(SameBlocks(BlocksOfType(now, 7), {{7, false, test::Bytes("reserved type")}}));
        EXPECT_EQ(BlocksOfType(now, 126).size(), 1u);
        EXPECT_EQ(test::AudioMd5(file), md5);
        EXPECT_EQ(test::VorbisValue(test::PeerTags(file), "TITLE"), Utf16ToUtf8(title));
    }
}

// A 16 MiB picture cannot fit into FLAC's 24-bit block length, so the save is refused with
// kContainerTooLarge and the file stays unchanged; padding above kFlacMaxBlockLength is instead
// split into two blocks whose sizes add up to the request.
TEST(FlacFile, APictureOf16MiBIsRefusedAndLargePaddingIsSplit) {
    TTempDir dir;
    const std::string file = dir.CopyFixture("flac-pictures.flac");
    const auto before = test::ReadFileBytes(file);
    TTags tags;
    ASSERT_EQ(tags.LoadFromFile(file), 0);
    TMemoryStream huge(std::vector<uint8_t>(16 * 1024 * 1024, 0x55));
    tags.AddCoverArt(u"Huge", huge, u"image/png");
    EXPECT_EQ(tags.SaveToFile(file, ttFlac), result::kContainerTooLarge);
    EXPECT_EQ(test::ReadFileBytes(file), before);

    TTags padded;
    ASSERT_EQ(padded.LoadFromFile(file), 0);
    padded.SetText(u"TITLE", std::u16string(5000, u'z'));
    padded.PaddingToWrite = kFlacMaxBlockLength + 10;
    ASSERT_EQ(padded.SaveToFile(file, ttFlac), 0);
    const auto paddingBlocks = BlocksOfType(test::ReadRawFlac(test::ReadFileBytes(file)), 1);
    ASSERT_EQ(paddingBlocks.size(), 2u);
    EXPECT_EQ(paddingBlocks[0].Body.size() + paddingBlocks[1].Body.size(), kFlacMaxBlockLength + 10u);
}

TEST(FlacFile, ASaveWithNothingChangedWritesNothing) {
    TTempDir dir;
    for (const char* fixture : {"flac-pictures.flac", "flac-ogg.oga", "flac-streaminfo.flac", "tagged.flac"}) {
        SCOPED_TRACE(fixture);
        const std::string file = dir.CopyFixture(fixture);
        // A distinctive modification time set first makes any write show up as a changed time.
        SetModificationTime(file, 1'000'000'000'000'000'000);
        const auto before = test::ReadFileBytes(file);
        TTags tags;
        ASSERT_EQ(tags.LoadFromFile(file), 0);
        // Setting TITLE to its current value must count as no change, for every fixture, the Ogg
        // FLAC one included.
        tags.SetText(u"TITLE", tags.GetText(u"TITLE"));
        EXPECT_EQ(tags.SaveToFile(file, ttFlac), 0);
        EXPECT_EQ(test::ReadFileBytes(file), before);
        EXPECT_EQ(ModificationTime(file), 1'000'000'000'000'000'000);
    }
}

TEST(FlacFile, PicturesThatWereNotLoadedSurviveASave) {
    VELMORA_REQUIRE_TOOLS("mutagen");
    TTempDir dir;
    const std::string file = dir.CopyFixture("flac-pictures.flac");
    TTags tags;
    // With cover-art parsing off, no pictures are loaded; the save must still carry the picture
    // blocks over, so mutagen reports the same pictures as in the fixture.
    tags.ParseCoverArts = false;
    ASSERT_EQ(tags.LoadFromFile(file), 0);
    EXPECT_EQ(tags.CoverArtCount(), 0);
    tags.SetText(u"TITLE", u"Pictures untouched");
    ASSERT_EQ(tags.SaveToFile(file), 0);
    EXPECT_EQ(test::PeerTags(file).GetAll("picture"), test::PeerTags(test::FixturePath("flac-pictures.flac")).GetAll("picture"));
}

TEST(FlacFile, OggFlacIsWrittenInPlaceOrRewrittenWithSoundPages) {
    VELMORA_REQUIRE_TOOLS("flac", "mutagen", "ffmpeg");
    TTempDir dir;
    const std::string file = dir.CopyFixture("flac-ogg.oga");
    const std::string audio = test::AudioMd5(file);
    const size_t size = test::ReadFileBytes(file).size();
    // The first save must fit in place, keeping the size; the second one, with a cover and 6000
    // characters of comment, needs new pages, which OggPagesSound then checks.
    ASSERT_EQ(SaveTitle(file, u"In place"), 0);
    EXPECT_EQ(test::ReadFileBytes(file).size(), size);
    EXPECT_TRUE(test::OggPagesSound(file));

    TTags tags;
    ASSERT_EQ(tags.LoadFromFile(file), 0);
    tags.AddCoverArt(u"More", test::FixturePath("cover.jpg"));
    tags.SetText(u"COMMENT", std::u16string(6000, u'c'));
    ASSERT_EQ(tags.SaveToFile(file), 0);
    EXPECT_TRUE(test::OggPagesSound(file));
    EXPECT_EQ(test::VorbisValue(test::PeerTags(file), "TITLE"), "In place");
    EXPECT_EQ(test::AudioMd5(file), audio);
    EXPECT_EQ(test::RunCommand({"flac", "-t", "-s", file}).Exit, 0);
    TTags reread;
    ASSERT_EQ(reread.LoadFromFile(file), 0);
    // Two pictures after adding one to the fixture's.
    EXPECT_EQ(reread.CoverArtCount(), 2);
}

TEST(FlacFile, FailedSavesLeaveTheFileAsItWas) {
    TTempDir dir;
    // Read-only, and no callback allows writing it.
    const std::string locked = dir.CopyFixture("flac-pictures.flac", "locked.flac");
    const auto before = test::ReadFileBytes(locked);
    ::chmod(locked.c_str(), 0444);
    // chmod may not make the file read-only for this process, so the refusal is checked only when
    // IsReadOnly agrees.
    if (IsReadOnly(locked)) {
        TTags tags;
        ASSERT_EQ(tags.LoadFromFile(locked), 0);
        tags.SetText(u"TITLE", u"never");
        EXPECT_EQ(tags.SaveToFile(locked, ttFlac), result::kReadOnly);
        EXPECT_EQ(test::ReadFileBytes(locked), before);
    }
    // Metadata cut short inside the second picture, which stands before the padding: what is intact loads, nothing is written.
    const test::TRawFlac raw = test::ReadRawFlac(before);
    const std::string cut = dir.File("cut.flac");
    // The cut falls 60 bytes before the last block's 4-byte header (the padding), inside the block
    // before it; e.g. offset 10000 and 1000 bytes of padding give 8940 bytes.
    test::WriteFileBytes(cut, std::vector<uint8_t>(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(raw.AudioOffset - raw.Blocks.back().Body.size() - 4 - 60)));
    const auto cutBytes = test::ReadFileBytes(cut);
    TTags tags;
    // Loading a truncated file still succeeds with the intact blocks, but the save must fail and
    // leave every byte as it was.
    ASSERT_EQ(tags.LoadFromFile(cut), 0);
    EXPECT_EQ(tags.GetText(u"TITLE"), u"Pictures Title");
    tags.SetText(u"TITLE", u"never");
    EXPECT_NE(tags.SaveToFile(cut), 0);
    EXPECT_EQ(test::ReadFileBytes(cut), cutBytes);
}

}  // namespace
}  // namespace velmora
