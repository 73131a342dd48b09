// The APEv2 load and save mappings through the container: translated names,
// several values of one name, pictures, and what a save leaves alone.
#include <gtest/gtest.h>

#include "tags/ape/APEv2Tag.h"
#include "tags/core/Tags.h"
#include "tests/ape/APEv2TestData.h"

namespace velmora {
namespace {

using namespace apetest;

// Each image starts with its format's signature, so the loader can tell PNG from JPEG.
const TBytes kPng = Join({B("\x89PNG\r\n\x1a\n"), Audio(24)});
const TBytes kJpeg = Join({B("\xFF\xD8\xFF\xE0"), Audio(30)});

// An APEv2 picture item holds the description, a zero byte, and then the image.
TBytes Cover(const std::string& key, const std::string& description, const TBytes& image) {
    return Item(key, Join({B(description), TBytes{0}, image}), kBinary);
}

// A file of audio and one tag, loaded into a container, saved back as APEv2.
struct TFile {
    // The stream holds 300 bytes of audio, then the tag, then an optional tail such as an ID3v1
    // trailer.
    explicit TFile(const std::vector<TBytes>& items, const TBytes& tail = {})
        : Stream(Join({Audio(300), Tag(items), tail})) {}

    TMemoryStream Stream;
    TTags Tags;

    void Load() { ASSERT_EQ(Tags.LoadFromStream(Stream), 0); }
    int Save() { return Tags.SaveToStream(Stream, true, ttAPEv2); }
    // The tag as a fresh object reads it now.
    std::vector<std::pair<std::string, TBytes>> Items() {
        TAPEv2Tag ape;
        EXPECT_EQ(ape.LoadFromStream(Stream), 0);
        std::vector<std::pair<std::string, TBytes>> items;
        for (const auto& frame : ape.Frames) items.emplace_back(Utf16ToUtf8(frame->Name), frame->Value());
        return items;
    }
    // Gathers every container item of the name in order, so several values of one name show up as
    // separate entries.
    std::vector<std::u16string> Values(const std::u16string& name) {
        std::vector<std::u16string> values;
        for (const auto& item : Tags.Tags)
            if (SameText(item->Name, name)) values.push_back(item->Value);
        return values;
    }
};

using TItems = std::vector<std::pair<std::string, TBytes>>;

// The item "3/12" splits into two container fields and leaves no "Track" field behind. On save
// they join again as "3/13", in the item's old position and under its old key.
TEST(APEv2Mapping, TrackNumbersWithTotalsSplitAndJoinInTheirOwnItem) {
    TFile file({Item("Title", "Song"), Item("Track", "3/12"), Item("Genre", "Pop")});
    file.Load();
    EXPECT_EQ(file.Tags.GetText(u"TRACKNUMBER"), u"3");
    EXPECT_EQ(file.Tags.GetText(u"TOTALTRACKS"), u"12");
    EXPECT_EQ(file.Tags.Exists(u"Track"), -1);

    file.Tags.SetText(u"TOTALTRACKS", u"13");
    ASSERT_EQ(file.Save(), 0);
    // In its place, under its own key.
    EXPECT_EQ(file.Items(), (TItems{{"Title", B("Song")}, {"Track", B("3/13")}, {"Genre", B("Pop")}}));
}

// Each case starts from audio alone. An empty expected list means the save must fail, because
// there is no item to write.
TEST(APEv2Mapping, ContainerItemsBecomeTheirAPEv2Items) {
    struct TCase {
        const char* what;
        std::vector<std::pair<std::u16string, std::u16string>> items;
        TItems expected;
    } cases[] = {
        {"a plain TRACK item stays one", {{u"Track", u"3"}}, {{"TRACK", B("3")}}},
        {"a total without a number", {{u"TRACKNUMBER", u""}, {u"TOTALTRACKS", u"12"}}, {{"TRACK", B("0/12")}}},
        {"a number alone", {{u"TRACKNUMBER", u"7"}}, {{"TRACK", B("7")}}},
        {"disc with total", {{u"DISCNUMBER", u"1"}, {u"TOTALDISCS", u"2"}}, {{"DISCNUMBER", B("1/2")}}},
        {"a total alone writes nothing", {{u"TOTALDISCS", u"2"}}, {}},
        {"list of entries", {{u"TIPL", u"producer=A\r\nmix=B"}}, {{"TIPL", B("producer\r\nA\r\nmix\r\nB\r\n")}}},
        {"list of pairs of lines", {{u"TMCL", u"guitar\nX"}}, {{"TMCL", B("guitar\r\nX\r\n")}}},
    };
    for (const TCase& c : cases) {
        TMemoryStream stream(Audio(100));
        TTags tags;
        // An empty TRACKNUMBER with a total of 12 is written as "0/12".
        for (const auto& [name, value] : c.items) tags.Add(name)->Value = value;
        if (c.expected.empty()) {
            EXPECT_NE(tags.SaveToStream(stream, true, ttAPEv2), 0) << c.what;
            continue;
        }
        ASSERT_EQ(tags.SaveToStream(stream, true, ttAPEv2), 0) << c.what;
        TAPEv2Tag ape;
        ASSERT_EQ(ape.LoadFromStream(stream), 0) << c.what;
        TItems items;
        for (const auto& frame : ape.Frames) items.emplace_back(Utf16ToUtf8(frame->Name), frame->Value());
        EXPECT_EQ(items, c.expected) << c.what;
    }
}

// DISCNUMBER is not split into number and total. A track key with no total keeps its own name
// instead of becoming TRACKNUMBER.
TEST(APEv2Mapping, DiscNumberLoadsUnchangedAndATrackKeyWithoutTotalKeepsItsName) {
    TFile file({Item("DISCNUMBER", "1/2"), Item("Track", "3")});
    file.Load();
    EXPECT_EQ(file.Values(u"DISCNUMBER"), (std::vector<std::u16string>{u"1/2"}));
    EXPECT_EQ(file.Tags.Tags.back()->Name, u"Track");
    EXPECT_EQ(file.Tags.Exists(u"TRACKNUMBER"), -1);
}

TEST(APEv2Mapping, SeveralValuesOfOneNameShareOneItem) {
    // APEv2 separates the values of one item with a zero byte; the length of 7 keeps the NUL.
    TFile file({Item("Artist", B(std::string("One\0Two", 7))), Item("Title", "Song")});
    file.Load();
    EXPECT_EQ(file.Values(u"ARTIST"), (std::vector<std::u16string>{u"One", u"Two"}));

    file.Tags.Add(u"ARTIST")->Value = u"Thrée";
    ASSERT_EQ(file.Save(), 0);
    // "One\0Two\0" is 8 bytes, and "Thrée" is 6 in UTF-8 (é takes two), giving 14.
    EXPECT_EQ(file.Items(), (TItems{{"Artist", B(std::string("One\0Two\0Thr\xc3\xa9" "e", 14))}, {"Title", B("Song")}}));

    // Deleting one value keeps the others.
    file.Tags.Delete(file.Tags.Exists(u"ARTIST"));
    ASSERT_EQ(file.Save(), 0);
    // Deleting the first ARTIST value leaves "Two\0" (4 bytes) plus "Thrée" (6), which is 10.
    EXPECT_EQ(file.Items(), (TItems{{"Artist", B(std::string("Two\0Thr\xc3\xa9" "e", 10))}, {"Title", B("Song")}}));
}

TEST(APEv2Mapping, ALoadAndSaveWithoutChangesWritesNothing) {
    // A trailing space, a lower-case key, a list, several values, a picture, binary data, a link
    // and an ID3v1 trailer all have to survive the save byte for byte.
    const std::vector<TBytes> items = {Item("Title", "Song "), Item("Track", "5/9"), Item("tipl", "a\r\nb\r\n"),
                                       Item("Artist", B(std::string("One\0Two", 7))), Cover("Cover Art (Front)", "d", kPng),
                                       Item("Blob", Audio(40), kBinary), Item("Link", "http://x/", kLink)};
    TFile file(items, TTrailer{"T", "", "", "", ""}.Bytes());
    const TBytes before = file.Stream.Bytes();
    file.Load();
    ASSERT_EQ(file.Save(), 0);
    EXPECT_EQ(file.Stream.Bytes(), before);
}

TEST(APEv2Mapping, ChangingOneFieldLeavesEveryOtherItemAndPictureAlone) {
    // The blob has the layout of a picture, description, zero byte and PNG data, but its key is
    // not a cover key.
    TFile file({Item("Title", "Song"), Cover("Cover Art (Front)", "front", kPng), Item("Blob", Join({B("b"), TBytes{0}, B("xyz"), kPng}), kBinary),
                Item("Album", "Record"), Cover("Cover Art (Back)", "back", kJpeg)});
    file.Load();
    ASSERT_EQ(file.Tags.CoverArtCount(), 2);  // the blob is no picture
    file.Tags.SetText(u"ALBUM", u"Other Record");
    ASSERT_EQ(file.Save(), 0);
    EXPECT_EQ(file.Items(),
              (TItems{{"Title", B("Song")},
                      {"Cover Art (Front)", Join({B("front"), TBytes{0}, kPng})},
                      {"Blob", Join({B("b"), TBytes{0}, B("xyz"), kPng})},
                      {"Album", B("Other Record")},
                      {"Cover Art (Back)", Join({B("back"), TBytes{0}, kJpeg})}}));
}

// The type, 3, comes from the key "Cover Art (Front)", and the MIME type from the PNG signature.
TEST(APEv2Mapping, PicturesLoadWithTheirFormatAndSaveAsFrontCovers) {
    TFile file({Cover("Cover Art (Front)", "front.png", kPng)});
    file.Load();
    ASSERT_EQ(file.Tags.CoverArtCount(), 1);
    const TCoverArt& loaded = *file.Tags.CoverArts[0];
    EXPECT_EQ(loaded.Name, u"Cover Art (Front)");
    EXPECT_EQ(loaded.Description, u"front.png");
    EXPECT_EQ(loaded.MIMEType, u"image/png");
    EXPECT_EQ(loaded.PictureFormat, tpfPNG);
    EXPECT_EQ(loaded.CoverType, 3u);
    EXPECT_EQ(loaded.Stream.Bytes(), kPng);

    // Two pictures of types 3 and 4: the first takes the old item's place.
    file.Tags.DeleteAllCoverArts();
    // Types 3 and 4 save under the Front and Back keys. The new pictures carry no description, so
    // the loader reports "No description".
    for (uint32_t type : {3u, 4u}) {
        TMemoryStream image(type == 3 ? kJpeg : kPng);
        TCoverArt* picture = file.Tags.AddCoverArt(u"Cover art", image, type == 3 ? u"image/jpeg" : u"image/png");
        picture->CoverType = type;
    }
    // Without this, the keys would be written in upper case and the name checks below would not
    // match.
    file.Tags.UpperCaseFieldNamesToWrite = false;
    ASSERT_EQ(file.Save(), 0);
    TTags again;
    ASSERT_EQ(again.LoadFromStream(file.Stream), 0);
    ASSERT_EQ(again.CoverArtCount(), 2);
    EXPECT_EQ(again.CoverArts[0]->Name, u"Cover Art (Front)");
    EXPECT_EQ(again.CoverArts[1]->Name, u"Cover Art (Back)");
    for (const auto& picture : again.CoverArts) EXPECT_EQ(picture->Description, u"No description");
    EXPECT_EQ(again.CoverArts[0]->CoverType, 3u);
    EXPECT_EQ(again.CoverArts[1]->CoverType, 4u);
    EXPECT_EQ(again.CoverArts[0]->Stream.Bytes(), kJpeg);  // the old item, rewritten in place
    EXPECT_EQ(again.CoverArts[1]->Stream.Bytes(), kPng);
}

// A picture in a format without a known signature goes under the key of its
// type, which alone makes the item a cover: saved again, nothing changes.
TEST(APEv2Mapping, APictureOfAnyFormatIsWrittenOnce) {
    TFile file({Item("Title", "Song")});
    file.Load();
    // This is 16 bytes with embedded NULs, starting with no signature the loader knows.
    TMemoryStream image(B(std::string("RIFF\x10\0\0\0WEBPVP8 ", 16)));
    TCoverArt* picture = file.Tags.AddCoverArt(u"Cover art 1", image, u"image/webp");
    picture->CoverType = 11;
    // The 13 units include a NUL; since a zero byte ends a picture's description, only "composer"
    // reads back.
    picture->Description = std::u16string(u"composer\0rest", 13);
    ASSERT_EQ(file.Save(), 0);
    const TBytes saved = file.Stream.Bytes();
    // The second save must find the item it wrote and write the same bytes, not add the picture
    // again.
    ASSERT_EQ(file.Save(), 0);
    EXPECT_EQ(file.Stream.Bytes(), saved);

    TTags again;
    ASSERT_EQ(again.LoadFromStream(file.Stream), 0);
    ASSERT_EQ(again.CoverArtCount(), 1);
    EXPECT_EQ(again.CoverArts[0]->CoverType, 11u);
    EXPECT_EQ(again.CoverArts[0]->Description, u"composer");
    EXPECT_EQ(again.CoverArts[0]->Stream.Bytes(), image.Bytes());
}

TEST(APEv2Mapping, BinaryTextIsNeverWrittenAndKeepsItsItem) {
    TFile file({Item("Title", "Song"), Item("Notes", Audio(51), kBinary)});
    file.Load();
    // The container's text for a binary item is never written, so the 51 bytes stay as they were.
    file.Tags.Add(u"Notes")->Value = u"BINARY 51 Byte";
    file.Tags.SetText(u"TITLE", u"New");
    ASSERT_EQ(file.Save(), 0);
    EXPECT_EQ(file.Items(), (TItems{{"Title", B("New")}, {"Notes", Audio(51)}}));
}

TEST(APEv2Mapping, WhatALoadLeftOutASaveDoesNotDelete) {
    const std::vector<TBytes> items = {Item("Title", "Song"), Cover("Cover Art (Front)", "f", kPng)};
    {
        // Pictures not parsed: the save keeps the cover item.
        TFile file(items);
        // Pictures not loaded cannot be deleted by the save.
        file.Tags.ParseCoverArts = false;
        file.Load();
        EXPECT_EQ(file.Tags.CoverArtCount(), 0);
        file.Tags.SetText(u"TITLE", u"New");
        ASSERT_EQ(file.Save(), 0);
        EXPECT_EQ(file.Items(), (TItems{{"Title", B("New")}, {"Cover Art (Front)", Join({B("f"), TBytes{0}, kPng})}}));
    }
    {
        // Pictures only: no text item is loaded and none is lost.
        TFile file(items);
        // Text items not loaded stay in place, and the new GENRE item goes after them.
        file.Tags.OnlyParseCoverArts = true;
        file.Load();
        EXPECT_EQ(file.Tags.Count(), 0);
        EXPECT_EQ(file.Tags.CoverArtCount(), 1);
        file.Tags.Add(u"GENRE")->Value = u"Jazz";
        ASSERT_EQ(file.Save(), 0);
        EXPECT_EQ(file.Items(), (TItems{{"Title", B("Song")}, {"Cover Art (Front)", Join({B("f"), TBytes{0}, kPng})},
                                        {"GENRE", B("Jazz")}}));
    }
}

TEST(APEv2Mapping, APEv2OverridesID3v1NameByName) {
    // ID3v1 has track 4 and a title; APEv2 stands before it in the priority.
    TFile file({Item("Track", "5/9"), Item("Album", "APE Album")}, TTrailer{"V1 Title", "", "V1 Album", "", "", 4}.Bytes());
    file.Load();
    EXPECT_EQ(file.Values(u"TRACKNUMBER"), (std::vector<std::u16string>{u"5"}));
    EXPECT_EQ(file.Values(u"ALBUM"), (std::vector<std::u16string>{u"APE Album"}));
    EXPECT_EQ(file.Tags.GetText(u"TITLE"), u"V1 Title");
}

}  // namespace
}  // namespace velmora
