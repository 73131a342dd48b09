// The MP4 mapping between a container's items and pictures and its MP4 tag.
#include <gtest/gtest.h>

#include "tags/core/Tags.h"
#include "tags/mp4/MP4Mapping.h"
#include "tags/mp4/MP4Tag.h"
#include "tests/mp4/MP4TestSupport.h"

namespace velmora {
namespace {

using namespace test;

// The bytes of every item atom, as the tag would write them.
std::vector<TBytes> AtomBytes(const TMP4Tag& tag) {
    // Collects each item atom's serialized bytes in tag order, so tests compare both content and
    // position.
    std::vector<TBytes> atoms;
    for (const auto& atom : tag.Atoms) {
        TBytes bytes;
        atom->Write(bytes);
        atoms.push_back(bytes);
    }
    return atoms;
}

TMP4AtomData& AddValue(TMP4Tag& tag, const char* code, uint32_t type, const TBytes& value) {
    // Appends a data atom to the existing item with that code, or creates the item first, so
    // repeated calls give one item with several values; the returned reference lets a test set
    // fields such as Reserved.
    TMP4Atom* atom = tag.FindAtom(code);
    if (atom == nullptr) atom = tag.AddAtom(code);
    TMP4AtomData& data = *atom->AddData();
    data.DataType = type;
    data.Data = value;
    return data;
}

TMP4Atom& AddFreeform(TMP4Tag& tag, const std::u16string& name, const std::u16string& mean) {
    TMP4Atom& atom = *tag.AddAtom("----");
    // The name and mean children identify the freeform item; the caller adds the value.
    atom.name.SetText(name);
    atom.mean.SetText(mean);
    return atom;
}

class MP4Mapping : public ::testing::Test {
protected:
    TTags Tags;
    // A reference into the native MP4 tag of Tags; it must be declared after Tags, since members
    // initialize in declaration order.
    TMP4Tag& Tag = Tags.Native<TMP4Tag>();
};

TEST_F(MP4Mapping, LoadGivesUniversalNames) {
    Tag.SetText("\xA9" "nam", u"Title");
    AddValue(Tag, "\xA9" "ART", mp4type::kUtf8, Bytes("One"));
    AddValue(Tag, "\xA9" "ART", mp4type::kUtf8, Bytes("Two"));
    Tag.SetText("\xA9" "day", u"2017");
    Tag.SetTrack(3, 12);
    Tag.SetDisc(1, 0);
    AddValue(Tag, "cpil", mp4type::kInteger, {1});
    AddValue(Tag, "plID", mp4type::kInteger, {0, 0, 0, 0, 0, 0, 0x30, 0x39});
    AddValue(Tag, "SErg", mp4type::kUtf8, Bytes("80"));
    Tag.SetList("TIPL", {u"producer=A", u"mix=B"});
    AddFreeform(Tag, u"MOOD", u"org.example").SetTexts({u"calm", u"warm"});
    Tag.SetGenre(u"Jazz");
    Tag.SetMediaType(u"Audiobook");
    Tag.SetPurchaseCountry(u"Japan");
    // An item with an unknown code yields no name.
    Tag.AddAtom("zzzz")->SetText(u"an unknown code adds nothing");
    // These entries exist before the load and are expected to be gone afterwards, so the load
    // replaces the item list.
    Tags.Add(u"TITLE")->Value = u"from another format";
    Tags.Add(u"TRACK")->Value = u"9";
    LoadMP4Tags(Tags);
    // Items read by code come first in atom order, then genre, media kind, track, disc and
    // purchase country, though trkn and disk precede most atoms; sfID gives both ITUNESCOUNTRYID
    // and PURCHASECOUNTRY, plID's bytes 0x3039 read as 12345, and a disc total of 0 gives no
    // TOTALDISCS.
    EXPECT_EQ(ItemLines(Tags), (std::vector<std::string>{
                               "TITLE=Title", "ARTIST=One", "ARTIST=Two", "RELEASEDATE=2017", "PARTOFCOMPILATION=1",
                               "ITUNESALBUMID=12345", "RATING=80", "TIPL=producer=A\r\nmix=B\r\n", "MOOD=calm",
                               "MOOD=warm", "ITUNESCOUNTRYID=143462", "GENRE=Jazz", "MEDIA=Audiobook", "TRACKNUMBER=3", "TOTALTRACKS=12",
                               "DISCNUMBER=1", "PURCHASECOUNTRY=Japan"}));
    EXPECT_TRUE(Tags.Loaded);
}

TEST_F(MP4Mapping, OnlyParseCoverArtsLoadsPicturesAndFreeformItems) {
    Tag.SetText("\xA9" "nam", u"Title");
    AddFreeform(Tag, u"MOOD", u"com.apple.iTunes").SetText(u"calm");
    AddValue(Tag, "covr", mp4type::kPNG, {0x89, 'P', 'N', 'G'});
    // With only cover arts parsed, plain items such as the title are skipped, yet freeform items
    // still load.
    Tags.OnlyParseCoverArts = true;
    LoadMP4Tags(Tags);
    EXPECT_EQ(ItemLines(Tags), std::vector<std::string>{"MOOD=calm"});
    EXPECT_EQ(Tags.CoverArtCount(), 1);
}

TEST_F(MP4Mapping, PicturesLoadNumberedAsFrontCovers) {
    AddValue(Tag, "covr", mp4type::kJPEG, {0xFF, 0xD8, 0xFF, 0xE0});
    AddValue(Tag, "covr", mp4type::kPNG, {0x89, 'P', 'N', 'G'});
    // This picture exists before the load and is expected to be replaced.
    Tags.AddCoverArt(u"from another format");
    LoadMP4Tags(Tags);
    ASSERT_EQ(Tags.CoverArtCount(), 2);
    // Pictures are named by position from 1 and get the MIME type of their data type.
    EXPECT_EQ(Tags.CoverArts[0]->Name, u"Cover art 1");
    EXPECT_EQ(Tags.CoverArts[0]->MIMEType, u"image/jpeg");
    EXPECT_EQ(Tags.CoverArts[1]->Name, u"Cover art 2");
    EXPECT_EQ(Tags.CoverArts[1]->MIMEType, u"image/png");
    EXPECT_EQ(Tags.CoverArts[1]->PictureFormat, tpfPNG);
    EXPECT_EQ(Tags.CoverArts[1]->CoverType, 3u);

    TTags without;
    without.ParseCoverArts = false;
    // With picture parsing off, covr is not loaded at all.
    LoadMP4TagInto(without, Tag);
    EXPECT_EQ(without.CoverArtCount(), 0);
}

TEST_F(MP4Mapping, PrepareWritesCodesFreeformItemsAndNumbers) {
    // Names match regardless of case ("Title"), YEAR maps to the date code, and "5/9" splits into
    // track and total.
    for (const auto& [name, value] : std::vector<std::pair<const char16_t*, const char16_t*>>{
             {u"Title", u"T"},
             {u"YEAR", u"1999"},
             {u"ALBUM ARTIST", u"AA"},
             {u"TRACKNUMBER", u"5/9"},
             {u"DISCNUMBER", u"2"},
             {u"TOTALDISCS", u"4"},
             {u"PARTOFCOMPILATION", u"yes"},
             {u"GAPLESSPLAYBACK", u"0"},
             {u"BPM", u"fast"},
             {u"EPISODENUMBER", u"70000"},
             {u"MOOD", u"calm"},
             {u"MOOD", u"warm"},
             {u"ARTIST", u"One"},
             {u"ARTIST", u"Two"},
             {u"GENRE", u"Rock"},
             {u"MEDIA", u"Booklet"},
             {u"TMCL", u"guitar=G\r\n"},
             {u"RATING", u"80"},
         })
        Tags.Add(name)->Value = value;
    PrepareMP4Tag(Tags);
    EXPECT_EQ(Tag.GetText("\xA9" "nam"), u"T");
    EXPECT_EQ(Tag.GetText("\xA9" "day"), u"1999");
    EXPECT_EQ(Tag.GetText("aART"), u"AA");
    EXPECT_EQ(Tag.GetTrack(), 5);
    EXPECT_EQ(Tag.GetTotalTracks(), 9);
    EXPECT_EQ(Tag.GetDisc(), 2);
    // DISCNUMBER and TOTALDISCS, given separately, combine into one disk value.
    EXPECT_EQ(Tag.GetTotalDiscs(), 4);
    // "yes" counts as true; "0" still writes pgap, but as false.
    EXPECT_TRUE(Tag.GetBool("cpil"));
    ASSERT_NE(Tag.FindAtom("pgap"), nullptr);
    EXPECT_FALSE(Tag.GetBool("pgap"));
    // A tempo that is not a number writes 0, while 70000, too big for 16 bits, fits the 32-bit
    // episode number.
    EXPECT_EQ(Tag.GetInteger16("tmpo"), 0);
    EXPECT_EQ(Tag.GetInteger32("tves"), 70000u);
    // A name with no code becomes one freeform item under com.apple.iTunes, with each value as its
    // own data atom.
    EXPECT_EQ(Tag.FindAtomCommon("----", u"MOOD", u"com.apple.iTunes")->GetTexts(), (TStringList{u"calm", u"warm"}));
    EXPECT_EQ(Tag.FindAtom("\xA9" "ART")->GetTexts(), (TStringList{u"One", u"Two"}));
    EXPECT_EQ(Tag.GetGenre(), u"Rock");
    EXPECT_EQ(Tag.GetMediaType(), u"Booklet");
    EXPECT_EQ(Tag.FindAtomCommon("----", u"TMCL", u"com.apple.iTunes")->GetText(), u"guitar=G\r\n");
    // RATING written from scratch goes to a freeform item, not to SErg.
    EXPECT_EQ(Tag.FindAtomCommon("----", u"RATING", u"com.apple.iTunes")->GetText(), u"80");
    EXPECT_EQ(Tag.FindAtom("\xA9" "ART")->Datas.front()->DataType, mp4type::kUtf8);
}

TEST_F(MP4Mapping, RoundTrips) {
    struct TCase {
        std::vector<std::pair<std::u16string, std::u16string>> Items;
        std::vector<std::string> Loaded;
    };
    const std::vector<TCase> cases = {
        {{{u"Year", u"2001"}}, {"RELEASEDATE=2001"}},
        {{{u"TRACKNUMBER", u"5"}, {u"TRACKTOTAL", u"9"}}, {"TRACKTOTAL=9", "TRACKNUMBER=5", "TOTALTRACKS=9"}},
        {{{u"PARTOFCOMPILATION", u"0"}}, {"PARTOFCOMPILATION=0"}},
        {{{u"MOOD", u"calm"}}, {"MOOD=calm"}},
        // "sfID" is read twice: as its number and as a country.
        {{{u"PURCHASECOUNTRY", u"France"}}, {"ITUNESCOUNTRYID=143442", "PURCHASECOUNTRY=France"}},
        // Empty values write nothing.
        {{{u"TITLE", u""}, {u"MOOD", u""}, {u"ARTIST", u""}, {u"ARTIST", u"A"}}, {"ARTIST=A"}},
    };
    for (const TCase& c : cases) {
        TTags tags;
        for (const auto& [name, value] : c.Items) tags.Add(name)->Value = value;
        PrepareMP4Tag(tags);
        TTags loaded;
        LoadMP4TagInto(loaded, tags.Native<TMP4Tag>());
        EXPECT_EQ(ItemLines(loaded), c.Loaded);
    }
}

TEST_F(MP4Mapping, UntouchedItemsKeepTheirBytesAndPlaces) {
    // As iTunes and the other taggers write them: integers of type 21, a
    // one-byte media kind, an ID as an integer, a PNG picture of type 14.
    AddValue(Tag, "tmpo", mp4type::kInteger, {0, 120});
    AddValue(Tag, "stik", mp4type::kInteger, {1});
    AddValue(Tag, "plID", mp4type::kInteger, {0, 0, 0, 0, 0, 0, 0x30, 0x39});
    AddValue(Tag, "SErg", mp4type::kUtf8, Bytes("80"));
    AddValue(Tag, "gnre", mp4type::kImplicit, {0, 18});
    Tag.SetText("\xA9" "nam", u"Title");
    AddFreeform(Tag, u"iTunSMPB", u"com.apple.iTunes").SetText(u" 00000000 00000840");
    // A nonzero Reserved field lets the test see whether the writer rebuilt this data atom.
    AddValue(Tag, "covr", mp4type::kPNG, {0x89, 'P', 'N', 'G'}).Reserved = 7;
    Tag.Xtras = ReadXtraFields(Join({U32(30), U32(11), Bytes("WM/Producer"), U32(1), U32(10), {0, 8}, {'P', 0, 0, 0}}), &Tag);
    LoadMP4Tags(Tags);
    const std::vector<TBytes> before = AtomBytes(Tag);
    const TBytes xtraBefore = Tag.XtraBytes();

    // With nothing changed, prepare rewrites no item, so every atom keeps its exact bytes.
    PrepareMP4Tag(Tags);  // nothing changed
    EXPECT_EQ(AtomBytes(Tag), before);

    Tags.SetText(u"TITLE", u"Changed");
    PrepareMP4Tag(Tags);
    std::vector<TBytes> after = AtomBytes(Tag);
    ASSERT_EQ(after.size(), before.size());
    // Only the title item may differ; every other atom keeps its bytes and its index.
    for (size_t i = 0; i < before.size(); ++i) {
        if (Tag.Atoms[i]->ID == FourCC("\xA9" "nam")) continue;
        EXPECT_EQ(after[i], before[i]) << i;
    }
    EXPECT_EQ(Tag.GetText("\xA9" "nam"), u"Changed");
    EXPECT_EQ(Tag.XtraBytes(), xtraBefore);

    // A changed ID is written as text, as the mapping reads it.
    Tags.SetText(u"ITUNESALBUMID", u"54321");
    PrepareMP4Tag(Tags);
    EXPECT_EQ(Tag.FindAtom("plID")->Datas.front()->DataType, mp4type::kUtf8);
}

TEST_F(MP4Mapping, LoadOnlyCodesGiveWayOnceTheirNameChanges) {
    AddValue(Tag, "SErg", mp4type::kUtf8, Bytes("80"));
    LoadMP4Tags(Tags);
    // SErg loads as RATING; when RATING changes, SErg is removed and the value goes to a freeform
    // item.
    Tags.SetText(u"RATING", u"90");
    PrepareMP4Tag(Tags);
    EXPECT_EQ(Tag.FindAtom("SErg"), nullptr);
    EXPECT_EQ(Tag.GetCommon(u"RATING", u"com.apple.iTunes"), u"90");
}

TEST_F(MP4Mapping, PicturesAreWrittenWithTheirFormat) {
    const TBytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 1}, png = {0x89, 'P', 'N', 'G', 2}, gif = {'G', 'I', 'F', '8'};
    AddValue(Tag, "covr", mp4type::kJPEG, jpeg).Reserved = 7;
    Tag.SetText("\xA9" "nam", u"T");
    LoadMP4Tags(Tags);
    // New pictures get their data only through their stream; the writer picks each data type from
    // the bytes.
    for (const TBytes& bytes : {png, gif}) {
        TCoverArt* picture = Tags.AddCoverArt(u"new");
        picture->Stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    }
    PrepareMP4Tag(Tags);
    const TMP4Atom* covr = Tag.FindAtom("covr");
    // The existing covr item keeps its place at the front and its untouched JPEG; new pictures are
    // appended as further data atoms.
    ASSERT_EQ(covr->Count(), 3);
    EXPECT_EQ(Tag.Atoms.front()->ID, FourCC("covr"));  // where it was
    EXPECT_EQ(covr->Datas[0]->Reserved, 7u);            // untouched
    EXPECT_EQ(covr->Datas[1]->DataType, mp4type::kPNG);
    EXPECT_EQ(covr->Datas[2]->DataType, mp4type::kGIF);

    // Deleting every picture removes the covr item entirely.
    Tags.DeleteAllCoverArts();
    PrepareMP4Tag(Tags);
    EXPECT_EQ(Tag.FindAtom("covr"), nullptr);
}

TEST_F(MP4Mapping, WithoutParsedPicturesTheCoversStay) {
    AddValue(Tag, "covr", mp4type::kJPEG, {0xFF, 0xD8, 0xFF});
    // Unparsed pictures are not in Tags, so prepare leaves covr alone instead of treating the
    // empty list as a deletion.
    Tags.ParseCoverArts = false;
    LoadMP4Tags(Tags);
    Tags.Add(u"TITLE")->Value = u"T";
    PrepareMP4Tag(Tags);
    EXPECT_EQ(Tag.CoverArtCount(), 1);
}

TEST_F(MP4Mapping, DeepDeletionRemovesWhatWouldBringTheValueBack) {
    AddValue(Tag, "\xA9" "ART", mp4type::kUtf8, Bytes("One"));
    AddValue(Tag, "\xA9" "ART", mp4type::kUtf8, Bytes("Two"));
    AddValue(Tag, "SErg", mp4type::kUtf8, Bytes("80"));
    AddFreeform(Tag, u"MOOD", u"com.apple.iTunes").SetText(u"calm");
    Tag.SetGenre(u"Rock");
    Tag.SetTrack(3, 12);
    Tag.SetTextXtra(u"WM/Producer", u"P", false);
    LoadMP4Tags(Tags);
    // Deleting a name removes every source that would load it back: the SErg code, the genre, the
    // trkn pair, the freeform item and the Xtra field.
    for (const char16_t* name : {u"RATING", u"MOOD", u"GENRE", u"TRACKNUMBER", u"Producer"}) EXPECT_TRUE(Tags.Delete(name));
    // Exists gives the index of the first ARTIST entry.
    int first = Tags.Exists(u"ARTIST");
    // With several values in one item, deleting one entry removes just its data atom.
    EXPECT_TRUE(Tags.Delete(first));  // "One": only its data atom goes

    EXPECT_EQ(Tag.FindAtom("\xA9" "ART")->GetTexts(), TStringList{u"Two"});
    for (const char* code : {"SErg", "gnre", "trkn"}) EXPECT_EQ(Tag.FindAtom(code), nullptr) << code;
    EXPECT_EQ(Tag.FindAtomCommon("----", u"MOOD", u"com.apple.iTunes"), nullptr);
    EXPECT_EQ(Tag.FindAtomXtra(u"WM/Producer"), nullptr);
}

TEST_F(MP4Mapping, XtraFieldsLoadAndStayWhereTheyAre) {
    Tag.SetIntegerXtra(u"WM/SharedUserRating", 50);
    Tag.SetTextXtra(u"WM/Category", u"A;B", true);
    Tag.SetTextXtra(u"WM/Producer", u"P", false);
    // An empty Xtra field is not loaded.
    Tag.SetTextXtra(u"WM/Mood", u"", false);
    LoadMP4Tags(Tags);
    // Xtra names load without the "WM/" prefix, and the rating converts from 0-99 to 0-255: 50 *
    // 255 / 99 = 128.8, truncated to 128.
    EXPECT_EQ(ItemLines(Tags), (std::vector<std::string>{"SharedUserRating=128", "Category=A;B", "Producer=P"}));

    Tags.SetText(u"Producer", u"Q");
    Tags.Add(u"Mood")->Value = u"calm";
    PrepareMP4Tag(Tags);
    // A changed name that came from an Xtra field is written back there, not to a freeform item.
    EXPECT_EQ(Tag.GetTextXtra(u"WM/Producer", false), u"Q");
    EXPECT_EQ(Tag.FindAtomCommon("----", u"Producer", u"com.apple.iTunes"), nullptr);
    EXPECT_EQ(Tag.FindAtomXtra(u"WM/Mood"), nullptr);  // new names go to freeform items
    EXPECT_EQ(Tag.GetCommon(u"Mood", u"com.apple.iTunes"), u"calm");
}

}  // namespace
}  // namespace velmora
