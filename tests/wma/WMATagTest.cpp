// The WMA attribute list and its mapping, in memory: value encodings, the
// picture layout, and how items and attributes turn into each other.
#include <gtest/gtest.h>

#include "tags/core/Tags.h"
#include "tags/wma/WMAMapping.h"
#include "tags/wma/WMATag.h"

namespace velmora {
namespace {

TWMATagFrame* Frame(TWMATag& tag, const char16_t* name, TWMTAttrDataType type, uint64_t value) {
    TWMATagFrame* frame = tag.AddFrame(name);
    frame->SetInteger(value, type);
    return frame;
}

TEST(WMATag, FrameValues) {
    TWMATag tag;
    TWMATagFrame* text = tag.AddFrame(u"Title");
    text->Stream = {'A', 0, 0, 0, 'B', 0, 0, 0};  // an embedded NUL unit
    text->Format = WMT_TYPE_STRING;
    EXPECT_EQ(text->GetText(), u"AB");

    TWMATagFrame* guid = tag.AddFrame(u"WM/MediaClassPrimaryID");
    const uint8_t bytes[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                               0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};
    guid->SetAsGUID(bytes);
    EXPECT_EQ(guid->GetText(), u"{03020100-0504-0706-0809-0A0B0C0D0E0F}");

    TWMATagFrame* word = Frame(tag, u"WM/BeatsPerMinute", WMT_TYPE_WORD, 0x1FFFF);
    EXPECT_EQ(word->GetText(), u"65535");
    EXPECT_FALSE(word->SetInteger(5, WMT_TYPE_STRING));
    EXPECT_TRUE(word->Stream.empty());
    EXPECT_EQ(word->Format, WMT_TYPE_WORD);

    const TStringList pairs = {u"producer=Ann", u"mix=Bob", u" = dropped"};
    tag.SetList(u"WM/TIPL", pairs);
    TStringList read;
    EXPECT_TRUE(tag.GetList(u"WM/TIPL", read));
    EXPECT_EQ(read, (TStringList{u"producer=Ann", u"mix=Bob"}));
    // Name lookups fold the case beyond a to z.
    EXPECT_EQ(tag.GetText(u"title"), u"AB");
    tag.SetText(u"Ünïcode", u"x");
    EXPECT_EQ(tag.GetText(u"üNÏCODE"), u"x");
}

TEST(WMATag, PictureFrames) {
    TWMATag tag;
    TMemoryStream png(std::vector<uint8_t>{0x89, 'P', 'N', 'G', 1, 2, 3});
    const int index = tag.AddCoverArtFrame(png, u"image/png", 3, u"Front");
    ASSERT_EQ(index, 0);
    TMemoryStream out;
    std::u16string mime, description;
    uint8_t type = 0;
    ASSERT_TRUE(tag.GetCoverArtFromFrame(index, out, mime, type, description));
    EXPECT_EQ(out.Bytes(), png.Bytes());
    EXPECT_EQ(mime, u"image/png");
    EXPECT_EQ(description, u"Front");
    EXPECT_EQ(type, 3);
    EXPECT_TRUE(tag.ValidatePictureFrame(index));
    uint32_t size = 0;
    EXPECT_TRUE(tag.GetCoverArtInfo(index, mime, type, description, size));
    EXPECT_EQ(size, 7u);
    // The value in the file: type, length, the texts and the data.
    const std::vector<uint8_t> stored = FileValue(u"WM/Picture", WMT_TYPE_BINARY, tag.Frames[0]->Stream,
                                                  TAsfPlace::ExtendedContent);
    EXPECT_EQ(stored[0], 3);
    EXPECT_EQ(stored.size(), 5u + 20 + 12 + 7);
    EXPECT_EQ(FrameValue(u"WM/Picture", 1, stored), tag.Frames[0]->Stream);
    // A value that is no picture stays as it is both ways.
    const std::vector<uint8_t> odd = {1, 2, 3};
    EXPECT_EQ(FileValue(u"WM/Picture", WMT_TYPE_BINARY, odd, TAsfPlace::ExtendedContent), odd);
    EXPECT_FALSE(tag.GetCoverArtInfo(5, mime, type, description, size));
}

TEST(WMAMapping, LoadRules) {
    TTags tags;
    TWMATag& wma = tags.Native<TWMATag>();
    Frame(wma, u"Duration", WMT_TYPE_QWORD, 3240000)->HeaderProperty = true;
    Frame(wma, u"WM/Track", WMT_TYPE_DWORD, 4);
    wma.SetText(u"WM/PartOfSet", u"1/2");
    wma.SetText(u"WM/Year", u"1999");
    wma.SetText(u"MyField", u"Mine");
    TWMATagFrame* binary = wma.AddFrame(u"WM/MCDI");
    binary->Format = WMT_TYPE_BINARY;
    binary->Stream = {1, 2, 3};
    wma.Loaded = true;
    tags.LoadTags();
    EXPECT_EQ(tags.GetText(u"TRACKNUMBER"), u"5");
    EXPECT_EQ(tags.GetText(u"DISCNUMBER"), u"1");
    EXPECT_EQ(tags.GetText(u"TOTALDISCS"), u"2");
    EXPECT_EQ(tags.GetText(u"RECORDINGDATE"), u"1999");
    EXPECT_EQ(tags.GetText(u"MyField"), u"Mine");
    EXPECT_EQ(tags.Exists(u"Duration"), -1);
    EXPECT_EQ(tags.Exists(u"WM/MCDI"), -1);  // binary values have no text to show
    EXPECT_EQ(tags.Count(), 5);

    // Saved back, every attribute keeps its type and bytes; the track number
    // is written as "WM/TrackNumber" too, and the totals add no attributes.
    PrepareWMATag(tags);
    EXPECT_EQ(wma.Frames[1]->Format, WMT_TYPE_DWORD);
    EXPECT_EQ(wma.Frames[1]->GetInteger(), 4u);
    EXPECT_EQ(wma.GetText(u"WM/PartOfSet"), u"1/2");
    EXPECT_EQ(wma.Frames[5]->Stream, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(wma.GetText(u"WM/TrackNumber"), u"5");
    EXPECT_EQ(wma.Count(), 7);
}

TEST(WMAMapping, SaveRules) {
    TTags tags;
    TWMATag& wma = tags.Native<TWMATag>();
    Frame(wma, u"WM/TrackNumber", WMT_TYPE_DWORD, 2);
    tags.Add(u"TRACKNUMBER")->Value = u"5";
    tags.Add(u"YEAR")->Value = u"2001";
    tags.Add(u"Something Else")->Value = u"kept name";
    tags.Add(u"GENRE")->Value = u"Rock";
    tags.Add(u"GENRE")->Value = u"Pop";
    tags.Add(u"TIPL")->Value = u"producer=Ann\r\n";
    TMemoryStream png(std::vector<uint8_t>{0x89, 0x50, 0x4E, 0x47});
    tags.AddCoverArt(u"Cover art 1", png, u"");
    PrepareWMATag(tags);
    EXPECT_EQ(wma.FrameExists(u"WM/Track"), -1);
    EXPECT_EQ(wma.GetText(u"WM/TrackNumber"), u"5");
    EXPECT_EQ(wma.Frames[0]->Format, WMT_TYPE_DWORD);  // a number stays a number
    EXPECT_EQ(wma.GetText(u"WM/Year"), u"2001");
    EXPECT_EQ(wma.GetText(u"Something Else"), u"kept name");
    int genres = 0;
    for (const auto& frame : wma.Frames)
        if (frame->Name == u"WM/Genre") ++genres;
    EXPECT_EQ(genres, 2);
    TStringList list;
    EXPECT_TRUE(wma.GetList(u"WM/TIPL", list));
    EXPECT_EQ(list, TStringList{u"producer=Ann"});
    ASSERT_EQ(wma.CoverArtCount(), 1);
    TMemoryStream picture;
    std::u16string mime, description;
    uint8_t type = 0;
    ASSERT_TRUE(wma.GetCoverArtFromFrame(wma.GetFrameIndexOfCoverArtIndex(0), picture, mime, type, description));
    EXPECT_EQ(mime, u"image/png");

    // With a total, the track number carries it; deleting the item deletes the attribute.
    tags.Add(u"TOTALTRACKS")->Value = u"12";
    PrepareWMATag(tags);
    EXPECT_EQ(wma.GetText(u"WM/TrackNumber"), u"5/12");
    tags.Delete(u"Something Else");
    EXPECT_EQ(wma.FrameExists(u"Something Else"), -1);
}

}  // namespace
}  // namespace velmora
