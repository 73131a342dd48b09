// The container's item and picture operations.
#include <gtest/gtest.h>

#include "tags/core/ScopedFormatBindings.h"
#include "tags/core/Tags.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/core/FakeBinding.h"

namespace velmora {
namespace {

using testing::TCallLog;
using testing::TFakeBinding;
using testing::TScratchFolder;

// Two stand-in formats, so that deep deletion can be watched.
class TagsList : public ::testing::Test {
protected:
    // Constructed before the two bindings that record into it.
    TCallLog Log;
    TFakeBinding APEv2{ttAPEv2, Log, kAPEv2Results};
    TFakeBinding ID3v2{ttID3v2, Log};
    // Only these two bindings are active, so each deep deletion logs exactly two entries, APEv2
    // then ID3v2.
    TScopedFormatBindings Formats{{&APEv2, &ID3v2}};
    TTags Tags;

    // Tags.Add appends an item with an empty value; this helper sets the value and returns the
    // item for further changes.
    TTag* Add(const std::u16string& name, const std::u16string& value) {
        TTag* item = Tags.Add(name);
        item->Value = value;
        return item;
    }
    // Collects the value of every item whose name matches under SameText, in list order.
    std::vector<std::u16string> Values(const std::u16string& name) const {
        std::vector<std::u16string> values;
        for (const auto& item : Tags.Tags)
            if (SameText(item->Name, name)) values.push_back(item->Value);
        return values;
    }
};

TEST_F(TagsList, SetTextWithEmptyTextDeletesOnlyTheFirstItemOfTheName) {
    // Empty text for a missing name returns -1, creates nothing and asks no binding.
    EXPECT_EQ(Tags.SetText(u"TITLE", u""), -1);
    EXPECT_EQ(Tags.Count(), 0);
    EXPECT_TRUE(Log.empty());

    Add(u"ARTIST", u"x");
    Add(u"TITLE", u"first");
    Add(u"TITLE", u"second");
    // The lookup ignores case, so "title" finds the first TITLE and deletes it; the result is
    // still -1, and "second" remains.
    EXPECT_EQ(Tags.SetText(u"title", u""), -1);
    EXPECT_EQ(Values(u"TITLE"), std::vector<std::u16string>{u"second"});
    // Deep: every format is asked to drop the native fields of that item.
    EXPECT_EQ(Log, (TCallLog{"deep ttAPEv2 TITLE=first", "deep ttID3v2 TITLE=first"}));
}

TEST_F(TagsList, SetTextChangesTheFirstItemOrAppends) {
    Add(u"TITLE", u"a");
    Add(u"TITLE", u"b");
    // Non-empty text overwrites the first match and returns its index, 0; a new name is appended
    // and returns its index, here 2.
    EXPECT_EQ(Tags.SetText(u"Title", u"new"), 0);
    EXPECT_EQ(Values(u"TITLE"), (std::vector<std::u16string>{u"new", u"b"}));
    EXPECT_EQ(Tags.SetText(u"ALBUM", u"c"), 2);
    EXPECT_EQ(Tags.Tags[2]->Name, u"ALBUM");
    EXPECT_TRUE(Log.empty());
}

TEST_F(TagsList, NamesMatchIgnoringTheCaseOfAToZOnly) {
    Add(u"TITLE", u"t");
    Add(u"CAF\u00C9", u"c");
    EXPECT_EQ(Tags.GetText(u"title"), u"t");
    EXPECT_EQ(Tags.GetText(u"caf\u00C9"), u"c");
    EXPECT_EQ(Tags.GetText(u"caf\u00E9"), u"");  // é is not folded to É
    EXPECT_EQ(Tags.Exists(u"CAF\u00E9"), -1);
    EXPECT_EQ(Tags.Tag(u"TITLE "), nullptr);      // whole strings, no trimming
    EXPECT_EQ(Tags.GetText(u"missing"), u"");
}

TEST_F(TagsList, DuplicateNamesAreSeparateItemsAndLookupsGiveTheFirst) {
    TTag* first = Add(u"ARTIST", u"A");
    // Add never merges, so a name that differs only in case makes a second item.
    Add(u"artist", u"B");
    EXPECT_EQ(Tags.Count(), 2);
    EXPECT_EQ(Tags.TypeCount(u"Artist"), 2);
    EXPECT_EQ(Tags.Tag(u"ARTIST"), first);
    EXPECT_EQ(Tags.Exists(u"ARTIST"), 0);
    EXPECT_EQ(Tags.Tags[1]->GetIndex(), 1);
    // An item constructed against Tags but not in its list reports index -1.
    TTag loose(&Tags);
    EXPECT_EQ(loose.GetIndex(), -1);
}

TEST_F(TagsList, GetMultipleListDropsValuesThatDifferOnlyInCase) {
    Add(u"ARTIST", u"A");
    Add(u"GENRE", u"Rock");
    Add(u"ARTIST", u"a");
    Add(u"Artist", u"B");
    // The list starts non-empty to show it is replaced: "a" is dropped as a case-insensitive
    // duplicate of "A", GENRE is skipped, and a missing name empties the list and returns false.
    TStringList list{u"stale"};
    EXPECT_TRUE(Tags.GetMultipleList(u"ARTIST", list));
    EXPECT_EQ(list, (TStringList{u"A", u"B"}));
    EXPECT_FALSE(Tags.GetMultipleList(u"ALBUM", list));
    EXPECT_TRUE(list.empty());
    // ItemAlreadyOnList compares whole strings ignoring case: "ROCK" matches "rock", but "x " with
    // its trailing space does not match "x".
    EXPECT_TRUE(TTags::ItemAlreadyOnList({u"x", u"ROCK"}, u"rock"));
    EXPECT_FALSE(TTags::ItemAlreadyOnList({u"x"}, u"x "));
}

TEST_F(TagsList, ListValuesAreStoredAsLinePairs) {
    TTag* item = Add(u"TIPL", u"");
    // Each entry splits at its first '=' into two lines, each ended by CR LF: "mix=B=C" keeps
    // "B=C" as the value and "engineer=" gives an empty value line.
    item->SetAsList({u"producer=A", u"mix=B=C", u"engineer="});
    EXPECT_EQ(item->Value, u"producer\r\nA\r\nmix\r\nB=C\r\nengineer\r\n\r\n");
    TStringList back{u"stale"};
    // GetList rebuilds the name=value pairs and overwrites "stale".
    EXPECT_TRUE(item->GetList(back));
    EXPECT_EQ(back, (TStringList{u"producer=A", u"mix=B=C", u"engineer="}));

    // An odd last line is dropped; the ID3v2 form without a final CR LF reads the same.
    item->Value = u"producer\r\nA\r\nmix";
    // Lines pair up two at a time; "mix" has no partner and is dropped.
    item->GetList(back);
    EXPECT_EQ(back, TStringList{u"producer=A"});
    item->Value = u"producer\r\nA";
    item->GetList(back);
    EXPECT_EQ(back, TStringList{u"producer=A"});
}

TEST_F(TagsList, SetListAndGetListFollowSetText) {
    TStringList untouched{u"keep"};
    // A missing name returns -1 and leaves the caller's list untouched.
    EXPECT_EQ(Tags.GetList(u"TMCL", untouched), -1);
    EXPECT_EQ(untouched, TStringList{u"keep"});
    // An empty list makes empty text, which like SetText for a missing name returns -1.
    EXPECT_EQ(Tags.SetList(u"TMCL", {}), -1);
    EXPECT_EQ(Tags.SetList(u"TMCL", {u""}), -1);  // its text is empty too
    EXPECT_EQ(Tags.Count(), 0);

    EXPECT_EQ(Tags.SetList(u"TMCL", {u"piano=X"}), 0);
    TStringList list;
    EXPECT_EQ(Tags.GetList(u"tmcl", list), 0);
    EXPECT_EQ(list, TStringList{u"piano=X"});
    // A second SetList replaces the one TMCL item's text instead of adding an item.
    EXPECT_EQ(Tags.SetList(u"TMCL", {u"drums=Y"}), 0);
    EXPECT_EQ(Tags.GetText(u"TMCL"), u"drums\r\nY\r\n");
    // An empty list deletes the item deeply, giving the two log entries checked below.
    EXPECT_EQ(Tags.SetList(u"TMCL", {}), -1);
    EXPECT_EQ(Tags.Count(), 0);
    EXPECT_EQ(Log.size(), 2u);  // deleted deeply, in both formats
}

TEST_F(TagsList, DeleteIsDeepWhileRemoveTouchesOnlyTheList) {
    Add(u"TITLE", u"a");
    Add(u"ALBUM", u"");
    Add(u"TITLE", u"b");
    Add(u"GENRE", u"");
    // Out-of-range indexes and missing names return false and reach no binding.
    EXPECT_FALSE(Tags.Delete(4));
    EXPECT_FALSE(Tags.Delete(-1));
    EXPECT_FALSE(Tags.Delete(u"missing"));
    EXPECT_FALSE(Tags.Remove(4));
    EXPECT_TRUE(Log.empty());

    Tags.RemoveEmptyTags();  // deep, from the last item to the first
    EXPECT_EQ(Log, (TCallLog{"deep ttAPEv2 GENRE=", "deep ttID3v2 GENRE=", "deep ttAPEv2 ALBUM=",
                             "deep ttID3v2 ALBUM="}));
    Log.clear();
    // Clear with a name matches it ignoring case and returns how many items it deleted.
    EXPECT_EQ(Tags.Clear(u"title"), 2);  // also from the last
    EXPECT_EQ(Log, (TCallLog{"deep ttAPEv2 TITLE=b", "deep ttID3v2 TITLE=b", "deep ttAPEv2 TITLE=a",
                             "deep ttID3v2 TITLE=a"}));
    EXPECT_EQ(Tags.Count(), 0);

    Log.clear();
    // Remove takes items out of the list without asking any binding; Delete on C asks both, two
    // entries.
    Add(u"A", u"1")->Remove();
    EXPECT_TRUE(Tags.Remove(Tags.Add(u"B")->GetIndex()));
    EXPECT_TRUE(Log.empty());
    EXPECT_TRUE(Add(u"C", u"3")->Delete());
    EXPECT_EQ(Log.size(), 2u);
    EXPECT_EQ(Tags.Count(), 0);
}

TEST_F(TagsList, ItemCopiesLeaveSortWithAndTheExtendedTypeBehind) {
    TTag* source = Add(u"MOOD", u"calm");
    source->Language = u"eng";
    source->Description = u"d";
    source->SortWith = u"s";
    source->ExtTagType = ettTXXX;
    // Assign copies Name, Value, Language and Description but keeps the target's own SortWith and
    // ExtTagType; Assign(nullptr) empties the copied fields and still returns true.
    TTag copy(&Tags);
    copy.SortWith = u"own";
    copy.ExtTagType = ettWXXX;
    EXPECT_TRUE(copy.Assign(source));
    EXPECT_EQ(copy.Name, u"MOOD");
    EXPECT_EQ(copy.Value, u"calm");
    EXPECT_EQ(copy.Language, u"eng");
    EXPECT_EQ(copy.Description, u"d");
    EXPECT_EQ(copy.SortWith, u"own");
    EXPECT_EQ(copy.ExtTagType, ettWXXX);
    EXPECT_TRUE(copy.Assign(nullptr));
    EXPECT_TRUE(copy.Name.empty() && copy.Value.empty() && copy.Language.empty());
    EXPECT_EQ(copy.SortWith, u"own");
}

TEST(PictureSignatures, PointerVariantNeedsMoreThanTwoBytesAndFourForTIFF) {
    struct TCase {
        std::vector<uint8_t> bytes;
        int64_t size;
        TTagPictureFormat format;
    };
    // The pointer variant needs at least three bytes for any signature and four for TIFF: two JPEG
    // bytes give unknown, the three-byte "MM\0" gives unknown, and "RIFF" matches nothing.
    const TCase cases[] = {
        {{0xFF, 0xD8}, 2, tpfUnknown},
        {{0xFF, 0xD8, 0xFF}, 3, tpfJPEG},
        {{'G', 'I', 'F'}, 3, tpfGIF},
        {{'B', 'M', 0}, 3, tpfBMP},
        {{0x89, 'P', 'N'}, 3, tpfPNG},
        {{'I', 'I', '*', 0}, 4, tpfTIFF},
        {{'M', 'M', 0, '*'}, 4, tpfTIFF},
        {{'M', 'M', 0}, 3, tpfUnknown},
        {{'R', 'I', 'F', 'F'}, 4, tpfUnknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        EXPECT_EQ(PicturePointerType(c.bytes.data(), c.size), c.format);
    }
    // A null pointer gives unknown whatever size is passed.
    EXPECT_EQ(PicturePointerType(nullptr, 100), tpfUnknown);
}

// The stream variant reads from the start wherever the stream sits and rewinds to 0 afterwards;
// unlike the pointer variant it knows JPEG from two bytes, while one byte, an empty stream or null
// give unknown.
TEST(PictureSignatures, StreamVariantRewindsAndToleratesShortStreams) {
    TMemoryStream tiff(testing::Bytes(std::string("MM\0*rest", 8)));
    tiff.SetPosition(5);
    EXPECT_EQ(PictureStreamType(&tiff), tpfTIFF);
    EXPECT_EQ(tiff.Position(), 0);
    TMemoryStream jpeg(std::vector<uint8_t>{0xFF, 0xD8});
    EXPECT_EQ(PictureStreamType(&jpeg), tpfJPEG);
    TMemoryStream oneByte(testing::Bytes("M"));
    EXPECT_EQ(PictureStreamType(&oneByte), tpfUnknown);
    EXPECT_EQ(oneByte.Position(), 0);
    TMemoryStream empty;
    EXPECT_EQ(PictureStreamType(&empty), tpfUnknown);
    EXPECT_EQ(PictureStreamType(nullptr), tpfUnknown);
}

TEST(PictureHelpers, MIMETypesAndTypeDescriptions) {
    // MIME matching ignores case but not spaces; "jpg" is taken as well as "jpeg", and
    // "image/tiff" maps to no format.
    const std::pair<std::u16string, TTagPictureFormat> mimes[] = {
        {u"image/jpeg", tpfJPEG}, {u"IMAGE/JPG", tpfJPEG}, {u"image/png", tpfPNG}, {u"image/Bmp", tpfBMP},
        {u"image/gif", tpfGIF},   {u"image/tiff", tpfUnknown}, {u"", tpfUnknown}, {u"image/jpeg ", tpfUnknown},
    };
    for (const auto& [mime, format] : mimes) EXPECT_EQ(PictureFormatFromMIMEType(mime), format) << Utf16ToUtf8(mime);

    // Descriptions must equal a type's text ignoring case: a trailing space or text not in the
    // list gives 0.
    EXPECT_EQ(PictureTypeFromDescription(u"cover (FRONT)"), 3u);
    EXPECT_EQ(PictureTypeFromDescription(u"A bright coloured fish"), 17u);
    EXPECT_EQ(PictureTypeFromDescription(u"Publisher/Studio logotype"), 20u);
    EXPECT_EQ(PictureTypeFromDescription(u"Cover (front) "), 0u);
    EXPECT_EQ(PictureTypeFromDescription(u"Back cover"), 0u);
    // Every type from 0 to 20 round-trips through its text; 21 has empty text.
    for (uint32_t type = 0; type <= 20; ++type)
        EXPECT_EQ(PictureTypeFromDescription(Ascii(PictureTypeText(type))), type);
    EXPECT_STREQ(PictureTypeText(21), "");
}

TEST_F(TagsList, PicturesAddedFromFilesTakeTheirTypeFromTheFirstBytes) {
    TScratchFolder folder;
    struct TCase {
        const char* file;
        std::string bytes;
        std::u16string mime;
        TTagPictureFormat format;
    };
    // The file name becomes the description and the MIME type follows the extension, while
    // PictureFormat follows the first bytes: the TIFF bytes give tpfUnknown and the two-byte
    // tiny.jpg is still JPEG.
    const TCase cases[] = {
        {"scan.tif", std::string("MM\0*tiff data", 13), u"image/tiff", tpfUnknown},
        {"cover.jpg", "\xFF\xD8\xFF\xE0jfif", u"image/jpeg", tpfJPEG},
        {"logo.png", "\x89PNG\r\n", u"image/png", tpfPNG},
        {"notes.txt", "hello", u"", tpfUnknown},
        {"tiny.jpg", "\xFF\xD8", u"image/jpeg", tpfJPEG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        testing::WriteFile(folder.Path(c.file), c.bytes);
        TCoverArt* picture = Tags.AddCoverArt(u"Cover art 1", folder.Path(c.file));
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->MIMEType, c.mime);
        EXPECT_EQ(picture->PictureFormat, c.format);
        EXPECT_EQ(picture->Description, Ascii(c.file));
        EXPECT_EQ(picture->Stream.Bytes(), testing::Bytes(c.bytes));
    }
    // A missing file returns nullptr and adds nothing, so only the five above count.
    EXPECT_EQ(Tags.AddCoverArt(u"x", folder.Path("missing.jpg")), nullptr);
    EXPECT_EQ(Tags.CoverArtCount(), 5);
}

TEST_F(TagsList, PicturesFromStreamsAreCopiedWhole) {
    TMemoryStream source(testing::Bytes("\x89PNG-picture"));
    source.SetPosition(7);
    // The source is copied from its start, not from position 7, and the copy is left at its end;
    // "image/PNG" gives PNG, the description defaults to "No description" and the cover type to 0.
    TCoverArt* picture = Tags.AddCoverArt(u"Cover art 1", source, u"image/PNG");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Stream.Bytes(), source.Bytes());
    EXPECT_EQ(picture->Stream.Position(), picture->Stream.GetSize());
    EXPECT_EQ(picture->PictureFormat, tpfPNG);
    EXPECT_EQ(picture->Description, u"No description");
    EXPECT_EQ(picture->CoverType, 0u);

    // CoverArt looks names up ignoring case and returns the first; deleting the second picture
    // keeps the first at index 0.
    Tags.AddCoverArt(u"COVER ART 1");
    EXPECT_EQ(Tags.CoverArt(u"cover art 1"), picture);  // the first of the name
    EXPECT_EQ(Tags.CoverArt(u"Cover art 2"), nullptr);
    EXPECT_FALSE(Tags.DeleteCoverArt(2));
    EXPECT_TRUE(Tags.CoverArts[1]->Delete());
    EXPECT_EQ(picture->GetIndex(), 0);
    EXPECT_EQ(Tags.CoverArtCount(), 1);
}

// A stream whose reads fail after its first bytes, as a failing disk would.
class TFailingStream : public TMemoryStream {
public:
    using TMemoryStream::TMemoryStream;
    // Returns at most 2 bytes per call and raises on any read not at position 0, so copying a
    // longer stream fails on its second read.
    int32_t Read(void* buffer, int32_t count) override {
        if (Position() > 0) throw EStreamError("read error");
        return TMemoryStream::Read(buffer, std::min(count, 2));
    }
};

TEST_F(TagsList, APictureWhoseStreamFailsIsNotAdded) {
    TFailingStream source(testing::Bytes("\xFF\xD8 and more"));
    // The error leaves AddCoverArt and no partly read picture stays in the list.
    EXPECT_THROW(Tags.AddCoverArt(u"Cover art 1", source, u"image/jpeg"), EStreamError);
    EXPECT_EQ(Tags.CoverArtCount(), 0);
}

TEST_F(TagsList, AssignCopiesItemsPicturesAndOnlyTheLoadedFormats) {
    TScratchFolder folder;
    testing::WriteFile(folder.Path("a.mp3"), "x");
    ID3v2.FileFields = {{u"TITLE", u"native"}};
    TTags source;
    source.LoadFromFile(folder.Path("a.mp3"));
    source.Tag(u"TITLE")->SortWith = u"sort";
    source.Tag(u"TITLE")->ExtTagType = ettTXXX;
    TCoverArt* picture = source.AddCoverArt(u"Cover art 1");
    picture->Stream.WriteBuffer("jpeg", 4);
    picture->CoverType = 3;
    picture->Width = 600;
    picture->MIMEType = u"image/jpeg";

    Add(u"OLD", u"gone");
    Tags.AddCoverArt(u"old picture");
    Log.clear();
    // Assign with true replaces the old items and pictures and copies the loaded state; only
    // ID3v2, the binding that loaded, is asked to copy its data.
    EXPECT_TRUE(Tags.Assign(source, true));
    EXPECT_EQ(Log, TCallLog{"assign ttID3v2"});
    EXPECT_EQ(Tags.FileName, source.FileName);
    EXPECT_TRUE(Tags.Loaded);
    EXPECT_TRUE(ID3v2.Loaded(Tags));
    EXPECT_FALSE(APEv2.Loaded(Tags));
    ASSERT_EQ(Tags.Count(), 1);
    EXPECT_EQ(Tags.GetText(u"TITLE"), u"native");
    // As with TTag::Assign, SortWith and ExtTagType are not copied.
    EXPECT_EQ(Tags.Tags[0]->SortWith, u"");
    EXPECT_EQ(Tags.Tags[0]->ExtTagType, ettUnknown);
    ASSERT_EQ(Tags.CoverArtCount(), 1);
    TCoverArt& copy = *Tags.CoverArts[0];
    EXPECT_EQ(copy.Name, u"Cover art 1");
    EXPECT_EQ(copy.Stream.Bytes(), testing::Bytes("jpeg"));
    EXPECT_EQ(copy.Stream.Position(), 0);  // picture copies are rewound
    EXPECT_EQ(copy.CoverType, 3u);
    EXPECT_EQ(copy.Width, 600u);
    EXPECT_EQ(copy.MIMEType, u"image/jpeg");

    // With false, pictures are not copied and the existing one is cleared.
    EXPECT_TRUE(Tags.Assign(source, false));
    EXPECT_EQ(Tags.CoverArtCount(), 0);
    // With true, AssignCoverArts appends, so two calls give two copies; with false and an empty
    // source it returns false and leaves none.
    EXPECT_TRUE(Tags.AssignCoverArts(source, true));
    EXPECT_TRUE(Tags.AssignCoverArts(source, true));
    EXPECT_EQ(Tags.CoverArtCount(), 2);
    TTags empty;
    EXPECT_FALSE(Tags.AssignCoverArts(empty, false));
    EXPECT_EQ(Tags.CoverArtCount(), 0);
    // Assigning the container to itself keeps its one item.
    EXPECT_TRUE(Tags.Assign(Tags, true));  // onto itself: nothing lost
    EXPECT_EQ(Tags.Count(), 1);
}

TEST_F(TagsList, ParsedMarksAreResetOnItemsAndPictures) {
    Add(u"A", u"1")->AlreadyParsed = true;
    Tags.AddCoverArt(u"p")->AlreadyParsed = true;
    // Clears AlreadyParsed on items and pictures alike.
    Tags.ReSetAlreadyParsedState();
    EXPECT_FALSE(Tags.Tags[0]->AlreadyParsed);
    EXPECT_FALSE(Tags.CoverArts[0]->AlreadyParsed);
}

}  // namespace
}  // namespace velmora
