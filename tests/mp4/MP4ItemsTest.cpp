// Item atoms and their typed fields, and the Xtra atom, as bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "tags/mp4/MP4Tag.h"
#include "tests/mp4/MP4TestSupport.h"

namespace velmora {
namespace {

using namespace test;

// Serializes one atom through its own Write, so a test compares the exact bytes a save would
// produce, header included.
TBytes Written(const TMP4Atom& atom) {
    TBytes out;
    atom.Write(out);
    return out;
}

// Gives the payload of the first data child of the first atom with that code, or no bytes when the
// atom is absent or has no data, so a missing item compares equal to an empty value.
TBytes FirstValue(const TMP4Tag& tag, const char* code) {
    const TMP4Atom* atom = tag.FindAtom(code);
    return atom && !atom->Datas.empty() ? atom->Datas.front()->Data : TBytes{};
}

// Builds an item atom by hand: a big-endian 32-bit size that counts its own 8-byte header, then
// the four-byte code, then the children; with one 19-byte data child the size field is 27.
TBytes ItemAtom(const std::string& code, const TBytes& children) {
    return Join({U32(static_cast<uint32_t>(8 + children.size())), Bytes(code), children});
}

// A data atom body starts with a 32-bit type and a 32-bit locale before the value, so "One" with
// type 1 gives 8 + 4 + 4 + 3 = 19 bytes.
TBytes DataAtom(uint32_t type, uint32_t locale, const TBytes& value) { return Atom("data", Join({U32(type), U32(locale), value})); }

// Reads one item from its bytes, as a load does.
void ReadItem(TMP4Atom& atom, const TBytes& bytes) {
    // The whole buffer is the limit for the header, so a size that runs past the bytes fails here
    // or in Read.
    auto header = DecodeAtomHeader(bytes, 0, static_cast<int64_t>(bytes.size()));
    ASSERT_TRUE(header);
    atom.Read(bytes, 0, *header, true);
}

TEST(MP4Items, TrackAndDiscPairs) {
    TMP4Tag tag;
    tag.SetTrack(3, 12);
    tag.SetDisc(1, 2);
    // trkn holds two zero bytes, the 16-bit track, the 16-bit total and two more zero bytes; disk
    // has the same layout without the trailing pair, hence 6 bytes.
    EXPECT_EQ(FirstValue(tag, "trkn"), (TBytes{0, 0, 0, 3, 0, 12, 0, 0}));
    EXPECT_EQ(FirstValue(tag, "disk"), (TBytes{0, 0, 0, 1, 0, 2}));
    EXPECT_EQ(tag.FindAtom("trkn")->Datas.front()->DataType, mp4type::kImplicit);
    EXPECT_EQ(tag.GetTrack(), 3);
    EXPECT_EQ(tag.GetTotalTracks(), 12);
    EXPECT_EQ(tag.GetTotalDiscs(), 2);
    // A zero track with a zero total removes the item rather than storing zeros.
    tag.SetTrack(0, 0);
    EXPECT_EQ(tag.FindAtom("trkn"), nullptr);
}

TEST(MP4Items, GenreIsNumberedWhenTheTableHasIt) {
    struct TCase {
        const char16_t* Genre;
        const char* Code;
        TBytes Value;
    };
    const std::vector<TCase> cases = {
        {u"rock", "gnre", {0, 18}},
        {u"Krautrock", "gnre", {0, 170}},
        {u"Chiptune", "\xA9gen", Bytes("Chiptune")},
    };
    for (const TCase& c : cases) {
        TMP4Tag tag;
        // Both genre forms exist beforehand, so a Count of 1 afterwards shows SetGenre removes
        // whichever form it does not write.
        tag.AddAtom("gnre")->SetInteger16(1);
        tag.SetText("\xA9gen", u"Old");
        tag.SetGenre(c.Genre);
        EXPECT_EQ(tag.Count(), 1);
        EXPECT_EQ(FirstValue(tag, c.Code), c.Value);
    }
    TMP4Tag tag;
    tag.SetGenre(u"rock");
    // The lowercase input matched the table, and reading back gives the table's spelling rather
    // than the caller's.
    EXPECT_EQ(tag.GetGenre(), u"Rock");
    tag.SetGenre(u"");
    EXPECT_EQ(tag.Count(), 0);
}

TEST(MP4Items, TextAndIntegers) {
    TMP4Tag tag;
    tag.SetText("\xA9nam", u"Title");
    // Setting empty text removes the item instead of keeping an empty data atom.
    tag.SetText("\xA9nam", u"");
    EXPECT_EQ(tag.FindAtom("\xA9nam"), nullptr);

    // A number is written as the big-endian integer type (21).
    tag.SetInteger16("tmpo", 120);
    EXPECT_EQ(tag.FindAtom("tmpo")->Datas.front()->DataType, mp4type::kInteger);
    EXPECT_EQ(FirstValue(tag, "tmpo"), (TBytes{0, 120}));

    TMP4Atom item(nullptr, FourCC("test"));
    TMP4AtomData& data = *item.AddData();
    data.DataType = mp4type::kInteger;
    data.Data = {0, 0, 1, 0};
    // Four bytes under the integer type read big-endian: 0x00000100 is 256.
    EXPECT_EQ(item.GetText(), u"256");
    data.DataType = mp4type::kUtf8;
    // The type, not the bytes, decides how GetText reads the value; the same bytes as UTF-8 become
    // control characters.
    EXPECT_EQ(item.GetText(), Utf8ToUtf16(std::string("\0\0\1\0", 4)));
    data.DataType = mp4type::kInteger;
    data.Data = {1};
    EXPECT_EQ(item.GetInteger16(), 256);  // a missing byte reads as 0
    // Three bytes are not a width the integer reader takes, so GetInteger fails and GetText gives
    // an empty string.
    data.Data = {1, 2, 3};
    uint64_t value = 0;
    EXPECT_FALSE(item.GetInteger(value));
    EXPECT_EQ(item.GetText(), u"");
}

TEST(MP4Items, MediaKindIsOneByte) {
    TMP4Tag tag;
    tag.AddAtom("stik")->SetInteger8(1);
    // A one-byte value of 1 reads as "Music"; names go through a table keyed by the stik number.
    EXPECT_EQ(tag.GetMediaType(), u"Music");
    tag.SetMediaType(u"TV Show");
    EXPECT_EQ(FirstValue(tag, "stik"), TBytes{10});
    // Name lookup is case-sensitive, so an unmatched name leaves the stored value as it was.
    tag.SetMediaType(u"tv show");  // names are exact
    EXPECT_EQ(FirstValue(tag, "stik"), TBytes{10});
    tag.SetMediaType(u"Movie");
    EXPECT_EQ(FirstValue(tag, "stik"), TBytes{9});
    tag.FindAtom("stik")->Datas.front()->Data = {0, 0, 0, 0};
    EXPECT_EQ(tag.GetMediaType(), u"Movie");
}

TEST(MP4Items, PurchaseCountry) {
    TMP4Tag tag;
    tag.SetPurchaseCountry(u"Germany");
    // The country is stored as one big-endian four-byte number and read back through the same name
    // table.
    EXPECT_EQ(FirstValue(tag, "sfID"), (TBytes{0, 2, 0x30, 0x53}));
    EXPECT_EQ(tag.GetPurchaseCountry(), u"Germany");
    // A number with no name in the table comes back as its digits, while an unknown name leaves
    // nothing the getter can name.
    tag.SetPurchaseCountry(u"143499");
    EXPECT_EQ(tag.GetPurchaseCountry(), u"143499");
    tag.SetPurchaseCountry(u"Atlantis");
    EXPECT_EQ(tag.GetPurchaseCountry(), u"");
}

TEST(MP4Items, ItemWithTwoDataAtomsGivesTheFirstAndKeepsTheSecond) {
    // The second data atom carries a nonzero locale so the test can see whether its bytes survive
    // rewrites of the item.
    const TBytes second = DataAtom(1, 0x00050000, Bytes("Two"));
    const TBytes bytes = ItemAtom("\xA9" "ART", Join({DataAtom(1, 0, Bytes("One")), second}));
    TMP4Atom item(nullptr);
    ReadItem(item, bytes);
    // GetText reads only the first data atom; GetTexts reads each of them in order.
    EXPECT_EQ(item.GetText(), u"One");
    EXPECT_EQ(item.GetTexts(), (TStringList{u"One", u"Two"}));
    // SetText replaces only the first value and leaves later data atoms, locale included, byte for
    // byte.
    item.SetText(u"Uno");
    EXPECT_EQ(Written(item), ItemAtom("\xA9" "ART", Join({DataAtom(1, 0, Bytes("Uno")), second})));
    item.SetTexts({u"Uno", u"Two"});  // a value that reads the same keeps its bytes, locale included
    EXPECT_EQ(Written(item), ItemAtom("\xA9" "ART", Join({DataAtom(1, 0, Bytes("Uno")), second})));
    // A shorter list drops the surplus data atoms.
    item.SetTexts({u"Uno"});
    EXPECT_EQ(item.Count(), 1);
}

TEST(MP4Items, FreeformItems) {
    // A freeform item holds mean and name full atoms, each with a version and flags word, before
    // its data atom.
    const TBytes bytes = ItemAtom("----", Join({FullAtom("mean", Bytes("com.apple.iTunes")),
                                                FullAtom("name", Bytes("iTunSMPB")), DataAtom(1, 0, Bytes("gapl"))}));
    TMP4Tag tag;
    ReadItem(*tag.AddAtom("----"), bytes);
    // Both mean and name match regardless of case.
    EXPECT_NE(tag.FindAtomCommon("----", u"itunsmpb", u"COM.APPLE.ITUNES"), nullptr);
    EXPECT_EQ(tag.GetCommon(u"ITUNSMPB", u"com.apple.itunes"), u"gapl");
    // Read then Write gives the same bytes, so the mean and name children round-trip unchanged.
    EXPECT_EQ(Written(*tag.Atoms.front()), bytes);
    EXPECT_TRUE(tag.DeleteAtomCommon("----", u"iTunSMPB", u"com.apple.iTunes"));
    EXPECT_EQ(tag.Count(), 0);
}

TEST(MP4Items, ShortAndOverlongChildren) {
    // A data atom of 8 to 15 bytes keeps what it has of type and locale.
    const TBytes typeAndLocale = {0, 0, 0, 1, 0, 0, 0};
    // Bodies of 0, 3, 4 and 7 bytes cover no type, a partial type, a full type without locale, and
    // a partial locale.
    for (long body : {0, 3, 4, 7}) {
        SCOPED_TRACE(body);
        const TBytes data = Atom("data", TBytes(typeAndLocale.begin(), typeAndLocale.begin() + body));
        TMP4Atom item(nullptr);
        ReadItem(item, ItemAtom("\xA9" "nam", data));
        ASSERT_EQ(item.Count(), 1);
        // The type is taken only once all four of its bytes are there (big-endian 1); shorter
        // bodies leave it 0, and the value is empty in every case.
        EXPECT_EQ(item.Datas.front()->DataType, body >= 4 ? 1u : 0u);
        EXPECT_TRUE(item.Datas.front()->Data.empty());
    }
    TMP4Atom item(nullptr);
    // The item claims 20 bytes but its data child claims 40, past the end of its parent, so the
    // reader throws instead of reading beyond the item.
    const TBytes overlong = Join({U32(8 + 12), Bytes("\xA9" "nam"), U32(40), Bytes("data"), U32(1)});
    try {
        ReadItem(item, overlong);
        ADD_FAILURE() << "an overlong data atom was read";
    } catch (const EMP4Corrupted& error) {
        EXPECT_STREQ(error.what(), "Corrupted MP4 file. Atom name: data");
    }
}

TEST(MP4Items, ListValues) {
    TMP4Tag tag;
    tag.SetList("TIPL", {u"producer=A", u"mix=B"});
    // Each "key=value" entry is stored as key, CRLF, value, CRLF in one UTF-8 value, and GetList
    // splits it back into the pairs.
    EXPECT_EQ(FirstValue(tag, "TIPL"), Bytes("producer\r\nA\r\nmix\r\nB\r\n"));
    TStringList list;
    EXPECT_TRUE(tag.GetList("TIPL", list));
    EXPECT_EQ(list, (TStringList{u"producer=A", u"mix=B"}));
}

TEST(MP4Items, MultipleValuesAndMerging) {
    TMP4Tag tag;
    tag.SetMultipleValuesMultipleAtoms("\xA9" "ART", {u"A", u"B"});
    TStringList values;
    EXPECT_TRUE(tag.GetMultipleValuesMultipleAtoms("\xA9" "ART", values));
    EXPECT_EQ(values, (TStringList{u"A", u"B"}));
    // The comma-separated form replaces the separate data atoms with one value joined by ", ".
    tag.SetMultipleValuesCommaSeparated("\xA9" "ART", {u"A", u"B"});
    EXPECT_EQ(tag.GetText("\xA9" "ART"), u"A, B");
    EXPECT_EQ(tag.Count(), 1);

    TMP4Tag other;
    other.SetText("\xA9" "ART", u"Other");
    other.SetText("\xA9" "alb", u"Album");
    other.SetTextXtra(u"WM/Producer", u"P", false);
    TMP4Tag kept;
    kept.Assign(tag);
    // Keeping the original leaves existing items alone but still adds items the target lacks.
    kept.MergeTags(other, mp4mmKeepOriginal);
    EXPECT_EQ(kept.GetText("\xA9" "ART"), u"A, B");
    EXPECT_EQ(kept.GetText("\xA9" "alb"), u"Album");
    // Replace takes the other tag's value for items both have, and brings over its Xtra fields
    // too.
    tag.MergeTags(other, mp4mmReplace);
    EXPECT_EQ(tag.GetText("\xA9" "ART"), u"Other");
    EXPECT_EQ(tag.GetTextXtra(u"WM/Producer", false), u"P");
}

// The Xtra atom

TBytes XtraEntry(const std::string& name, const std::vector<std::pair<uint16_t, TBytes>>& properties) {
    // An Xtra entry is a 32-bit size counting itself, a name length and name, a property count,
    // then each property as a 32-bit size (6 plus the value, for the size and type fields), a
    // big-endian 16-bit type and the value.
    TBytes body = Join({U32(static_cast<uint32_t>(name.size())), Bytes(name), U32(static_cast<uint32_t>(properties.size()))});
    for (const auto& [type, value] : properties)
        body = Join({body, U32(static_cast<uint32_t>(6 + value.size())), {static_cast<uint8_t>(type >> 8), static_cast<uint8_t>(type)}, value});
    return Join({U32(static_cast<uint32_t>(4 + body.size())), body});
}

TBytes Utf16(const std::u16string& text, bool terminated) {
    TBytes bytes;
    // Text in Xtra properties is UTF-16 little-endian, low byte first; the terminator is two zero
    // bytes.
    for (char16_t c : text) bytes.insert(bytes.end(), {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8)});
    if (terminated) bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

TEST(MP4Xtra, FieldsReadAndWriteBack) {
    const TBytes guid = {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    const TBytes body = Join({XtraEntry("WM/SubTitle", {{8, Utf16(u"abc", true)}}),
                              XtraEntry("WM/Category", {{8, Utf16(u"A", true)}, {8, Utf16(u"B", true)}}),
                              XtraEntry("WM/SharedUserRating", {{19, {50, 0, 0, 0, 0, 0, 0, 0}}}),
                              XtraEntry("WM/MediaClassPrimaryID", {{72, guid}}),
                              XtraEntry("WM/Odd", {{99, {1, 2, 3}}})});
    TMP4Tag tag;
    tag.Xtras = ReadXtraFields(body, &tag);
    // Field names match regardless of case.
    EXPECT_EQ(tag.GetTextXtra(u"wm/subtitle", false), u"abc");
    // With true, several properties are joined with ";"; without it, a field of several properties
    // gives an empty string.
    EXPECT_EQ(tag.GetTextXtra(u"WM/Category", true), u"A;B");
    EXPECT_EQ(tag.GetTextXtra(u"WM/Category", false), u"");
    // Type 19 reads as a little-endian 64-bit integer, so 50 followed by seven zero bytes is 50.
    EXPECT_EQ(tag.GetIntegerXtra(u"WM/SharedUserRating"), 50u);
    // The first three GUID groups are byte-reversed (33 22 11 00 becomes 00112233, 55 44 becomes
    // 4455, 77 66 becomes 6677) and the last eight bytes stay in order.
    EXPECT_EQ(tag.GetTextXtra(u"WM/MediaClassPrimaryID", false), u"{00112233-4455-6677-8899-AABBCCDDEEFF}");
    EXPECT_EQ(tag.GetTextXtra(u"WM/Odd", false), u"3 bytes");
    // Reading and writing back reproduces the body exactly, inside an Xtra atom header.
    EXPECT_EQ(tag.XtraBytes(), Atom("Xtra", body));

    // A text without its closing zero gets one when written.
    tag.FindAtomXtra(u"WM/SubTitle")->Properties.front()->Data = Utf16(u"abc", false);
    // Reading does without the missing terminator, and XtraBytes adds it back, giving the original
    // body.
    EXPECT_EQ(tag.GetTextXtra(u"WM/SubTitle", false), u"abc");
    EXPECT_EQ(tag.XtraBytes(), Atom("Xtra", body));

    // Empty properties are not written; a field without valid ones is dropped.
    tag.FindAtomXtra(u"WM/Odd")->Properties.front()->Data.clear();
    // WM/Odd held only the now-empty property, so the written atom shrinks by exactly that entry's
    // size.
    EXPECT_EQ(tag.XtraBytes().size(), Atom("Xtra", body).size() - XtraEntry("WM/Odd", {{99, {1, 2, 3}}}).size());
    tag.ClearXtras();
    EXPECT_TRUE(tag.XtraBytes().empty());
}

TEST(MP4Xtra, LengthsPastTheAtomAreDamage) {
    const std::vector<TBytes> damaged = {
        Join({U32(40), U32(1000), Bytes("WM/X")}),                               // name length
        Join({U32(40), U32(4), Bytes("WM/X"), U32(100000)}),                     // property count
        Join({U32(40), U32(4), Bytes("WM/X"), U32(1), U32(3), TBytes{0, 8}}),    // property size below 6
        Join({U32(40), U32(4), Bytes("WM/X"), U32(1), U32(60), TBytes{0, 8, 1}}),  // property past the end
        TBytes{0, 0},
    };
    // Every length is checked against what remains of the body; a null owner tag is accepted for
    // reading.
    for (const TBytes& body : damaged) EXPECT_THROW(ReadXtraFields(body, nullptr), EMP4Corrupted);
}

// Sets the TZ variable for one test, through the C library's time-zone rules.
class TTimeZone {
public:
    // Keeps the previous TZ so the destructor can put it back; tzset makes the C library take up
    // the new zone at once.
    explicit TTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) FOld = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TTimeZone() {
        // A TZ that was unset before the test is unset again rather than set to empty.
        if (FOld.empty()) ::unsetenv("TZ");
        else ::setenv("TZ", FOld.c_str(), 1);
        ::tzset();
    }

private:
    std::string FOld;
};

TEST(MP4Xtra, DatesAreLocalTimeByTheZoneRules) {
    TTimeZone berlin("Europe/Berlin");
    // FILETIME counts 100-nanosecond units from 1601; 11644473600 is the seconds from then to the
    // Unix epoch.
    const uint64_t winterNoonUTC = (1577880000ull + 11644473600ull) * 10000000;  // 2020-01-01 12:00 UTC
    const uint64_t summerNoonUTC = (1593604800ull + 11644473600ull) * 10000000;  // 2020-07-01 12:00 UTC
    // Berlin is UTC+1 in January and UTC+2 in July, so noon UTC becomes 13:00 and 14:00 local.
    EXPECT_EQ(FileTimeToLocal(winterNoonUTC), (TLocalDateTime{2020, 1, 1, 13, 0, 0, 0}));
    EXPECT_EQ(FileTimeToLocal(summerNoonUTC), (TLocalDateTime{2020, 7, 1, 14, 0, 0, 0}));
    // The last field is milliseconds: 250 ms is 2500000 units of 100 ns on top of the converted
    // time.
    EXPECT_EQ(LocalToFileTime({2020, 7, 1, 14, 0, 0, 250}), summerNoonUTC + 2500000);

    TMP4Tag tag;
    tag.SetFileTimeXtra(u"WM/EncodingTime", {2020, 1, 1, 13, 0, 0, 0});
    EXPECT_EQ(tag.GetTextXtra(u"WM/EncodingTime", false), u"2020-01-01 13:00:00");
    // An empty date removes the field.
    tag.SetFileTimeXtra(u"WM/EncodingTime", {});
    EXPECT_EQ(tag.FindAtomXtra(u"WM/EncodingTime"), nullptr);
}

TEST(MP4Xtra, FreeformValuesAndTheirXtraFields) {
    TMP4Tag tag;
    // Both: the rating converts from 0-255 to 0-99, the value after "=" counts.
    EXPECT_TRUE(tag.SetCommon(u"RATING", u"com.apple.iTunes", u"rating=128"));
    // 128 on the 0-255 scale becomes 128 * 99 / 255 = 49.7, truncated to 49.
    EXPECT_EQ(tag.GetIntegerXtra(u"WM/SharedUserRating"), 49u);
    // Read back from the Xtra field, 49 * 255 / 99 = 126.2 gives 126, not the freeform item's
    // text.
    EXPECT_EQ(tag.GetCommon(u"RATING", u"com.apple.iTunes"), u"126");  // the Xtra field has priority
    tag.XtraPriority = mp4epCommonHasPriority;
    EXPECT_EQ(tag.GetCommon(u"RATING", u"com.apple.iTunes"), u"rating=128");

    tag.XtraUsageConversion = mp4eucWriteJustXtra;
    // With the Xtra-only setting, "A;B" is split at ";" into two properties and no freeform item
    // is made.
    EXPECT_TRUE(tag.SetCommon(u"Category", u"com.apple.iTunes", u"A;B"));
    EXPECT_EQ(tag.XtraCount(u"WM/Category", true), 2);
    EXPECT_EQ(tag.FindAtomCommon("----", u"Category", u"com.apple.iTunes"), nullptr);
    EXPECT_TRUE(tag.SetCommon(u"WMContentID", u"com.apple.iTunes", u"not a guid"));
    // The value is not a GUID, so it cannot go into the Xtra field, and the freeform item is
    // written instead.
    EXPECT_EQ(tag.FindAtomXtra(u"WM/WMContentID"), nullptr);  // written as a freeform item only
    EXPECT_NE(tag.FindAtomCommon("----", u"WMContentID", u"com.apple.iTunes"), nullptr);

    tag.XtraUsageConversion = mp4eucNone;
    EXPECT_TRUE(tag.SetCommon(u"Producer", u"com.apple.iTunes", u"P"));
    EXPECT_EQ(tag.FindAtomXtra(u"WM/Producer"), nullptr);
    // An empty value deletes the freeform item and still reports success.
    EXPECT_TRUE(tag.SetCommon(u"Producer", u"com.apple.iTunes", u""));
    EXPECT_EQ(tag.FindAtomCommon("----", u"Producer", u"com.apple.iTunes"), nullptr);
}

}  // namespace
}  // namespace velmora
