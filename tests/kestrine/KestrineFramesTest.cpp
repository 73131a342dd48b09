// ID3v2 frames as raw data, chapters and tables of contents.
#include <cstring>

#include "tests/kestrine/KestrineTestSupport.h"

namespace kestrine::test {
namespace {

// Copies DataSize bytes from Data so that embedded zero bytes, such as a text encoding byte,
// remain part of the string.
std::string DataText(const VelmoraTagData& record) {
    return std::string(static_cast<const char*>(record.Data), record.DataSize);
}

TEST(KestrineFrames, ChaptersOfAFileAndTheFramesInside) {
    TInstance in;
    ASSERT_EQ(in.Load(FixturePath("id3v23-mutagen.mp3")), VELMORA_OK);
    // Chapters are looked up by element ID; the answer is the index of their CHAP frame among the
    // tag's frames.
    const int32_t outro = Velmora_FindChapterElementID(in, u"ch1");
    ASSERT_GE(outro, 0);
    // The search starts at the given index and includes it, so searching from one past the first
    // CHAP finds ch1 as the second chapter.
    EXPECT_EQ(Velmora_FindFrame(in, u"CHAP", Velmora_FindFrame(in, u"CHAP", 0) + 1), outro);
    EXPECT_EQ(Velmora_FindChapterElementID(in, u"nope"), -1);
    VelmoraChapter chapter{};
    ASSERT_EQ(Velmora_GetChapter(in, outro, &chapter), 1);
    EXPECT_EQ(U8(chapter.ElementID), "ch1");
    // Start and end times are read from the CHAP frame, here 150 and 300 as mutagen wrote them.
    EXPECT_EQ(chapter.StartTime, 150u);
    EXPECT_EQ(chapter.EndTime, 300u);
    EXPECT_EQ(U8(chapter.Title), "Outro");
    // Asking for a chapter at a frame that is not CHAP answers 0.
    EXPECT_EQ(Velmora_GetChapter(in, Velmora_FindFrame(in, u"TIT2", 0), &chapter), 0) << "not a chapter";

    const int32_t table = Velmora_FindFrame(in, u"CTOC", 0);
    int32_t topLevel = 0, ordered = 0;
    // The table of contents of the fixture is top-level and ordered, so both flags read 1.
    ASSERT_EQ(Velmora_GetChapterFrameBits(in, table, &topLevel, &ordered), 1);
    EXPECT_EQ(topLevel, 1);
    EXPECT_EQ(ordered, 1);
    EXPECT_EQ(Velmora_GetChapterFrameBits(in, outro, &topLevel, &ordered), 0) << "a chapter has no such flags";

    // Inside chapter ch0, its title frame.
    ASSERT_EQ(Velmora_SetFramesContext(in, u"ch0"), 1);
    // With ch0 as context, indexes count the frames inside that chapter, so its title is at index
    // 0.
    const int32_t title = Velmora_FindFrame(in, u"TIT2", 0);
    ASSERT_EQ(title, 0);
    VelmoraTagData data{};
    ASSERT_EQ(Velmora_GetTagData(in, title, VELMORA_TT_ID3V2, &data), 1);
    EXPECT_EQ(U8(data.Name), "TIT2");
    // The first data byte is the text encoding byte, which is zero here.
    EXPECT_EQ(DataText(data).substr(0, 1), std::string(1, '\0'));  // Latin-1 text as mutagen wrote it
    EXPECT_EQ(DataText(data).substr(1, 5), "Intro");
    // The same index in the APEv2 form answers 0 for this file.
    EXPECT_EQ(Velmora_GetTagData(in, title, VELMORA_TT_APEV2, &data), 0);
    // An unknown chapter leaves the tag's own frames in use.
    EXPECT_EQ(Velmora_SetFramesContext(in, u"nope"), 0);
    // The failed switch left the top-level frames in use, so the CTOC frame is still found.
    EXPECT_GE(Velmora_FindFrame(in, u"CTOC", 0), 0);
    ASSERT_EQ(Velmora_SetFramesContext(in, u"toc"), 1);
    // Inside the "toc" table of contents there is no CTOC frame.
    EXPECT_EQ(Velmora_FindFrame(in, u"CTOC", 0), -1);
    ASSERT_EQ(Velmora_SetFramesContext(in, nullptr), 1);
    // A null context returns to the top-level frames, where the table is back at its earlier
    // index.
    EXPECT_EQ(Velmora_FindFrame(in, u"CTOC", 0), table);
}

TEST(KestrineFrames, ChapterEditsReachTheFileAsPeersReadThem) {
    VELMORA_REQUIRE_TOOLS("ffmpeg", "mutagen");
    TTempDir dir;
    const std::string file = dir.CopyFixture("id3v23-mutagen.mp3");
    const std::string audio = AudioMd5(file);
    TInstance in;
    ASSERT_EQ(in.Load(file), VELMORA_OK);

    VelmoraChapter coda{u"ch2", 300, 400, 0xFFFFFFFF, 0xFFFFFFFF, u"Coda"};
    // The new chapter goes under the existing "toc" table and the call answers with the index of
    // its CHAP frame.
    const int32_t added = Velmora_AddChapter(in, u"toc", &coda);
    ASSERT_GE(added, 0);
    EXPECT_EQ(Velmora_FindChapterElementID(in, u"ch2"), added);
    // A second chapter with the same element ID is refused with -1, even with no table named.
    EXPECT_EQ(Velmora_AddChapter(in, nullptr, &coda), -1) << "the element ID is in use";
    VelmoraChapter bonus{u"bonus", 400, 500, 0xFFFFFFFF, 0xFFFFFFFF, nullptr};
    // Naming a table that does not exist creates one, here "extras".
    ASSERT_GE(Velmora_AddChapter(in, u"extras", &bonus), 0);  // a new table of contents

    ASSERT_EQ(Velmora_SetChapterElementID(in, Velmora_FindChapterElementID(in, u"ch1"), u"outro"), 1);
    // A rename onto an element ID already in use is refused, as is adding under one.
    EXPECT_EQ(Velmora_SetChapterElementID(in, Velmora_FindChapterElementID(in, u"outro"), u"ch0"), 0)
        << "the ID is taken";
    ASSERT_EQ(Velmora_DeleteChapter(in, u"ch0"), 1);
    // The second delete finds nothing by that element ID and answers 0.
    EXPECT_EQ(Velmora_DeleteChapter(in, u"ch0"), 0);
    // The second CTOC frame is the "extras" table made above, found by searching past the first
    // one.
    const int32_t extras = Velmora_FindFrame(in, u"CTOC", Velmora_FindFrame(in, u"CTOC", 0) + 1);
    // Clears the top-level flag of the "extras" table and sets its ordered flag.
    ASSERT_EQ(Velmora_SetChapterFrameBits(in, extras, 0, 1), 1);
    ASSERT_EQ(in.Save(file), VELMORA_OK);

    TPeerTags peer = PeerTags(file);
    ASSERT_TRUE(peer.Ok) << peer.Error;
    // Deleting ch0 also took it out of the table's list of children; the renamed chapter keeps its
    // place before the new one.
    EXPECT_EQ(peer.Get("id3v2.CTOC:toc"), "outro,ch2");
    EXPECT_EQ(peer.Get("id3v2.CTOC:toc/TIT2"), "Contents");
    EXPECT_EQ(peer.Get("id3v2.CTOC:extras"), "bonus");
    EXPECT_FALSE(peer.Has("id3v2.CHAP:ch0"));
    EXPECT_EQ(peer.Get("id3v2.CHAP:outro"), "150-300");
    EXPECT_EQ(peer.Get("id3v2.CHAP:outro/TIT2"), "Outro");
    EXPECT_EQ(peer.Get("id3v2.CHAP:ch2"), "300-400");
    EXPECT_EQ(peer.Get("id3v2.CHAP:ch2/TIT2"), "Coda");
    EXPECT_EQ(peer.Get("id3v2.CHAP:bonus"), "400-500");
    EXPECT_EQ(AudioMd5(file), audio);

    TInstance back;
    ASSERT_EQ(back.Load(file), VELMORA_OK);
    // The variables start with the opposite values, so the test shows that the call writes both of
    // them.
    int32_t topLevel = 1, ordered = 0;
    ASSERT_EQ(Velmora_GetChapterFrameBits(back, Velmora_FindFrame(back, u"CTOC", 1 + Velmora_FindFrame(back, u"CTOC", 0)),
                                          &topLevel, &ordered),
              1);
    EXPECT_EQ(topLevel, 0);
    EXPECT_EQ(ordered, 1);
}

TEST(KestrineFrames, RawFrameDataIsAddedChangedAndDeleted) {
    VELMORA_REQUIRE_TOOLS("mutagen");
    TTempDir dir;
    const std::string file = dir.CopyFixture("id3v23-mutagen.mp3");
    TInstance in;
    ASSERT_EQ(in.Load(file), VELMORA_OK);
    const char owner[] = "velmora\0AB";
    // The owner identifier ends in its zero byte and the two bytes after it are the frame data;
    // sizeof minus one drops the literal's own trailing zero.
    VelmoraTagData privateFrame{u"PRIV", owner, sizeof owner - 1, 0};
    // Index -1 adds a new frame instead of changing one.
    ASSERT_EQ(Velmora_SetTagData(in, -1, VELMORA_TT_ID3V2, &privateFrame), 1);
    const int32_t index = Velmora_FindFrame(in, u"PRIV", 0);
    ASSERT_GE(index, 0);
    const char changed[] = "velmora\0ABCD";
    // A null name keeps the frame ID and only replaces the data, which now has four bytes behind
    // the owner.
    privateFrame = VelmoraTagData{nullptr, changed, sizeof changed - 1, 0};
    ASSERT_EQ(Velmora_SetTagData(in, index, VELMORA_TT_ID3V2, &privateFrame), 1);
    // A frame ID must be one.
    VelmoraTagData bad{u"priv", owner, sizeof owner - 1, 0};
    EXPECT_EQ(Velmora_SetTagData(in, -1, VELMORA_TT_ID3V2, &bad), 0);
    // Data set for a chapter frame is read into its fields.
    VelmoraTagData chapterData{};
    ASSERT_EQ(Velmora_GetTagData(in, Velmora_FindChapterElementID(in, u"ch0"), VELMORA_TT_ID3V2, &chapterData), 1);
    std::string chapterBytes = DataText(chapterData);
    chapterBytes[0] = 'x';  // element ID "xh0"
    // Data now points at the edited copy, since the record's own pointer belongs to the library.
    chapterData.Data = chapterBytes.data();
    ASSERT_EQ(Velmora_SetTagData(in, Velmora_FindChapterElementID(in, u"ch0"), VELMORA_TT_ID3V2, &chapterData), 1);
    // The CHAP data is read back into the chapter's fields, so the new element ID can be found.
    EXPECT_GE(Velmora_FindChapterElementID(in, u"xh0"), 0);
    ASSERT_EQ(in.Save(file), VELMORA_OK);
    TPeerTags peer = PeerTags(file);
    EXPECT_EQ(peer.Get("id3v2.PRIV:velmora:ABCD"), "binary:4");
    // The subframes of the renamed chapter come through the rewrite.
    EXPECT_EQ(peer.Get("id3v2.CHAP:xh0/TIT2"), "Intro");

    ASSERT_EQ(in.Load(file), VELMORA_OK);
    VelmoraTagData none{nullptr, nullptr, 0, 0};
    // Setting a frame to no data deletes it.
    ASSERT_EQ(Velmora_SetTagData(in, Velmora_FindFrame(in, u"PRIV", 0), VELMORA_TT_ID3V2, &none), 1);
    ASSERT_EQ(in.Save(file), VELMORA_OK);
    EXPECT_FALSE(PeerTags(file).HasPrefix("id3v2.PRIV"));
}

TEST(KestrineFrames, APEv2ItemsAsRawData) {
    VELMORA_REQUIRE_TOOLS("mutagen", "ffmpeg");
    TTempDir dir;
    const std::string file = dir.CopyFixture("apev2-id3v1.mp3");
    const std::string audio = AudioMd5(file);
    TInstance in;
    ASSERT_EQ(in.Load(file), VELMORA_OK);
    int32_t cover = -1;
    VelmoraTagData data{};
    // The loop runs until the call answers 0 past the last item, keeping the index of the matching
    // name.
    for (int32_t i = 0; Velmora_GetTagData(in, i, VELMORA_TT_APEV2, &data); ++i)
        if (U8(data.Name) == "Cover Art (Front)") cover = i;
    ASSERT_GE(cover, 0);
    // Read again because the last call of the loop, the failing one, came after the match was
    // read.
    ASSERT_EQ(Velmora_GetTagData(in, cover, VELMORA_TT_APEV2, &data), 1);
    EXPECT_EQ(data.DataType, 1) << "binary";
    EXPECT_EQ(data.DataSize, 106u);
    // The picture data begins with its file name and a zero byte before the image bytes.
    EXPECT_EQ(DataText(data).substr(0, 10), std::string("front.png\0", 10));

    const char blob[] = {'\x01', '\x00', '\x02'};
    VelmoraTagData binary{u"Velmora Blob", blob, sizeof blob, 1};
    // Data type 1 marks the new item as binary; index -1 adds it.
    ASSERT_EQ(Velmora_SetTagData(in, -1, VELMORA_TT_APEV2, &binary), 1);
    VelmoraTagData badKey{u"X", blob, sizeof blob, 1};
    EXPECT_EQ(Velmora_SetTagData(in, -1, VELMORA_TT_APEV2, &badKey), 0) << "a key has two characters at least";
    ASSERT_EQ(in.Save(file), VELMORA_OK);
    TPeerTags peer = PeerTags(file);
    EXPECT_EQ(peer.Get("ape.VELMORA BLOB"), "binary:3") << "a new key follows the upper-case option";
    EXPECT_EQ(peer.Get("ape.Cover Art (Front)"), "binary:106");
    EXPECT_EQ(peer.Get("ape.Title"), "APE Title");
    EXPECT_EQ(AudioMd5(file), audio);
    // This MP3 file has no FLAC form, so asking for one answers 0.
    EXPECT_EQ(Velmora_GetTagData(in, 0, VELMORA_TT_FLAC, &data), 0);
}

}  // namespace
}  // namespace kestrine::test
