// The pieces both FLAC and Ogg share: base64, the picture structure, the
// comment block and its items, and the mapping to the container.
#include <gtest/gtest.h>

#include "tags/core/Base64.h"
#include "tags/core/PictureStructure.h"
#include "tags/core/Tags.h"
#include "tags/vorbis/comment/CommentBlock.h"
#include "tags/vorbis/comment/CommentMapping.h"
#include "tags/vorbis/flac/FlacTag.h"
#include "tests/vorbis/VorbisTestSupport.h"

namespace velmora {
namespace {

using test::Bytes;

std::vector<uint8_t> Block(const std::string& vendor, const std::vector<std::string>& items) {
    std::vector<uint8_t> out;
    PutU32LE(out, static_cast<uint32_t>(vendor.size()));
    PutChars(out, vendor);
    PutU32LE(out, static_cast<uint32_t>(items.size()));
    for (const auto& item : items) {
        PutU32LE(out, static_cast<uint32_t>(item.size()));
        PutChars(out, item);
    }
    return out;
}

TEST(Base64, EncodesAndDecodesTheStandardAlphabet) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\xff\xfe\x00", 3), "//4A"}};
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(Base64Encode(Bytes(plain)), encoded);
        EXPECT_EQ(Base64Decode(encoded), Bytes(plain));
    }
    // Line breaks and other characters outside the alphabet are skipped; "=" ends the data.
    EXPECT_EQ(Base64Decode("Zm9v\r\nYg==Zm9v"), Bytes("foob"));
    EXPECT_EQ(Base64Decode("Z"), Bytes(""));
}

TEST(PictureStructure, RoundTripsAndRefusesLengthsPastItsEnd) {
    TFlacTagCoverArtInfo info;
    info.PictureType = 4;
    info.MIMEType = u"image/png";
    info.Description = u"Bäck";
    info.Width = 8;
    info.Height = 9;
    info.ColorDepth = 24;
    info.NoOfColors = 2;
    const std::vector<uint8_t> image = Bytes("\x89PNG....");
    const std::vector<uint8_t> structure = BuildPictureStructure(info, image.data(), image.size());

    TFlacTagCoverArtInfo read;
    ASSERT_TRUE(ReadPictureStructure(structure.data(), structure.size(), read));
    EXPECT_EQ(read.PictureType, 4u);
    EXPECT_EQ(read.MIMEType, u"image/png");
    EXPECT_EQ(read.Description, u"Bäck");
    EXPECT_EQ(read.Height, 9u);
    EXPECT_EQ(std::vector<uint8_t>(read.PictureData, read.PictureData + read.SizeOfPictureData), image);
    // Every cut, and a data length one past the end, is refused rather than read beyond.
    for (size_t size = 0; size < structure.size(); ++size)
        EXPECT_FALSE(ReadPictureStructure(structure.data(), size, read)) << size;
    std::vector<uint8_t> lying = structure;
    lying[lying.size() - image.size() - 1] += 1;
    EXPECT_FALSE(ReadPictureStructure(lying.data(), lying.size(), read));
}

TEST(CommentBlock, ReadsNamesValuesAndStopsAtALengthPastTheEnd) {
    TVorbisCommentList list;
    std::vector<uint8_t> block = Block("vendor ü", {"title=Song", "A=B=C", "no equals sign", "=empty name", "COVERART=x"});
    TByteReader reader(block);
    ASSERT_TRUE(ReadCommentBlock(reader, list, TCommentReader::Ogg));
    EXPECT_EQ(list.VendorString, u"vendor ü");
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Frames[0]->Name, u"TITLE");
    EXPECT_EQ(list.Frames[0]->StoredName, "title");
    EXPECT_EQ(list.Frames[2]->StoredName, "");
    EXPECT_EQ(list.GetText(u"a"), u"B=C");
    EXPECT_EQ(list.Frames[2]->Name, u"");
    EXPECT_EQ(list.Frames[3]->Format, otffCoverArt);

    // A count and a length that promise more than there is.
    std::vector<uint8_t> cut = Block("v", {"ONE=1", "TWO=2"});
    cut[cut.size() - 9] = 0xFF;  // the second item's length
    TVorbisCommentList partial;
    TByteReader cutReader(cut);
    EXPECT_FALSE(ReadCommentBlock(cutReader, partial, TCommentReader::Flac));
    EXPECT_EQ(partial.Count(), 1);
    std::vector<uint8_t> counted = Block("v", {});
    counted[5] = 0xFF;  // a count of 255 items, none present
    TVorbisCommentList none;
    TByteReader countedReader(counted);
    EXPECT_FALSE(ReadCommentBlock(countedReader, none, TCommentReader::Flac));
}

TEST(CommentBlock, WritesStoredNamesAsReadAndNewNamesUpperCased) {
    TVorbisCommentList list;
    std::vector<uint8_t> block = Block("v", {"title=Song", "=as read"});
    TByteReader reader(block);
    ASSERT_TRUE(ReadCommentBlock(reader, list, TCommentReader::Flac));
    list.AddTextFrame(u"Artist", u"Band");
    list.AddTextFrame(u"Bad=Name", u"x");  // could never be read back as that name
    list.AddTextFrame(u"", u"no name");
    list.AddTextFrame(u"EMPTY", u"");
    EXPECT_EQ(BuildCommentBlock(list, u"v", true), Block("v", {"title=Song", "=as read", "ARTIST=Band"}));
    EXPECT_EQ(BuildCommentBlock(list, u"v", false), Block("v", {"title=Song", "=as read", "ARTIST=Band", "EMPTY="}));
    list.UpperCaseFieldNamesToWrite = false;
    EXPECT_EQ(BuildCommentBlock(list, u"v", true), Block("v", {"title=Song", "=as read", "Artist=Band"}));
}

TEST(CommentItems, ListValuesAreNameAndValueLines) {
    TVorbisComment item;
    item.SetList({u"producer=A", u"mix=B"});
    EXPECT_EQ(item.Value, Bytes("producer\r\nA\r\nmix\r\nB\r\n"));
    TStringList list;
    ASSERT_TRUE(item.GetList(list));
    EXPECT_EQ(list, (TStringList{u"producer=A", u"mix=B"}));
}

// A FLAC tag loaded from a comment block, merged into a container.
struct TLoaded {
    TTags Tags;
    TFlacTag& Flac = Tags.Native<TFlacTag>();
    explicit TLoaded(const std::vector<std::string>& items) {
        std::vector<uint8_t> block = Block("v", items);
        TByteReader reader(block);
        ReadCommentBlock(reader, Flac, TCommentReader::Flac);
        LoadCommentItems(Tags, Flac);
        Flac.Merged = MergedStateOf(Tags);
    }
    std::vector<uint8_t> Saved() {
        PrepareCommentItems(Tags, Flac, false, Flac.Merged);
        return BuildCommentBlock(Flac, u"v", true);
    }
};

TEST(CommentMapping, UnchangedItemsKeepTheirBytesAndPlaces) {
    const std::vector<std::string> items = {"title=Song", "TRACKNUMBER=3/12", "artist=A", "Artist=B",
                                            "TIPL=producer\r\nP\r\n", "CUSTOM=tab\there"};
    TLoaded loaded(items);
    EXPECT_EQ(loaded.Tags.GetText(u"TRACKNUMBER"), u"3");
    EXPECT_EQ(loaded.Tags.GetText(u"TOTALTRACKS"), u"12");
    EXPECT_EQ(loaded.Tags.GetText(u"TIPL"), u"producer=P\r\n");
    EXPECT_EQ(loaded.Tags.GetText(u"CUSTOM"), u"tab\there");
    EXPECT_EQ(loaded.Saved(), Block("v", items));

    // One value changed (its name spelt as before), one added to a name: the
    // rest stays where and as it was.
    TLoaded edited(items);
    edited.Tags.SetText(u"ARTIST", u"Z");
    edited.Tags.Add(u"ARTIST")->Value = u"C";
    edited.Tags.Add(u"GENRE")->Value = u"Folk";
    EXPECT_EQ(edited.Saved(), Block("v", {"title=Song", "TRACKNUMBER=3/12", "artist=Z", "Artist=B", "ARTIST=C",
                                          "TIPL=producer\r\nP\r\n", "CUSTOM=tab\there", "GENRE=Folk"}));

    // A changed total stays with its number; an emptied name is not written.
    TLoaded totals(items);
    totals.Tags.SetText(u"TOTALTRACKS", u"13");
    totals.Tags.Tag(u"CUSTOM")->Value.clear();
    EXPECT_EQ(totals.Saved(), Block("v", {"title=Song", "TRACKNUMBER=3/13", "artist=A", "Artist=B",
                                          "TIPL=producer\r\nP\r\n"}));
    // Without a total the number stands alone.
    TLoaded number(items);
    number.Tags.SetText(u"TRACKNUMBER", u"4");
    number.Tags.Delete(u"TOTALTRACKS");
    EXPECT_EQ(number.Saved(), Block("v", {"title=Song", "artist=A", "Artist=B", "TIPL=producer\r\nP\r\n",
                                          "CUSTOM=tab\there", "TRACKNUMBER=4"}));

    // Values the container took from another format are not written into
    // this one unless they change.
    TLoaded merged({"TITLE=Song"});
    merged.Tags.Add(u"ALBUM")->Value = u"From ID3v2";
    merged.Flac.Merged = MergedStateOf(merged.Tags);
    EXPECT_EQ(merged.Saved(), Block("v", {"TITLE=Song"}));
    merged.Tags.SetText(u"ALBUM", u"Set by the user");
    EXPECT_EQ(merged.Saved(), Block("v", {"TITLE=Song", "ALBUM=Set by the user"}));
}

TEST(CommentMapping, DeletingAnItemDeletesTheNativeItemsThatCarryIt) {
    TLoaded loaded({"TRACK=5/9", "ARTIST=A", "ARTIST=a", "ARTIST=B"});
    EXPECT_TRUE(loaded.Tags.Delete(u"TRACKNUMBER"));
    // Deleting A deletes the native A and a (values match ignoring case); the container's a stays.
    EXPECT_TRUE(loaded.Tags.Delete(loaded.Tags.Exists(u"ARTIST")));
    EXPECT_EQ(loaded.Flac.Count(), 1);
    EXPECT_EQ(loaded.Saved(), Block("v", {"ARTIST=a", "ARTIST=B", "TOTALTRACKS=9"}));
}

TEST(LoadNullTerminatedStrings, LinesBecomeItemsAndPictures) {
    TFlacTagCoverArtInfo info;
    info.PictureType = 3;
    info.MIMEType = u"image/png";
    info.Description = u"Front";
    const std::vector<uint8_t> image = test::ReadFileBytes(test::FixturePath("cover.png"));
    const std::string encoded = Base64Encode(BuildPictureStructure(info, image.data(), image.size()));

    TTags tags;
    tags.LoadNullTerminatedStrings(u"OGG TAG", {u"TITLE=A=B", u"no name", u"=empty name",
                                                u"metadata_block_picture=" + Ascii(encoded),
                                                u"METADATA_BLOCK_PICTURE=bm90IGEgcGljdHVyZQ=="});
    EXPECT_TRUE(tags.Loaded);
    ASSERT_EQ(tags.Count(), 3);
    EXPECT_EQ(tags.GetText(u"TITLE"), u"A=B");
    EXPECT_EQ(tags.Tags[1]->Name, u"OGG TAG");
    EXPECT_EQ(tags.Tags[1]->Value, u"no name");
    EXPECT_EQ(tags.Tags[2]->Value, u"=empty name");
    ASSERT_EQ(tags.CoverArtCount(), 1);  // the second is no picture structure
    EXPECT_EQ(tags.CoverArts[0]->Name, u"Cover art 1");
    EXPECT_EQ(tags.CoverArts[0]->Description, u"Front");
    EXPECT_EQ(tags.CoverArts[0]->PictureFormat, tpfPNG);
    EXPECT_EQ(tags.CoverArts[0]->Stream.Bytes(), image);
}

}  // namespace
}  // namespace velmora
