// The universal item list through the three forms of the item record.
#include <array>
#include <cstring>

#include "tests/kestrine/KestrineTestSupport.h"

namespace kestrine::test {
namespace {

// A record in a larger buffer whose bytes past the record's form must stay
// as they were: the library writes only the form of the tag type.
template <typename TRecord>
class TGuardedRecord {
public:
    // The whole buffer is first filled with the guard byte, then only the first sizeof(TRecord)
    // bytes are zeroed. The record starts empty and everything after it is guard, so a library
    // write past the record's own size changes a guard byte. sizeof(TRecord) must not exceed the
    // 128-byte buffer.
    TGuardedRecord() { FBuffer.fill(kGuard); std::memset(FBuffer.data(), 0, sizeof(TRecord)); }
    TRecord* operator->() { return reinterpret_cast<TRecord*>(FBuffer.data()); }
    void* Get() { return FBuffer.data(); }
    // Scans from offset `from` to the end of the buffer. Callers pass sizeof of the form they
    // asked for, so any byte changed beyond that form fails the test.
    bool GuardIntact(size_t from) const {
        for (size_t i = from; i < FBuffer.size(); ++i)
            if (FBuffer[i] != kGuard) return false;
        return true;
    }

private:
    // The guard only has to differ from what the library writes. A stray write that happens to
    // store this same value would go unnoticed.
    static constexpr uint8_t kGuard = 0xA5;
    alignas(8) std::array<uint8_t, 128> FBuffer;
};

// Index of the first item of that name, through the general form.
int32_t IndexOf(VelmoraHandle in, const std::string& name) {
    // Counts through VELMORA_TT_AUTOMATIC but reads each item through VELMORA_TT_APEV2 into the
    // general VelmoraTagItem. The name match is an exact, case-sensitive comparison of UTF-8
    // strings. With no match it returns -1, which the Get calls below answer with 0, so a missing
    // item fails at their ASSERT.
    for (int32_t i = 0; i < Velmora_TagCount(in, VELMORA_TT_AUTOMATIC); ++i) {
        VelmoraTagItem item{};
        if (Velmora_GetTagByIndexEx(in, i, VELMORA_TT_APEV2, &item) && U8(item.Name) == name) return i;
    }
    return -1;
}

TEST(KestrineItems, EachTagTypeFillsItsFormOfTheRecordAndNothingBeyond) {
    TInstance in;
    ASSERT_EQ(in.Load(FixturePath("id3v24-mutagen.mp3")), VELMORA_OK);
    const int32_t comment = IndexOf(in, "COMMENT");
    ASSERT_GE(comment, 0);

    TGuardedRecord<VelmoraTagItem> general;
    // VELMORA_TT_FLAC fills the general form. ValueSize counts UTF-16 bytes including the
    // terminator: "Ein Kommentar" has 13 characters, plus 1 makes 14, times 2 gives 28.
    ASSERT_EQ(Velmora_GetTagByIndexEx(in, comment, VELMORA_TT_FLAC, general.Get()), 1);
    EXPECT_EQ(U8(general->Value), "Ein Kommentar");
    EXPECT_EQ(general->ValueSize, (std::strlen("Ein Kommentar") + 1) * 2);
    EXPECT_TRUE(general.GuardIntact(sizeof(VelmoraTagItem)));

    TGuardedRecord<VelmoraTagItemEx> ex;
    // VELMORA_TT_ID3V2 fills the extended form, which adds the comment's language and description.
    // For a plain comment, ExtTagType stays VELMORA_ETT_UNKNOWN.
    ASSERT_EQ(Velmora_GetTagByIndexEx(in, comment, VELMORA_TT_ID3V2, ex.Get()), 1);
    EXPECT_EQ(U8(ex->Name), "COMMENT");
    EXPECT_EQ(U8(ex->Language), "deu");
    EXPECT_EQ(U8(ex->Description), "Note");
    EXPECT_EQ(ex->ExtTagType, VELMORA_ETT_UNKNOWN);
    EXPECT_TRUE(ex.GuardIntact(sizeof(VelmoraTagItemEx)));

    TGuardedRecord<VelmoraMP4TagItem> mp4;
    // The MP4 form of an item stored as a TXXX frame reports that kind in ItemKind, with DataType
    // -1 and no NameValue.
    ASSERT_EQ(Velmora_GetTagByIndexEx(in, IndexOf(in, "CATALOGNUMBER"), VELMORA_TT_MP4, mp4.Get()), 1);
    EXPECT_EQ(U8(mp4->Value), "CAT-0042");
    EXPECT_EQ(mp4->ItemKind, VELMORA_ETT_TXXX);
    EXPECT_EQ(mp4->DataType, -1);
    EXPECT_EQ(mp4->NameValue, nullptr);
    EXPECT_TRUE(mp4.GuardIntact(sizeof(VelmoraMP4TagItem)));

    // The ex buffer is reused here. With VELMORA_TT_AUTOMATIC on this ID3v2 file the call writes
    // ExtTagType, which shows the user link item "Home" as WXXX.
    ASSERT_EQ(Velmora_GetTagByIndexEx(in, IndexOf(in, "Home"), VELMORA_TT_AUTOMATIC, ex.Get()), 1);
    EXPECT_EQ(ex->ExtTagType, VELMORA_ETT_WXXX);
    // An index equal to the count, or a negative one, is refused with 0 rather than read out of
    // range.
    EXPECT_EQ(Velmora_GetTagByIndexEx(in, Velmora_TagCount(in, 1), VELMORA_TT_AUTOMATIC, ex.Get()), 0);
    EXPECT_EQ(Velmora_GetTagByIndexEx(in, -1, VELMORA_TT_AUTOMATIC, ex.Get()), 0);
}

TEST(KestrineItems, GetTagExFindsAnItemByNameAndByWhatTellsItemsOfOneNameApart) {
    TInstance in;
    ASSERT_EQ(Velmora_AddTag(in, u"COMMENT", u"plain", VELMORA_TT_AUTOMATIC), VELMORA_OK);
    // Fields in order: Name, Value, ValueSize, Language, Description, ExtTagType and the last
    // field, here all 0.
    VelmoraTagItemEx note{u"COMMENT", u"noted", 0, u"eng", u"Note", 0, 0};
    ASSERT_EQ(Velmora_AddTagEx(in, VELMORA_TT_ID3V2, &note), VELMORA_OK);

    // Both the name "comment" and the description "NOTE" differ in case from the stored item, yet
    // the item matches. On a hit, Value and Language of the query record are filled in.
    VelmoraTagItemEx query{u"comment", nullptr, 0, nullptr, u"NOTE", 0, 0};
    ASSERT_EQ(Velmora_GetTagEx(in, VELMORA_TT_ID3V2, &query), 1);
    EXPECT_EQ(U8(query.Value), "noted");
    EXPECT_EQ(U8(query.Language), "eng");
    // Given only the name, the call returns "plain", the item added first and without a
    // description.
    query = VelmoraTagItemEx{u"COMMENT", nullptr, 0, nullptr, nullptr, 0, 0};
    ASSERT_EQ(Velmora_GetTagEx(in, VELMORA_TT_ID3V2, &query), 1);
    EXPECT_EQ(U8(query.Value), "plain");
    // No COMMENT item has the language "deu", so nothing matches and the call returns 0.
    query = VelmoraTagItemEx{u"COMMENT", nullptr, 0, u"deu", nullptr, 0, 0};
    EXPECT_EQ(Velmora_GetTagEx(in, VELMORA_TT_ID3V2, &query), 0);
    VelmoraTagItem missing{u"TITLE", nullptr, 0, nullptr};
    EXPECT_EQ(Velmora_GetTagEx(in, VELMORA_TT_APEV2, &missing), 0);
    EXPECT_EQ(Velmora_GetTag(in, u"TITLE", VELMORA_TT_AUTOMATIC), nullptr);
    EXPECT_EQ(in.Get(u"Comment"), "plain");
}

TEST(KestrineItems, SetTagExWritesTheItemOfItsDescriptionAndPeersReadIt) {
    VELMORA_REQUIRE_TOOLS("ffmpeg", "mutagen");
    TTempDir dir;
    const std::string file = dir.CopyFixture("id3v24-mutagen.mp3");
    // The MD5 of the audio is taken before saving so the check at the end proves the save left the
    // audio data unchanged.
    const std::string audio = AudioMd5(file);
    TInstance in;
    ASSERT_EQ(in.Load(file), VELMORA_OK);

    // The comment described "Note" changes; one described "Other" is added.
    VelmoraTagItemEx note{u"COMMENT", u"Geändert", 0, nullptr, u"Note", 0, 0};
    // The null language keeps the stored one: the peer still reads this comment under "deu".
    ASSERT_EQ(Velmora_SetTagEx(in, VELMORA_TT_ID3V2, &note), 1);
    VelmoraTagItemEx other{u"COMMENT", u"Another", 0, u"eng", u"Other", 0, 0};
    // No comment is described "Other" yet, so this call adds one with its language "eng".
    ASSERT_EQ(Velmora_SetTagEx(in, VELMORA_TT_AUTOMATIC, &other), 1);
    // ExtTagType TXXX with description MYKEY writes a user text frame, which the peer reads as
    // TXXX:MYKEY.
    VelmoraTagItemEx user{u"MYKEY", u"My value", 0, nullptr, u"MYKEY", VELMORA_ETT_TXXX, 0};
    ASSERT_EQ(Velmora_SetTagEx(in, VELMORA_TT_ID3V2, &user), 1);
    // The general form is SetTag; an empty value deletes.
    VelmoraTagItem title{u"TITLE", u"General", 0, nullptr};
    ASSERT_EQ(Velmora_SetTagEx(in, VELMORA_TT_APEV2, &title), 1);
    VelmoraTagItem album{u"ALBUM", u"", 0, nullptr};
    ASSERT_EQ(Velmora_SetTagEx(in, VELMORA_TT_APEV2, &album), 1);
    // A freeform MP4 item is the list's item of its name; the list holds no other mean.
    VelmoraMP4TagItem freeform{u"----", u"calm", 0, u"MOOD", u"com.apple.iTunes", 1, 1, 0};
    // A freeform "----" item with name MOOD and mean com.apple.iTunes sets the list item MOOD. It
    // is saved to ID3v2 as TMOO.
    ASSERT_EQ(Velmora_SetTagEx(in, VELMORA_TT_MP4, &freeform), 1);
    VelmoraMP4TagItem foreign{u"----", u"x", 0, u"MOOD", u"org.example", 1, 1, 0};
    // The same name under another mean has no item in the list, so the call refuses it with 0.
    EXPECT_EQ(Velmora_SetTagEx(in, VELMORA_TT_MP4, &foreign), 0);
    VelmoraMP4TagItem xtra{u"WM/Producer", u"Producer Name", 0, nullptr, nullptr, 0, 0, 0};
    // The record named WM/Producer lands on the list item "Producer", as the next check reads.
    ASSERT_EQ(Velmora_SetTagEx(in, VELMORA_TT_MP4_XTRA, &xtra), 1);
    EXPECT_EQ(in.Get(u"Producer"), "Producer Name");
    EXPECT_EQ(in.Get(u"MOOD"), "calm");
    ASSERT_EQ(in.Save(file), VELMORA_OK);

    TPeerTags peer = PeerTags(file);
    ASSERT_TRUE(peer.Ok) << peer.Error;
    // Peer keys name the frame, then its description and language, e.g. COMM:Note:deu.
    EXPECT_EQ(peer.Get("id3v2.COMM:Note:deu"), "Geändert");
    EXPECT_EQ(peer.Get("id3v2.COMM:Other:eng"), "Another");
    EXPECT_EQ(peer.Get("id3v2.TXXX:MYKEY"), "My value");
    EXPECT_EQ(peer.Get("id3v2.TIT2"), "General");
    EXPECT_FALSE(peer.Has("id3v2.TALB"));
    EXPECT_EQ(peer.Get("id3v2.TMOO"), "calm");
    EXPECT_EQ(AudioMd5(file), audio);
}

// What one call hands out may be passed into the next (ASan watches the memory).
TEST(KestrineItems, ARecordJustReadCanBePassedBackIn) {
    TInstance in;
    ASSERT_EQ(in.Load(FixturePath("id3v24-mutagen.mp3")), VELMORA_OK);
    VelmoraTagItemEx record{};
    // The record's strings now point at memory the library handed out; they are passed straight
    // back as the query.
    ASSERT_EQ(Velmora_GetTagByIndexEx(in, IndexOf(in, "COMMENT"), VELMORA_TT_ID3V2, &record), 1);
    // Clearing Value makes the next check prove that GetTagEx wrote a value anew instead of
    // leaving the pointer from the read.
    record.Value = nullptr;
    ASSERT_EQ(Velmora_GetTagEx(in, VELMORA_TT_ID3V2, &record), 1);
    EXPECT_EQ(U8(record.Value), "Ein Kommentar");
    // The pointer GetTag returns is fed into SetTag under another name; the expected text shows
    // the value survived the write.
    const char16_t* album = Velmora_GetTag(in, u"ALBUM", VELMORA_TT_AUTOMATIC);
    ASSERT_EQ(Velmora_SetTag(in, u"ALBUMSORT", album, VELMORA_TT_AUTOMATIC), 1);
    EXPECT_EQ(in.Get(u"ALBUMSORT"), "Mutagen Album 2.4");
    ASSERT_EQ(Velmora_GetTagByIndexEx(in, 0, VELMORA_TT_APEV2, &record), 1);
    // Name and value of item 0 go back into AddTag, so the list gains a duplicate of that item.
    ASSERT_EQ(Velmora_AddTag(in, record.Name, record.Value, VELMORA_TT_AUTOMATIC), VELMORA_OK);
    EXPECT_EQ(Velmora_TagCount(in, VELMORA_TT_AUTOMATIC), 12);
}

TEST(KestrineItems, DeletionTakesTheNativeFieldsAlong) {
    VELMORA_REQUIRE_TOOLS("mutagen");
    TTempDir dir;
    const std::string file = dir.CopyFixture("id3v23-id3v1-ffmpeg.mp3");
    TInstance in;
    ASSERT_EQ(in.Load(file), VELMORA_OK);
    // Deletion matches names without regard to case: "album" removes ALBUM, so the second call
    // finds nothing and returns 0.
    ASSERT_EQ(Velmora_DeleteTag(in, u"album", VELMORA_TT_AUTOMATIC), 1);
    EXPECT_EQ(Velmora_DeleteTag(in, u"ALBUM", VELMORA_TT_AUTOMATIC), 0);
    ASSERT_EQ(Velmora_DeleteTagByIndex(in, IndexOf(in, "ARTIST"), VELMORA_TT_AUTOMATIC), 1);
    // An index past the end deletes nothing and returns 0.
    EXPECT_EQ(Velmora_DeleteTagByIndex(in, 99, VELMORA_TT_AUTOMATIC), 0);
    ASSERT_EQ(in.Save(file), VELMORA_OK);
    TPeerTags peer = PeerTags(file);
    EXPECT_FALSE(peer.Has("id3v2.TALB"));
    EXPECT_FALSE(peer.Has("id3v2.TPE1"));
    // This fixture carries both ID3v2.3 and ID3v1. Deleting the item also blanks the ID3v1 album
    // field, not only the ID3v2 frame.
    EXPECT_EQ(peer.Get("id3v1.album"), "");
    EXPECT_EQ(peer.Get("id3v2.TIT2"), "FFmpeg Title");
}

TEST(KestrineItems, CartPostTimersTravelAsItems) {
    TInstance in;
    VelmoraCartTimer timer{u"MRK", 48000};
    ASSERT_EQ(Velmora_SetCARTPostTimer(in, 2, &timer), 1);
    // Timer 2 is stored as the item "CART PostTimer2", whose text joins usage and value with a
    // space.
    EXPECT_EQ(in.Get(u"CART PostTimer2"), "MRK 48000");
    VelmoraCartTimer read{};
    ASSERT_EQ(Velmora_GetCARTPostTimer(in, 2, &read), 1);
    EXPECT_EQ(U8(read.Usage), "MRK");
    EXPECT_EQ(read.Value, 48000u);
    // A timer index never set reads as absent and returns 0.
    EXPECT_EQ(Velmora_GetCARTPostTimer(in, 3, &read), 0) << "unused";
    ASSERT_EQ(Velmora_ClearCARTPostTimer(in, 2), 1);
    EXPECT_EQ(Velmora_GetCARTPostTimer(in, 2, &read), 0);
    VelmoraCartTimer tooLong{u"MARKS", 1};
    // A usage of five characters is refused with 0.
    EXPECT_EQ(Velmora_SetCARTPostTimer(in, 0, &tooLong), 0);
    VelmoraCartTimer wide{u"M\u00C4K", 1};
    EXPECT_EQ(Velmora_SetCARTPostTimer(in, 0, &wide), 0) << "the chunk holds ASCII bytes";
    // A space inside the usage is accepted and read back whole, although the item text also uses a
    // space as separator.
    VelmoraCartTimer blank{u"M K", 7};
    ASSERT_EQ(Velmora_SetCARTPostTimer(in, 0, &blank), 1);
    ASSERT_EQ(Velmora_GetCARTPostTimer(in, 0, &read), 1);
    EXPECT_EQ(U8(read.Usage), "M K");
    EXPECT_EQ(read.Value, 7u);
}

}  // namespace
}  // namespace kestrine::test
