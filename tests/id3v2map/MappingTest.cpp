// The ID3v2 mapping in both directions on frames built in memory: what each
// frame kind loads as, what each item writes, and that loading what was
// written gives the same items back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tags/core/Tags.h"
#include "tags/id3v2/ID3v2Mapping.h"
#include "tags/id3v2/ID3v2NameTable.h"
#include "tests/id3v2/FrameTestSupport.h"

namespace velmora {
namespace {

using namespace std::string_literals;
using test::Bytes;
using test::TBytes;

// Name, value, language, description and kind of every item, in order.
struct TItem {
    // Language and Description default to empty and Type to ettUnknown, so a table row can give
    // just a name and value for an item loaded from a plain frame.
    std::u16string Name, Value, Language = {}, Description = {};
    TExtTagType Type = ettUnknown;
    bool operator==(const TItem&) const = default;
};

// Lets gtest print an item when a comparison fails; the value goes through PrintToString, so the
// \r\n separators of multi-valued items show escaped rather than breaking the output.
std::ostream& operator<<(std::ostream& out, const TItem& item) {
    return out << Utf16ToUtf8(item.Name) << "=" << testing::PrintToString(Utf16ToUtf8(item.Value)) << " ["
               << Utf16ToUtf8(item.Language) << "] (" << Utf16ToUtf8(item.Description) << ") " << item.Type;
}

// Copies every item in list order, so comparing two of these vectors checks the order of items as
// well as their content.
std::vector<TItem> ItemsOf(const TTags& tags) {
    std::vector<TItem> items;
    for (const auto& item : tags.Tags)
        items.push_back({item->Name, item->Value, item->Language, item->Description, item->ExtTagType});
    return items;
}

// Starts with the eight-byte PNG signature, enough for the picture to be recognised as tpfPNG on
// load and for image/png to be found from the data when no MIME type is given.
const TBytes kPng = Bytes("\x89PNG\r\n\x1a\n-png-"s);

// A tag holding one frame of each kind the mapping reads.
void FillEveryKind(TID3v2Frames& tag) {
    // Two values in one TPE1 frame load as a single ARTIST item whose values are joined by \r\n.
    tag.SetTextMultiple("TPE1", {u"First", u"Second"}, teUnicode);
    // One frame that yields two items: "3/12" splits into TRACKNUMBER 3 and TOTALTRACKS 12.
    tag.SetText("TRCK", u"3/12", teUTF8);
    tag.SetText("TPOS", u"1", teANSI);
    // Two genre references with no text load as "Rock Techno", as GenreReferences also checks.
    tag.SetText("TCON", u"(17)(18)", teANSI);
    tag.SetContent("COMM", u"Hello", u"deu", u"Note", teUnicode);
    // A TXXX item takes its name from the description, keeps the description and gets type
    // ettTXXX; its two values are joined by \r\n.
    tag.SetUserDefinedTextInformationMultiple(tag.AddFrame("TXXX"), u"MyField", {u"a", u"b"}, teUTF8);
    tag.SetUserDefinedURLLink(tag.AddFrame("WXXX"), u"http://h", u"Home", teUnicode);
    // With an empty description the WXXX item is named URL; the one above is named after its
    // description, Home.
    tag.SetUserDefinedURLLink(tag.AddFrame("WXXX"), u"http://bare", u"", teANSI);
    tag.SetURL("WOAR", u"http://artist");
    // The role/name pairs flatten into one value: "producer\r\nA\r\nmix\r\nB".
    tag.SetListFrame("TIPL", {u"producer=A", u"mix=B"}, teUnicode);
    tag.SetPlayCount("PCNT", 42);
    // Only the rating 196 becomes the RATING value; the e-mail and the counter 7 are not part of
    // the item.
    tag.SetPopularimeter(tag.AddFrame("POPM"), u"me@x", 196, 7);
    tag.SetText("TYER", u"2003", teUnicode);
    TMemoryStream png(kPng);
    // The APIC frame becomes a cover art, not an item, so it has no row in kEveryKindItems.
    tag.SetCoverPictureFromStream(tag.AddFrame("APIC"), u"Front", png, u"image/png", 3);
    tag.SetText("TLEN", u"300", teANSI);  // no universal name: not mapped
}

// Thirteen mapped frames give fourteen items, because TRCK gives two; the rows follow frame order.
const std::vector<TItem> kEveryKindItems = {
    {u"ARTIST", u"First\r\nSecond"},
    {u"TRACKNUMBER", u"3"},
    {u"TOTALTRACKS", u"12"},
    {u"DISCNUMBER", u"1"},
    {u"GENRE", u"Rock Techno"},
    {u"COMMENT", u"Hello", u"deu", u"Note"},
    {u"MyField", u"a\r\nb", u"", u"MyField", ettTXXX},
    {u"Home", u"http://h", u"", u"Home", ettWXXX},
    {u"URL", u"http://bare", u"", u"", ettWXXX},
    {u"ARTISTURL", u"http://artist"},
    {u"TIPL", u"producer\r\nA\r\nmix\r\nB"},
    {u"PLAYCOUNT", u"42"},
    {u"RATING", u"196"},
    {u"YEAR", u"2003"},
};

// LoadID3v2Tags reads the native frames into items and cover arts and sets Loaded.
TEST(ID3v2Mapping, EveryFrameKindLoads) {
    TTags tags;
    FillEveryKind(tags.Native<TID3v2Tag>());
    LoadID3v2Tags(tags);
    EXPECT_TRUE(tags.Loaded);
    EXPECT_EQ(ItemsOf(tags), kEveryKindItems);
    ASSERT_EQ(tags.CoverArtCount(), 1);
    const TCoverArt& picture = *tags.CoverArts[0];
    // The cover art's name is generated from its position; the frame's description "Front" goes
    // into Description.
    EXPECT_EQ(picture.Name, u"Cover art 1");
    EXPECT_EQ(picture.Description, u"Front");
    EXPECT_EQ(picture.MIMEType, u"image/png");
    EXPECT_EQ(picture.CoverType, 3u);
    EXPECT_EQ(picture.PictureFormat, tpfPNG);
    EXPECT_EQ(picture.Stream.Bytes(), kPng);
}

// What the tag held, written back unchanged, loads as the same items; the
// frames nobody maps stay, and a second preparation changes no byte.
TEST(ID3v2Mapping, WrittenItemsLoadBackTheSame) {
    // Runs the round trip once with UTF-16 output and once with UTF-8, because the encoding option
    // changes the bytes PrepareID3v2Tag writes.
    for (bool utf8 : {false, true}) {
        SCOPED_TRACE(utf8 ? "UTF-8" : "UTF-16");
        TTags tags;
        tags.ID3v2WriteUTF8Text = utf8;
        FillEveryKind(tags.Native<TID3v2Tag>());
        LoadID3v2Tags(tags);
        // Writes the items back into the native frames; TLEN must survive because no item maps to
        // it.
        PrepareID3v2Tag(tags);
        EXPECT_EQ(tags.Native<TID3v2Tag>().GetText("TLEN"), u"300");
        const TBytes once = test::WriteFrames(tags.Native<TID3v2Tag>());

        TTags back;
        back.ID3v2WriteUTF8Text = utf8;
        // Copies only the prepared frames into a fresh TTags, so this load sees nothing except
        // what the preparation wrote.
        back.Native<TID3v2Tag>().AssignFrames(tags.Native<TID3v2Tag>());
        LoadID3v2Tags(back);
        EXPECT_EQ(ItemsOf(back), kEveryKindItems);
        EXPECT_EQ(back.CoverArtCount(), 1);
        // A second preparation of unchanged items must give byte-identical frames, or every save
        // would rewrite the tag.
        PrepareID3v2Tag(back);
        EXPECT_EQ(test::WriteFrames(back.Native<TID3v2Tag>()), once);

        // Values loaded from several frame values go back as several values.
        TStringList artists;
        back.Native<TID3v2Tag>().GetTextMultiple("TPE1", artists);
        EXPECT_EQ(artists, (TStringList{u"First", u"Second"}));
        // The number and total, loaded as two items, are written back together in TRCK as "3/12".
        EXPECT_EQ(back.Native<TID3v2Tag>().GetText("TRCK"), u"3/12");
        EXPECT_EQ(back.Native<TID3v2Tag>().FrameTypeCount("TXXX"), 1);  // no TXXX for the total
    }
}

TEST(ID3v2Mapping, ItemsWriteTheirFrames) {
    struct TCase {
        const char* Name;
        std::vector<TItem> Items;
        const char* FrameID;
        TBytes Data;  // empty: no such frame
    };
    // Expected data uses encoding byte 1 (UTF-16 with BOM) followed by FF FE and little-endian
    // characters, the default when UTF-8 output is off. For example, "2019-05-01" yields TYER
    // "2019", "x2020" yields 2020, and "abc" yields no TYER at all.
    const std::vector<TCase> cases = {
        {"year from a date", {{u"YEAR", u"2019-05-01"}}, "TYER", Bytes("\x01\xFF\xFE" "2\x00" "0\x00" "1\x00" "9\x00\x00\x00"s)},
        {"year from DATE", {{u"date", u"x2020"}}, "TYER", Bytes("\x01\xFF\xFE" "2\x00" "0\x00" "2\x00" "0\x00\x00\x00"s)},
        {"no year in the text", {{u"YEAR", u"abc"}}, "TYER", {}},
        {"track and total", {{u"TRACK", u"3"}, {u"TRACKTOTAL", u"12"}}, "TRCK",
         Bytes("\x01\xFF\xFE" "3\x00/\x00" "1\x00" "2\x00\x00\x00"s)},
        {"disc alone", {{u"DISCNUMBER", u"1"}}, "TPOS", Bytes("\x01\xFF\xFE" "1\x00\x00\x00"s)},
        {"comment in English by default", {{u"COMMENT", u"c", u"en"}}, "COMM",
         Bytes("\x01" "eng\xFF\xFE\x00\x00\xFF\xFE" "c\x00\x00\x00"s)},
        {"any other name is a TXXX", {{u"MyField", u"v"}}, "TXXX",
         Bytes("\x01\xFF\xFE" "M\x00y\x00" "F\x00i\x00" "e\x00l\x00" "d\x00\x00\x00\xFF\xFE" "v\x00\x00\x00"s)},
        {"play count", {{u"PLAYCOUNT", u"x"}}, "PCNT", Bytes("\x00\x00\x00\x00"s)},
        {"URL", {{u"BUYCDURL", u"http://b"}}, "WCOM", Bytes("http://b")},
        {"involved people", {{u"TMCL", u"guitar\r\nA\r\ndrums"}}, "TMCL",
         Bytes("\x01\xFF\xFE" "g\x00u\x00i\x00t\x00" "a\x00r\x00\x00\x00\xFF\xFE" "A\x00\x00\x00\xFF\xFE"
               "d\x00r\x00u\x00m\x00s\x00\x00\x00\xFF\xFE\x00\x00"s)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTags tags;
        // A TYER already in the tag before the items are added. The no-year case expects it gone
        // after preparation, and the single-frame check below means a written year replaces it
        // rather than joining it.
        tags.Native<TID3v2Tag>().SetText("TYER", u"1999", teANSI);
        for (const TItem& item : c.Items) {
            // Only Name, Value and Language are set; the description stays empty. The COMMENT row
            // shows that language "en" is written as "eng".
            TTag* added = tags.Add(item.Name);
            added->Value = item.Value;
            added->Language = item.Language;
        }
        PrepareID3v2Tag(tags);
        // FrameExists gives the index of the first frame with that ID, or -1 if there is none.
        const int index = tags.Native<TID3v2Tag>().FrameExists(c.FrameID);
        if (c.Data.empty()) {
            EXPECT_EQ(index, -1);
        } else {
            ASSERT_GE(index, 0);
            EXPECT_EQ(tags.Native<TID3v2Tag>().Frame(index)->Data(), c.Data);
            // Exactly one frame of the ID must remain, which rules out a duplicate beside the old
            // one. The TMCL row shows an odd count of list entries padded with an empty string.
            EXPECT_EQ(tags.Native<TID3v2Tag>().FrameTypeCount(c.FrameID), 1);
        }
    }
}

// The option chooses the encoding of what is written; a frame whose item did
// not change keeps its own.
TEST(ID3v2Mapping, UTF8TextWhenAsked) {
    TTags tags;
    TID3v2Tag& tag = tags.Native<TID3v2Tag>();
    tags.SetText(u"TITLE", u"T");
    // With UTF-8 on, TIT2 is written with encoding byte 3 and a one-byte terminator.
    tags.ID3v2WriteUTF8Text = true;
    PrepareID3v2Tag(tags);
    EXPECT_EQ(tag.Frame(tag.FrameExists("TIT2"))->Data(), Bytes("\x03T\x00"s));
    tags.ID3v2WriteUTF8Text = false;
    // The option is now off, but TITLE has not changed, so the frame keeps its UTF-8 bytes.
    PrepareID3v2Tag(tags);
    EXPECT_EQ(tag.Frame(tag.FrameExists("TIT2"))->Data(), Bytes("\x03T\x00"s));
    tags.SetText(u"TITLE", u"U");
    // Only after the value changes is the frame rewritten, this time as UTF-16 with BOM.
    PrepareID3v2Tag(tags);
    EXPECT_EQ(tag.Frame(tag.FrameExists("TIT2"))->Data(), Bytes("\x01\xFF\xFEU\x00\x00\x00"s));
}

TEST(ID3v2Mapping, GenreReferences) {
    // Bare and bracketed numbers in range decode to names, and a trailing refinement equal to the
    // name is not repeated. Out-of-range or unterminated references, "((" escapes and numbers too
    // big to parse stay as text, "(255)" gives nothing, and "2019" is left alone.
    const std::vector<std::pair<std::u16string, std::u16string>> cases = {
        {u"(17)Rock", u"Rock"},       {u"(17)(18)", u"Rock Techno"}, {u"(4)Eurodisco", u"Disco Eurodisco"},
        {u"Rock", u"Rock"},           {u"17", u"Rock"},              {u" 8 ", u"Jazz"},
        {u"(255)", u""},              {u"255", u""},                 {u"(200)", u"200"},
        {u"(256)Rock", u"(256)Rock"}, {u"((17)", u"(17)"},           {u"(17", u"(17"},
        {u"()(CR)(RX)", u"Cover Remix"}, {u"(99999999999999999999)", u"(99999999999999999999)"},
        {u"2019", u"2019"},
    };
    for (const auto& [text, genre] : cases) {
        SCOPED_TRACE(Utf16ToUtf8(text));
        EXPECT_EQ(ID3v2DecodeGenre(text), genre);
    }
    // Each value of a 2.4 frame is decoded on its own.
    TTags tags;
    // Each value of a multi-value TCON is decoded on its own, so "17" becomes Rock while "Pop"
    // stays; the results are joined by \r\n.
    tags.Native<TID3v2Tag>().SetTextMultiple("TCON", {u"17", u"Pop"}, teUTF8);
    LoadID3v2Tags(tags);
    EXPECT_EQ(tags.GetText(u"GENRE"), u"Rock\r\nPop");
}

TEST(ID3v2Mapping, NameTables) {
    EXPECT_EQ(ID3v2FrameIDToName("TPE1"), u"ARTIST");
    EXPECT_EQ(ID3v2FrameIDToName("TXXX"), u"");
    // Names map to frame IDs regardless of case, and "date" is an alias for the year frame.
    for (const char16_t* name : {u"YEAR", u"date", u"Year"}) EXPECT_EQ(ID3v2NameToFrameID(name), TFrameID("TYER"));
    EXPECT_EQ(ID3v2NameToFrameID(u"track"), TFrameID("TRCK"));
    EXPECT_EQ(ID3v2NameToFrameID(u"Disc"), TFrameID("TPOS"));
    // RATING has no frame ID in the name table; its POPM frame is handled apart from it.
    EXPECT_EQ(ID3v2NameToFrameID(u"RATING"), std::nullopt);
    EXPECT_EQ(ID3v2FrameKind("WXXX"), TID3v2FrameKind::UserURL);
    // Unknown W IDs are treated as URL frames, and unknown IDs such as SEBR as binary.
    EXPECT_EQ(ID3v2FrameKind("WFOO"), TID3v2FrameKind::URL);
    EXPECT_EQ(ID3v2FrameKind("TIPL"), TID3v2FrameKind::List);
    EXPECT_EQ(ID3v2FrameKind("SEBR"), TID3v2FrameKind::Binary);
    EXPECT_EQ(ID3v2FrameKind("TXXX"), TID3v2FrameKind::UserText);
    EXPECT_EQ(ID3v2FrameKind("RVA2"), TID3v2FrameKind::Binary);
}

TEST(ID3v2Mapping, CommentsSideBySide) {
    TTags tags;
    auto addComment = [&](const char16_t* value, const char16_t* language, const char16_t* description) {
        TTag* item = tags.Add(u"COMMENT");
        item->Value = value;
        item->Language = language;
        item->Description = description;
    };
    // A COMM already in the tag with the same language and description, which the items must
    // replace.
    tags.Native<TID3v2Tag>().SetContent("COMM", u"stale", u"eng", u"", teUnicode);
    addComment(u"first", u"eng", u"");
    addComment(u"second", u"eng", u"");  // same language and description: the first is the one written
    // Its description differs, so it gets a COMM frame of its own beside the first.
    addComment(u"normalisation", u"eng", u"iTunNORM");
    PrepareID3v2Tag(tags);
    std::vector<std::u16string> comments;
    for (int i = 0; i < tags.Native<TID3v2Tag>().FrameCount(); ++i) {
        std::u16string content, language, description;
        // GetContent is tried on every frame and succeeds only on comment frames; this collects
        // the comment texts in frame order.
        if (tags.Native<TID3v2Tag>().GetContent(i, content, language, description)) comments.push_back(content);
    }
    EXPECT_EQ(comments, (std::vector<std::u16string>{u"first", u"normalisation"}));
}

// Items loaded from a TXXX or a POPM go back where they came from, so that a
// load after a save finds them once; a total kept in a TXXX beside its number
// stays there until the number changes, and then goes into TRCK.
TEST(ID3v2Mapping, ItemsReturnToTheirFrames) {
    TTags tags;
    TID3v2Tag& tag = tags.Native<TID3v2Tag>();
    // A TXXX named MOOD must stay a TXXX on save, never turning into a TMOO frame.
    tag.SetUserDefinedTextInformation(tag.AddFrame("TXXX"), u"MOOD", u"calm", teUnicode);
    tag.SetPopularimeter(tag.AddFrame("POPM"), u"me@x", 196, 9);
    tag.SetUserDefinedTextInformation(tag.AddFrame("TXXX"), u"TOTALTRACKS", u"12", teUnicode);
    tag.SetText("TRCK", u"3", teUnicode);
    LoadID3v2Tags(tags);
    // Only the rating changes; the counter 9 and e-mail checked below must stay in the same POPM
    // frame.
    tags.SetText(u"RATING", u"64");
    PrepareID3v2Tag(tags);

    EXPECT_EQ(tag.FrameExists("TMOO"), -1);
    EXPECT_EQ(tag.GetUserDefinedTextInformation(u"MOOD", true), u"calm");
    uint8_t rating = 0;
    uint32_t counter = 0;
    EXPECT_GE(tag.FindPopularimeter(u"me@x", rating, counter), 0);
    EXPECT_EQ(rating, 64);
    EXPECT_EQ(counter, 9u);
    // The total loaded from its own TXXX stays there while the number is unchanged, so TRCK keeps
    // "3" and both TXXX frames remain.
    EXPECT_EQ(tag.GetText("TRCK"), u"3");
    EXPECT_EQ(tag.FrameTypeCount("TXXX"), 2);

    TTags back;
    back.Native<TID3v2Tag>().AssignFrames(tag);
    LoadID3v2Tags(back);
    // Items come back in frame order; TOTALTRACKS is still an ettTXXX item, named by its
    // description.
    const std::vector<TItem> items = {{u"MOOD", u"calm", u"", u"MOOD", ettTXXX},
                                      {u"RATING", u"64"},
                                      {u"TOTALTRACKS", u"12", u"", u"TOTALTRACKS", ettTXXX},
                                      {u"TRACKNUMBER", u"3"}};
    EXPECT_EQ(ItemsOf(back), items);

    back.SetText(u"TRACKNUMBER", u"4");
    PrepareID3v2Tag(back);
    // Once the number changes, the total moves into TRCK ("4/12") and its TXXX frame is dropped,
    // leaving only MOOD's.
    EXPECT_EQ(back.Native<TID3v2Tag>().GetText("TRCK"), u"4/12");
    EXPECT_EQ(back.Native<TID3v2Tag>().FrameTypeCount("TXXX"), 1);  // the total went into TRCK
}

// The year lives in TYER in version 2.3 (TDAT beside it stays as it is) and
// in TDRC in 2.4, which loads as YEAR there; a 2.4 save never adds TYER and
// drops one it replaces.
TEST(ID3v2Mapping, YearLivesInTheVersionsOwnFrame) {
    struct TCase {
        const char* Name;
        uint8_t Version;
        // Each pair is a frame ID and its text, written in order with ANSI encoding. LoadedYear
        // null means YEAR loads as empty, and Expected lists every frame left after preparation.
        std::vector<std::pair<const char*, const char16_t*>> Frames;  // before
        const char16_t* LoadedYear;
        const char16_t* NewYear;  // null: saved unchanged
        std::vector<std::pair<const char*, const char16_t*>> Expected;
    };
    const std::vector<TCase> cases = {
        {"2.4 TDRC", 4, {{"TDRC", u"2020-05-01"}}, u"2020-05-01", u"1999", {{"TDRC", u"1999"}}},
        {"2.4 TDRC unchanged", 4, {{"TDRC", u"2020-05-01"}}, u"2020-05-01", nullptr, {{"TDRC", u"2020-05-01"}}},
        {"2.4 date kept whole", 4, {}, nullptr, u"2019-05-01", {{"TDRC", u"2019-05-01"}}},
        {"2.4 TYER replaced", 4, {{"TYER", u"2003"}}, u"2003", u"1999", {{"TDRC", u"1999"}}},
        {"2.4 TYER beside TDRC", 4, {{"TYER", u"2003"}, {"TDRC", u"2003"}}, u"2003", u"1999", {{"TDRC", u"1999"}}},
        {"2.3 TYER", 3, {{"TYER", u"2003"}, {"TDAT", u"0105"}}, u"2003", u"1999-12-31",
         {{"TYER", u"1999"}, {"TDAT", u"0105"}}},
        {"2.3 new", 3, {}, nullptr, u"1999", {{"TYER", u"1999"}}},
        {"2.3 TDRC is the recording date", 3, {{"TDRC", u"2001"}}, nullptr, u"1999",
         {{"TDRC", u"2001"}, {"TYER", u"1999"}}},
        {"no year in the text", 4, {{"TDRC", u"2020"}}, u"2020", u"abc", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTags tags;
        TID3v2Tag& tag = tags.Native<TID3v2Tag>();
        // The version must be set before loading, because which frame holds the year depends on
        // it.
        tag.MajorVersion = c.Version;
        for (const auto& [id, text] : c.Frames) tag.SetText(tag.AddFrame(id), text, teANSI);
        LoadID3v2Tags(tags);
        EXPECT_EQ(tags.GetText(u"YEAR"), c.LoadedYear ? c.LoadedYear : u"");
        // Serialised before any change, to check below that preparing an unchanged tag writes
        // identical bytes.
        const TBytes before = test::WriteFrames(tag);
        if (c.NewYear != nullptr) tags.SetText(u"YEAR", c.NewYear);
        PrepareID3v2Tag(tags);
        std::vector<std::pair<std::string, std::u16string>> frames, expected;
        // Collects every frame, not just the date frames, so a stray TYER or leftover TDRC makes
        // the comparison fail.
        for (int i = 0; i < tag.FrameCount(); ++i) frames.emplace_back(tag.Frame(i)->ID.Text(), tag.GetText(i));
        for (const auto& [id, text] : c.Expected) expected.emplace_back(id, text);
        EXPECT_EQ(frames, expected);
        if (c.NewYear == nullptr) {
            EXPECT_EQ(test::WriteFrames(tag), before);
        }
    }
}

// A frame that gave several items goes when the last of them goes, and is
// written anew without the others; an item deletes only the frame it came from.
TEST(ID3v2Mapping, DeletingItemsOfAFrame) {
    TTags tags;
    TID3v2Tag& tag = tags.Native<TID3v2Tag>();
    tag.SetText("TRCK", u"3/12", teANSI);
    tag.SetPopularimeter(tag.AddFrame("POPM"), u"a@x", 196, 1);
    tag.SetPopularimeter(tag.AddFrame("POPM"), u"b@x", 196, 2);
    LoadID3v2Tags(tags);

    // The TRCK frame must survive this delete because TRACKNUMBER still comes from it; preparation
    // then rewrites it without the total.
    ASSERT_TRUE(tags.Delete(u"TOTALTRACKS"));
    EXPECT_GE(tag.FrameExists("TRCK"), 0);  // the number still comes from it
    PrepareID3v2Tag(tags);
    EXPECT_EQ(tag.GetText("TRCK"), u"3");

    ASSERT_TRUE(tags.Delete(u"TRACKNUMBER"));
    // Deleting the last item taken from TRCK removes the frame at once, without a preparation.
    EXPECT_EQ(tag.FrameExists("TRCK"), -1);

    // After the two track items are gone, the last item is the b@x rating; both POPM carry 196,
    // yet only b@x's frame may go.
    ASSERT_TRUE(tags.Delete(tags.Count() - 1));  // the second rating, equal to the first
    uint8_t rating = 0;
    uint32_t counter = 0;
    EXPECT_EQ(tag.FrameTypeCount("POPM"), 1);
    EXPECT_GE(tag.FindPopularimeter(u"a@x", rating, counter), 0);
}

TEST(ID3v2Mapping, LoadingReplacesWhatOtherFormatsLoaded) {
    TTags tags;
    // Both names must be replaced by the ID3v2 ARTIST, as must MyField by myfield, so a loaded
    // frame replaces items whose names differ only in case. ALBUM has no frame and stays at the
    // front.
    tags.Add(u"ARTIST")->Value = u"from ID3v1";
    tags.Add(u"artist")->Value = u"from APEv2";
    tags.Add(u"MyField")->Value = u"other";
    tags.Add(u"ALBUM")->Value = u"kept";
    // A picture from another format is replaced by the tag's one picture, which is renamed "Cover
    // art 1".
    tags.AddCoverArt(u"APE picture");
    tags.Native<TID3v2Tag>().SetText("TPE1", u"from ID3v2", teUnicode);
    tags.Native<TID3v2Tag>().SetUserDefinedTextInformation(tags.Native<TID3v2Tag>().AddFrame("TXXX"), u"myfield", u"mine", teUnicode);
    TMemoryStream png(kPng);
    tags.Native<TID3v2Tag>().SetCoverPictureFromStream(tags.Native<TID3v2Tag>().AddFrame("APIC"), u"", png, u"image/png", 0);
    tags.Native<TID3v2Tag>().AddFrameEx("SEBR")->SetData(TBytes(12, 0));
    LoadID3v2Tags(tags);
    EXPECT_EQ(ItemsOf(tags), (std::vector<TItem>{{u"ALBUM", u"kept"},
                                                 {u"ARTIST", u"from ID3v2"},
                                                 {u"myfield", u"mine", u"", u"myfield", ettTXXX}}));
    ASSERT_EQ(tags.CoverArtCount(), 1);
    EXPECT_EQ(tags.CoverArts[0]->Name, u"Cover art 1");
    EXPECT_GE(tags.Native<TID3v2Tag>().FrameExists("SEBR"), 0);  // no item of the user's touches it
}

TEST(ID3v2Mapping, OnlyPicturesWhenAsked) {
    TTags tags;
    // With OnlyParseCoverArts set, the load produces no items but still takes the pictures.
    tags.OnlyParseCoverArts = true;
    FillEveryKind(tags.Native<TID3v2Tag>());
    LoadID3v2Tags(tags);
    EXPECT_EQ(tags.Count(), 0);
    EXPECT_EQ(tags.CoverArtCount(), 1);

    TTags noPictures;
    noPictures.ParseCoverArts = false;
    FillEveryKind(noPictures.Native<TID3v2Tag>());
    LoadID3v2Tags(noPictures);
    EXPECT_EQ(noPictures.CoverArtCount(), 0);
    // Pictures the container never took are not taken from the tag either.
    PrepareID3v2Tag(noPictures);
    // The APIC frame is still in the native tag after preparation, and an explicit
    // LoadID3v2CoverArts can still read it.
    EXPECT_EQ(noPictures.Native<TID3v2Tag>().CoverArtCount(), 1);
    EXPECT_TRUE(LoadID3v2CoverArts(noPictures, noPictures.Native<TID3v2Tag>()));
    EXPECT_EQ(noPictures.CoverArtCount(), 1);
}

TEST(ID3v2Mapping, PicturesReplaceTheTagsPicturesInOrder) {
    TTags tags;
    TMemoryStream old(Bytes("\xFF\xD8old"s));
    tags.Native<TID3v2Tag>().SetCoverPictureFromStream(tags.Native<TID3v2Tag>().AddFrame("APIC"), u"a", old, u"image/jpeg", 3);
    tags.Native<TID3v2Tag>().SetText("TIT2", u"between", teUnicode);
    tags.Native<TID3v2Tag>().SetCoverPictureFromStream(tags.Native<TID3v2Tag>().AddFrame("APIC"), u"b", old, u"image/jpeg", 4);
    TMemoryStream png(kPng);
    // An empty MIME type is filled in from the data (image/png). An empty description is written
    // as "No description", and cover type 6 is kept.
    TCoverArt* picture = tags.AddCoverArt(u"mine", png, u"");  // no MIME type: found from the data
    picture->PictureFormat = tpfUnknown;
    picture->CoverType = 6;
    PrepareID3v2Tag(tags);
    // Both old APIC frames give way to the single cover art. It sits at index 0, where the first
    // old picture was, ahead of TIT2.
    ASSERT_EQ(tags.Native<TID3v2Tag>().CoverArtCount(), 1);
    EXPECT_EQ(tags.Native<TID3v2Tag>().FrameExists("APIC"), 0);  // in the first picture's place
    TMemoryStream data;
    std::u16string mime, description;
    uint32_t type = 0;
    EXPECT_TRUE(tags.Native<TID3v2Tag>().GetCoverPictureStream(0, data, mime, description, type));
    EXPECT_EQ(mime, u"image/png");
    EXPECT_EQ(description, u"No description");
    EXPECT_EQ(type, 6u);
    EXPECT_EQ(data.Bytes(), kPng);
}

TEST(ID3v2Mapping, DeletingAnItemDeletesItsFrames) {
    struct TCase {
        TItem Item;
        const char* GoneFrame;
        int FramesLeft;
    };
    // Each case starts from eight frames, so 7 means exactly one frame went. Values match
    // regardless of case ("A\r\nB" matches myfield's a, b, and HTTP matches http), but a partial
    // value or a different rating matches nothing.
    const std::vector<TCase> cases = {
        {{u"ARTIST", u"x"}, "TPE1", 7},
        {{u"DATE", u"x"}, "TYER", 7},
        {{u"MyField", u"A\r\nB", u"", u"MyField", ettTXXX}, "TXXX", 7},
        {{u"MyField", u"A", u"", u"MyField", ettTXXX}, nullptr, 8},  // another value: not this frame
        {{u"URL", u"HTTP://bare", u"", u"", ettWXXX}, "WXXX", 7},
        {{u"PLAYCOUNT", u"5"}, "PCNT", 7},
        {{u"RATING", u"196"}, "POPM", 7},
        {{u"RATING", u"1"}, nullptr, 8},
        {{u"UNKNOWN", u"x"}, nullptr, 8},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Item));
        TID3v2Frames frames;
        frames.SetText("TPE1", u"x", teUnicode);
        frames.SetText("TYER", u"2000", teUnicode);
        frames.SetUserDefinedTextInformationMultiple(frames.AddFrame("TXXX"), u"myfield", {u"a", u"b"}, teUnicode);
        frames.SetUserDefinedURLLink(frames.AddFrame("WXXX"), u"http://bare", u"", teUnicode);
        frames.SetPlayCount("PCNT", 5);
        frames.SetPopularimeter(frames.AddFrame("POPM"), u"", 196, 0);
        frames.SetText("TIT2", u"x", teUnicode);
        frames.SetText("TALB", u"x", teUnicode);
        TTags owner;
        TTag item(&owner);
        item.Name = c.Item.Name;
        item.Value = c.Item.Value;
        item.Description = c.Item.Description;
        item.ExtTagType = c.Item.Type;
        // Works on the frame list directly, picking frames by the item's name, value, description
        // and type.
        DeleteID3v2FramesOf(frames, item);
        EXPECT_EQ(frames.FrameCount(), c.FramesLeft);
        if (c.GoneFrame != nullptr) {
            EXPECT_EQ(frames.FrameExists(c.GoneFrame), -1);
        }
    }
}

// A version 2.2 tag from memory: its frames load under their 2.3 names.
TEST(ID3v2Mapping, Version22TagLoads) {
    // Builds a version 2.2 frame, made of a three-character ID and a three-byte size. Only the
    // last size byte is filled, so the data must stay under 256 bytes.
    auto frame = [](const char* id, const TBytes& data) {
        return test::Concat({Bytes(id), {0, 0, static_cast<uint8_t>(data.size())}, data});
    };
    // COM holds encoding 0, language eng, description "d" and text "cm". PIC holds encoding 0, the
    // three-letter image format PNG, picture type 3 and an empty description before the data.
    const TBytes frames = test::Concat({frame("TT2", Bytes("\x00Title"s)), frame("TRK", Bytes("\x00" "2/9"s)),
                                        frame("COM", Bytes("\x00" "engd\x00" "cm"s)),
                                        frame("PIC", test::Concat({Bytes("\x00PNG\x03\x00"s), kPng}))});
    const TBytes tag = test::WrapInTag(2, 0, frames);
    TTags tags;
    ASSERT_EQ(tags.LoadFromMemory(tag.data(), static_cast<int64_t>(tag.size())), 0);
    // TT2, TRK and COM load as if they were TIT2, TRCK and COMM, and "2/9" splits into number and
    // total.
    EXPECT_EQ(ItemsOf(tags), (std::vector<TItem>{{u"TITLE", u"Title"},
                                                 {u"TRACKNUMBER", u"2"},
                                                 {u"TOTALTRACKS", u"9"},
                                                 {u"COMMENT", u"cm", u"eng", u"d"}}));
    ASSERT_EQ(tags.CoverArtCount(), 1);
    // The MIME type comes from the three-letter PNG format of the 2.2 picture frame.
    EXPECT_EQ(tags.CoverArts[0]->MIMEType, u"image/png");
}

}  // namespace
}  // namespace velmora
