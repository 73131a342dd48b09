// What the TagManager methods hand to Kestrine and read back, apart from COM.
#include <gtest/gtest.h>

#include "TagManagerCalls.h"

namespace velmoracom {
namespace {

// Both the automatic and the ID3v2 tag type build the Ex form. There an empty language or
// description becomes a null pointer rather than an empty text. The expected ValueSize of 10 for
// "text" matches four UTF-16 units plus a terminator, at two bytes each.
TEST(TagManagerCalls, SetTagExPassesLanguageAndDescriptionOnlyWhenGiven) {
    const std::u16string name = u"COMMENT", value = u"text", empty, language = u"eng", description = u"Note";
    for (int32_t type : {VELMORA_TT_AUTOMATIC, VELMORA_TT_ID3V2}) {
        TItemRecord without = SetTagExRecord(type, name, value, empty, empty, 1);
        EXPECT_EQ(without.Size(), sizeof(VelmoraTagItemEx));
        EXPECT_EQ(without.Ex().Language, nullptr) << "an empty language is no language";
        EXPECT_EQ(without.Ex().Description, nullptr);
        EXPECT_EQ(without.Ex().ExtTagType, 1);
        EXPECT_EQ(without.Ex().ValueSize, 10u);
        TItemRecord with = SetTagExRecord(type, name, value, language, description, 0);
        EXPECT_EQ(std::u16string(with.Ex().Language), u"eng");
        EXPECT_EQ(std::u16string(with.Ex().Description), u"Note");
        EXPECT_EQ(std::u16string(with.Ex().Name), u"COMMENT");
    }
    // MP4_XTRA builds the MP4 form even when a language and a description are given. The 2 passed
    // last does not reach ItemKind, which stays 0.
    TItemRecord mp4 = SetTagExRecord(VELMORA_TT_MP4_XTRA, name, value, language, description, 2);
    EXPECT_EQ(mp4.Size(), sizeof(VelmoraMP4TagItem));
    EXPECT_EQ(mp4.MP4().NameValue, nullptr) << "the MP4 form takes name and value only";
    EXPECT_EQ(mp4.MP4().ItemKind, 0);
    // A tag type outside those three, here APEV2, falls back to the general form, whose Reserved
    // field stays null.
    TItemRecord general = SetTagExRecord(VELMORA_TT_APEV2, name, value, language, description, 2);
    EXPECT_EQ(general.Size(), sizeof(VelmoraTagItem));
    EXPECT_EQ(general.General().Reserved, nullptr);
    EXPECT_EQ(std::u16string(general.General().Value), u"text");
}

TEST(TagManagerCalls, MP4RecordsNameTheFreeformItemAndTheXtraField) {
    const std::u16string name = u"MOOD", mean = u"com.apple.iTunes", value = u"calm", none;
    // The 1 and 3 show that the fourth argument lands in DataType and the fifth in ItemKind. Name
    // is always the freeform marker "----", while the given name and mean go to NameValue and
    // MeanValue.
    TItemRecord common = MP4CommonRecord(name, mean, value, 1, 3);
    EXPECT_EQ(common.TagType(), VELMORA_TT_MP4);
    EXPECT_EQ(std::u16string(common.MP4().Name), u"----");
    EXPECT_EQ(std::u16string(common.MP4().NameValue), u"MOOD");
    EXPECT_EQ(std::u16string(common.MP4().MeanValue), u"com.apple.iTunes");
    EXPECT_EQ(common.MP4().ItemKind, 3);
    EXPECT_EQ(common.MP4().DataType, 1);
    // An empty name and mean become null pointers, but Name still reads "----".
    TItemRecord unnamed = MP4CommonRecord(none, none, value, 1, 1);
    EXPECT_EQ(std::u16string(unnamed.MP4().Name), u"----");
    EXPECT_EQ(unnamed.MP4().NameValue, nullptr);
    EXPECT_EQ(unnamed.MP4().MeanValue, nullptr);

    const std::u16string field = u"WM/Producer";
    // The field's name fills both Name and NameValue, ItemKind is fixed at 0, and the last
    // argument becomes the DataType.
    TItemRecord extra = MP4ExtraRecord(field, value, 1);
    EXPECT_EQ(extra.TagType(), VELMORA_TT_MP4_XTRA);
    EXPECT_EQ(std::u16string(extra.MP4().Name), u"WM/Producer");
    EXPECT_EQ(std::u16string(extra.MP4().NameValue), u"WM/Producer");
    EXPECT_EQ(extra.MP4().ItemKind, 0);
    EXPECT_EQ(extra.MP4().DataType, 1);
}

TEST(TagManagerCalls, GetTagByIndexReadsWhatEachFormHolds) {
    // Each record is filled by hand in one form, and the outputs show which fields that form
    // supplies. A field the form lacks reads as an empty text, and DataType reads as -1.
    TItemRecord ex(VELMORA_TT_ID3V2);
    ex.Ex() = VelmoraTagItemEx{u"COMMENT", u"text", 10, u"eng", nullptr, 1, 0};
    TTagByIndexOutputs out = ReadTagByIndex(ex);
    EXPECT_EQ(out.Name, u"COMMENT");
    EXPECT_EQ(out.Tag, u"text");
    EXPECT_EQ(out.Language, u"eng");
    EXPECT_EQ(out.Description, u"") << "a null text reads as empty";
    EXPECT_EQ(out.ExtTagType, 1);
    EXPECT_EQ(out.DataType, -1);
    EXPECT_EQ(out.NameValue, u"");

    TItemRecord mp4(VELMORA_TT_MP4);
    // The 2 and 21 in this record come back as ExtTagType and DataType. The MP4 form carries no
    // language, so Language is empty.
    mp4.MP4() = VelmoraMP4TagItem{u"----", u"calm", 10, u"MOOD", u"com.apple.iTunes", 2, 21, 0};
    out = ReadTagByIndex(mp4);
    EXPECT_EQ(out.NameValue, u"MOOD");
    EXPECT_EQ(out.MeanValue, u"com.apple.iTunes");
    EXPECT_EQ(out.ExtTagType, 2);
    EXPECT_EQ(out.DataType, 21);
    EXPECT_EQ(out.Language, u"");

    TItemRecord general(VELMORA_TT_FLAC);
    general.General() = VelmoraTagItem{u"TITLE", nullptr, 2, nullptr};
    out = ReadTagByIndex(general);
    EXPECT_EQ(out.Name, u"TITLE");
    EXPECT_EQ(out.Tag, u"");
    EXPECT_EQ(out.ExtTagType, 0);
    EXPECT_EQ(out.DataType, -1);
}

TEST(TagManagerCalls, ItemFormsExistForTagTypesOneToTen) {
    // Only some tag types have an item form: none, LYRICS2 and a negative type are refused, while
    // AUTOMATIC and MP4_XTRA are accepted.
    EXPECT_FALSE(HasItemForm(VELMORA_TT_NONE));
    EXPECT_TRUE(HasItemForm(VELMORA_TT_AUTOMATIC));
    EXPECT_TRUE(HasItemForm(VELMORA_TT_MP4_XTRA));
    EXPECT_FALSE(HasItemForm(VELMORA_TT_LYRICS2));
    EXPECT_FALSE(HasItemForm(-1));
}

TEST(TagManagerCalls, EventDataBecomesUpperCaseHexadecimal) {
    // Each byte becomes two upper-case digits in input order, so 0x0F gives "0F" and 0x7E gives
    // "7E". A null pointer or a length of 0 yields an empty text.
    const uint8_t token[] = {0x01, 0xAB};
    EXPECT_EQ(HexText(token, 2), u"01AB");
    const uint8_t all[] = {0x00, 0x0F, 0xF0, 0xFF, 0x7E};
    EXPECT_EQ(HexText(all, 5), u"000FF0FF7E");
    EXPECT_EQ(HexText(nullptr, 4), u"");
    EXPECT_EQ(HexText(token, 0), u"");
}

}  // namespace
}  // namespace velmoracom
