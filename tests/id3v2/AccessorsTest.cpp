// The typed frame accessors: exact layouts where peers depend on them, round
// trips per family and encoding, and data that ends where it should not.
#include <gtest/gtest.h>

#include <functional>

#include "tags/id3v2/Compression.h"
#include "tags/id3v2/Frames.h"
#include "tests/id3v2/FrameTestSupport.h"

namespace velmora {
namespace {

using namespace std::string_literals;
using test::Bytes;
using test::TBytes;

// Each round-trip test runs once per encoding: UTF-16, UTF-8 and ANSI.
const TID3v2TextEncoding kEncodings[] = {teUnicode, teUTF8, teANSI};

// Labels each encoding's run in failure messages.
const char* EncodingName(TID3v2TextEncoding encoding) {
    return encoding == teUnicode ? "UTF-16" : encoding == teUTF8 ? "UTF-8" : "ANSI";
}

TEST(ID3v2Accessors, WrittenLayouts) {
    struct TCase {
        const char* Name;
        // Writes into the frame at the given index.
        std::function<void(TID3v2Frames&, int)> Set;
        TBytes Data;
    };
    // COMM with an empty language pads it with three zero bytes, then one zero ends the empty
    // description, so 1+3+1 bytes come before "Hi". POPM stores rating 196 as 0xC4 and leaves out
    // a counter of 0, while 258 becomes four big-endian bytes, 00 00 01 02. Album colours go out
    // little-endian, so 0x11223344 becomes 44 33 22 11. TIPL splits "producer=A" at '=' into two
    // values and pairs "mix" with an empty one.
    const std::vector<TCase> cases = {
        // UTF-8 gets encoding byte 3 and one zero byte whatever the tag's version (2.3 here).
        {"TCON in UTF-8", [](TID3v2Frames& f, int i) { f.SetText(i, u"Rock", teUTF8); }, Bytes("\x03Rock\x00"s)},
        {"text in UTF-16", [](TID3v2Frames& f, int i) { f.SetText(i, u"A", teUnicode); },
         Bytes("\x01\xFF\xFE" "A\x00\x00\x00"s)},
        // Every value carries its byte order mark: readers that require one would drop the others.
        {"two UTF-16 values",
         [](TID3v2Frames& f, int i) { f.SetTextMultiple(i, {u"A", u"B"}, teUnicode); },
         Bytes("\x01\xFF\xFE" "A\x00\x00\x00\xFF\xFE" "B\x00\x00\x00"s)},
        {"raw text", [](TID3v2Frames& f, int i) { f.SetRawText(i, u"\u00E9"); }, Bytes("\x00\xE9\x00"s)},
        {"COMM", [](TID3v2Frames& f, int i) { f.SetContent(i, u"Hi", u"deu", u"d", teUTF8); },
         Bytes("\x03" "deu" "d\x00" "Hi\x00"s)},
        {"COMM with a short language", [](TID3v2Frames& f, int i) { f.SetContent(i, u"Hi", u"", u"", teANSI); },
         Bytes("\x00\x00\x00\x00\x00" "Hi\x00"s)},
        {"URL without terminator", [](TID3v2Frames& f, int i) { f.SetURL(i, u"http://x"); }, Bytes("http://x")},
        {"WXXX beside UTF-16: Latin-1 URL, no terminator",
         [](TID3v2Frames& f, int i) { f.SetUserDefinedURLLink(i, u"http://x", u"H", teUnicode); },
         Bytes("\x01\xFF\xFE" "H\x00\x00\x00" "http://x"s)},
        {"WXXX in UTF-8", [](TID3v2Frames& f, int i) { f.SetUserDefinedURLLink(i, u"http://x", u"H", teUTF8); },
         Bytes("\x03" "H\x00" "http://x\x00"s)},
        {"APIC",
         [](TID3v2Frames& f, int i) {
             TMemoryStream picture(Bytes("\x89PNG"));
             // Picture type 3: the MIME type is Latin-1 with one zero byte before the type, and
             // the description is UTF-16 with its byte order mark.
             f.SetCoverPictureFromStream(i, u"C", picture, u"image/png", 3);
         },
         Bytes("\x01image/png\x00\x03\xFF\xFE" "C\x00\x00\x00\x89PNG"s)},
        {"POPM without counter", [](TID3v2Frames& f, int i) { f.SetPopularimeter(i, u"a@b", 196, 0); },
         Bytes("a@b\x00\xC4"s)},
        {"POPM with counter", [](TID3v2Frames& f, int i) { f.SetPopularimeter(i, u"a@b", 1, 258); },
         Bytes("a@b\x00\x01\x00\x00\x01\x02"s)},
        {"PCNT", [](TID3v2Frames& f, int i) { f.SetPlayCount(i, 7); }, Bytes("\x00\x00\x00\x07"s)},
        {"TLEN", [](TID3v2Frames& f, int i) { f.SetTLEN(i, 1234); }, Bytes("\x00" "1234\x00"s)},
        {"time stamp", [](TID3v2Frames& f, int i) { f.SetTime(i, {2020, 5, 1, 13, 4, 5}); },
         Bytes("\x00" "2020-05-01T13:04:05\x00"s)},
        {"TIPL", [](TID3v2Frames& f, int i) { f.SetListFrame(i, {u"producer=A", u"mix"}, teUTF8); },
         Bytes("\x03producer\x00" "A\x00" "mix\x00\x00"s)},
        {"iXML", [](TID3v2Frames& f, int i) { f.SetiXML(i, u"<x/>"); }, Bytes("iXML\x00<x/>\x00"s)},
        {"XMP", [](TID3v2Frames& f, int i) { f.SetXMP(i, u"<x/>"); }, Bytes("XMP\x00<x/>\x00"s)},
        {"album colours", [](TID3v2Frames& f, int i) { f.SetAlbumColors(i, 0x11223344, 5); },
         Bytes("\x44\x33\x22\x11\x05\x00\x00\x00"s)},
        {"SEFC", [](TID3v2Frames& f, int) { f.SetSEFC(12345678901); }, Bytes("\x00" "12345678901"s)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TID3v2Frames frames;
        // Every case starts from a TXXX frame; the index setters lay out the data for their own
        // family whatever the frame's ID.
        const int index = frames.AddFrame("TXXX");
        c.Set(frames, index);
        // The last frame is checked rather than index, because SetSEFC takes no index and its
        // frame must come after the TXXX one for its case to pass.
        const TID3v2Frame* frame = frames.Frame(frames.FrameCount() - 1);
        EXPECT_EQ(frame->Data(), c.Data);
    }
}

TEST(ID3v2Accessors, FamiliesRoundTripInEveryEncoding) {
    const std::u16string text = u"\u00DCn\u00EFc\u00F8d\u00E9";  // in the ANSI code page too
    for (TID3v2TextEncoding encoding : kEncodings) {
        SCOPED_TRACE(EncodingName(encoding));
        TID3v2Frames f;

        f.SetTextMultiple("TPE1", {text, u"", u"Two"}, encoding);
        TStringList values;
        EXPECT_TRUE(f.GetTextMultiple("TPE1", values));
        EXPECT_EQ(values, (TStringList{text, u"", u"Two"}));
        // GetText joins the values with CRLF, so the empty middle value shows as two line breaks
        // in a row.
        EXPECT_EQ(f.GetText("TPE1"), text + u"\r\n\r\nTwo");

        f.SetUserDefinedTextInformationMultiple(f.AddFrame("TXXX"), u"Desc", {text, u"B"}, encoding);
        std::u16string description, value;
        // FrameExists gives the index of the TXXX frame, which the getter takes.
        EXPECT_TRUE(f.GetUserDefinedTextInformation(f.FrameExists("TXXX"), description, value));
        EXPECT_EQ(description, u"Desc");
        EXPECT_EQ(value, text + u"\r\nB");

        f.SetContent("USLT", text, u"fra", u"Verse", encoding);
        std::u16string content, language;
        // description is reused here and is overwritten with the USLT description.
        EXPECT_TRUE(f.GetContent("USLT", content, language, description));
        EXPECT_EQ(content, text);
        EXPECT_EQ(language, u"fra");
        EXPECT_EQ(description, u"Verse");

        f.SetUserDefinedURLLinkByDescription(text, u"http://example.org/\u00E9", encoding);
        std::u16string url;
        // The frame is found by its description, and a non-negative result is its index.
        EXPECT_GE(f.FindUserDefinedURLLinkByDescription(text, url), 0);
        EXPECT_EQ(url, u"http://example.org/\u00E9");

        f.SetListFrame("TMCL", {u"guitar=" + text, u"drums=B"}, encoding);
        TStringList people;
        EXPECT_TRUE(f.GetListFrame("TMCL", people));
        EXPECT_EQ(people, (TStringList{u"guitar=" + text, u"drums=B"}));
        // GetListFrameText joins the pairs with CRLF, as GetText does.
        EXPECT_EQ(f.GetListFrameText("TMCL"), u"guitar=" + text + u"\r\ndrums=B");
    }
}

TEST(ID3v2Accessors, BinaryFamiliesRoundTrip) {
    TID3v2Frames f;
    f.MajorVersion = 4;

    const TBytes png = Bytes("\x89PNG\r\n\x1a\n\x00\xFF"s);
    TMemoryStream source(png);
    const int apic = f.AddFrame("APIC");
    // Picture type 4 must come back as given, and the picture bytes must come back unchanged, zero
    // and 0xFF included.
    ASSERT_TRUE(f.SetCoverPictureFromStream(apic, u"Fr\u00F6nt", source, u"image/png", 4));
    TMemoryStream picture;
    std::u16string mime, description;
    uint32_t type = 0;
    uint64_t size = 0;
    EXPECT_TRUE(f.GetCoverPictureStream(apic, picture, mime, description, type));
    EXPECT_EQ(picture.Bytes(), png);
    EXPECT_EQ(mime, u"image/png");
    EXPECT_EQ(description, u"Fr\u00F6nt");
    EXPECT_EQ(type, 4u);
    EXPECT_TRUE(f.GetCoverPictureInfo(apic, mime, description, type, size));
    // The info call reports the picture's size in bytes, 10 here, with no stream to fill.
    EXPECT_EQ(size, png.size());

    TMemoryStream object(Bytes("\x00\x01"s));
    const int geob = f.AddFrame("GEOB");
    ASSERT_TRUE(f.SetGEOB(geob, object, u"application/x", u"f\u00E9.bin", u"Obj"));
    TMemoryStream objectBack;
    std::u16string fileName;
    EXPECT_TRUE(f.GetGEOB(geob, mime, fileName, description, objectBack));
    EXPECT_EQ(std::tie(mime, fileName, description), std::tie(u"application/x", u"f\u00E9.bin", u"Obj"));
    EXPECT_EQ(objectBack.Bytes(), Bytes("\x00\x01"s));

    const int ufid = f.SetUFIDByOwnerIdentifier(u"http://musicbrainz.org", u"abc-123");
    // The returned index is the new frame, which is added last.
    EXPECT_EQ(ufid, f.FrameCount() - 1);
    std::u16string identifier;
    EXPECT_GE(f.FindUFIDByOwnerIdentifier(u"http://musicbrainz.org", identifier), 0);
    EXPECT_EQ(identifier, u"abc-123");

    const int user = f.AddFrame("USER");
    f.SetUSER(user, u"Terms \u00E9", u"eng");
    std::u16string language;
    EXPECT_EQ(f.GetUSER(user, language), u"Terms \u00E9");
    EXPECT_EQ(language, u"eng");

    const int owne = f.AddFrame("OWNE");
    f.SetOWNE(owne, u"EUR1.50", TID3v2DateTime{2019, 2, 28}, u"Sh\u00F6p");
    std::u16string price, seller;
    TID3v2DateTime date;
    EXPECT_TRUE(f.GetOWNE(owne, price, date, seller));
    EXPECT_EQ(std::tie(price, seller), std::tie(u"EUR1.50", u"Sh\u00F6p"));
    EXPECT_EQ(date, (TID3v2DateTime{2019, 2, 28}));

    const int aenc = f.AddFrame("AENC");
    f.SetAENC(aenc, u"owner", 10, 20, {1, 2, 3});
    std::u16string owner;
    uint16_t start = 0, length = 0;
    std::vector<uint8_t> info;
    EXPECT_TRUE(f.GetAENC(aenc, owner, start, length, info));
    EXPECT_EQ(owner, u"owner");
    EXPECT_EQ(start, 10);
    EXPECT_EQ(length, 20);
    EXPECT_EQ(info, (std::vector<uint8_t>{1, 2, 3}));

    const int popm = f.SetPopularimeterByEmail(u"a@b", 255, 0xFFFFFFFF);
    EXPECT_EQ(popm, f.FrameCount() - 1);
    // The same e-mail finds the existing frame and updates its rating and counter instead of
    // adding another.
    EXPECT_EQ(f.SetPopularimeterByEmail(u"a@b", 9, 1), popm);  // found, not added
    uint8_t rating = 0;
    uint32_t counter = 0;
    EXPECT_GE(f.FindPopularimeter(u"a@b", rating, counter), 0);
    EXPECT_EQ(rating, 9);
    EXPECT_EQ(counter, 1u);
    // A negative result means no frame matched.
    EXPECT_LT(f.FindPopularimeter(u"A@b", rating, counter), 0);  // e-mails compare exactly

    uint32_t title = 0, textColor = 0;
    // Title colour first, then text colour, read back in that order.
    f.SetAlbumColors("XCOL", 0xFF0000, 0x00FF00);
    EXPECT_TRUE(f.GetAlbumColors("XCOL", title, textColor));
    EXPECT_EQ(title, 0xFF0000u);
    EXPECT_EQ(textColor, 0x00FF00u);
}

TEST(ID3v2Accessors, TextByFrameID) {
    TID3v2Frames f;
    EXPECT_EQ(f.GetText("TIT2"), u"");
    f.SetText("TIT2", u"Title", teUnicode);
    // A second set on the same ID rewrites the one frame, even in another encoding.
    f.SetText("TIT2", u"Again", teUTF8);  // the same frame, not a second one
    EXPECT_EQ(f.FrameTypeCount("TIT2"), 1);
    EXPECT_EQ(f.GetText("TIT2"), u"Again");
    // Setting empty text deletes the frame; an empty URL does the same to WOAR below.
    f.SetText("TIT2", u"", teUnicode);
    EXPECT_EQ(f.FrameExists("TIT2"), -1);
    f.SetURL("WOAR", u"http://a");
    f.SetURL("WOAR", u"");
    EXPECT_EQ(f.FrameCount(), 0);
}

TEST(ID3v2Accessors, ValuesJoinAndNativeText) {
    struct TCase {
        const char* Name;
        TBytes Data;
        std::u16string Text;
    };
    // Leading empty values are dropped, but an inner empty value still yields its CRLF. A first
    // byte above 3 is no encoding, so every byte is text. In the UTF-16 case the first mark, FE
    // FF, sets big-endian, and the second value, which has no mark, is read the same way.
    const std::vector<TCase> cases = {
        {"leading empty values add nothing", Bytes("\x00\x00\x00" "A\x00" "B"s), u"A\r\nB"},
        {"an empty value between two", Bytes("\x00" "A\x00\x00" "B"s), u"A\r\n\r\nB"},
        {"encoding byte above 3 is text", Bytes("Abc"), u"Abc"},
        {"one value without terminator", Bytes("\x03\xC3\xA9"s), u"\u00E9"},
        {"UTF-16 order from the first mark", Bytes("\x01\xFE\xFF\x00" "A\x00\x00\x00" "B\x00\x00"s), u"A\r\nB"},
        {"empty frame", {}, u""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TID3v2Frames f;
        // SetData places raw bytes, so GetText must parse data that no setter wrote.
        f.AddFrameEx("TIT2")->SetData(c.Data);
        EXPECT_EQ(f.GetText(0), c.Text);
    }
    TID3v2Frames f;
    f.AddFrameEx("TIT2")->SetData(Bytes("\x03\xC3\xA9"s));
    EXPECT_EQ(f.GetText(0, true), u"\u00C3\u00A9");  // UTF-8 read through the ANSI code page
}

TEST(ID3v2Accessors, UserTextDescriptionsMatchIgnoringCaseOnlyWhenAsked) {
    TID3v2Frames f;
    f.SetUserDefinedTextInformation(f.AddFrame("TXXX"), u"CatalogNumber", u"CAT-1", teUnicode);
    std::u16string text;
    // The Find call matches descriptions ignoring case and returns the frame index, 0.
    EXPECT_EQ(f.FindTXXXByDescription(u"CATALOGNUMBER", text), 0);
    EXPECT_EQ(text, u"CAT-1");
    // With the second argument true, the description must match exactly.
    EXPECT_EQ(f.GetUserDefinedTextInformation(u"CATALOGNUMBER", false), u"CAT-1");
    EXPECT_EQ(f.GetUserDefinedTextInformation(u"CATALOGNUMBER", true), u"");
    EXPECT_EQ(f.GetUserDefinedTextInformation(u"CatalogNumber", true), u"CAT-1");

    // The by-description setters return the index of the frame they wrote: 0 is the existing TXXX
    // and 1 is a new frame.
    EXPECT_EQ(f.SetTXXXByDescription(u"catalognumber", u"CAT-2", teUTF8), 0);  // replaces
    EXPECT_EQ(f.SetTXXXByDescription(u"Other", u"x", teUTF8), 1);              // adds
    EXPECT_EQ(f.GetUserDefinedTextInformation(u"catalognumber", false), u"CAT-2");

    EXPECT_EQ(f.SetCommentByDescription(u"Note", u"One", u"eng"), 2);
    // The same description in other case rewrites frame 2, its language included.
    EXPECT_EQ(f.SetCommentByDescription(u"NOTE", u"Two", u"deu"), 2);
    std::u16string language, comment;
    EXPECT_EQ(f.FindCommentByDescription(u"note", language, comment), 2);
    EXPECT_EQ(comment, u"Two");
    EXPECT_EQ(language, u"deu");
}

TEST(ID3v2Accessors, CountersKeepTheirLow32Bits) {
    struct TCase {
        const char* Name;
        const char* ID;
        TBytes Data;
        uint32_t Counter;
    };
    // Longer counters keep their last four bytes: 12 34 56 78 9A BC gives 0x56789ABC, and 01 02 03
    // 04 00 00 01 00 gives 0x00000100, which is 256.
    const std::vector<TCase> cases = {
        {"POPM without counter", "POPM", Bytes("a@b\x00\x80"s), 0},
        {"POPM with 6 counter bytes", "POPM", Bytes("a@b\x00\x80\x12\x34\x56\x78\x9A\xBC"s), 0x56789ABC},
        {"PCNT of 1 byte", "PCNT", Bytes("\x05"s), 5},
        {"PCNT of 8 bytes", "PCNT", Bytes("\x01\x02\x03\x04\x00\x00\x01\x00"s), 256},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TID3v2Frames f;
        f.AddFrameEx(c.ID)->SetData(c.Data);
        if (std::string(c.ID) == "POPM") {
            std::u16string email;
            uint8_t rating = 0;
            // Starts at 1, so the case without counter bytes shows that the getter sets it to 0.
            uint32_t counter = 1;
            EXPECT_TRUE(f.GetPopularimeter(0, email, rating, counter));
            EXPECT_EQ(email, u"a@b");
            EXPECT_EQ(rating, 0x80);
            EXPECT_EQ(counter, c.Counter);
        } else {
            EXPECT_EQ(f.GetPlayCount(0), c.Counter);
        }
    }
}

TEST(ID3v2Accessors, DataThatEndsEarlyGivesNothing) {
    TID3v2Frames f;
    f.AddFrameEx("COMM")->SetData(Bytes("\x00" "en"s));        // cut inside the language
    f.AddFrameEx("APIC")->SetData(Bytes("\x00image/png\x00"s)); // no picture type
    f.AddFrameEx("POPM")->SetData(Bytes("a@b"s));               // no rating
    f.AddFrameEx("AENC")->SetData(Bytes("o\x00\x01"s));         // half a preview start
    f.AddFrameEx("XCOL")->SetData(Bytes("\x01\x02\x03\x04"s));  // one colour of two
    std::u16string a, b, c;
    uint32_t type = 0, counter = 0;
    uint8_t rating = 0;
    uint16_t start = 0, length = 0;
    std::vector<uint8_t> info;
    TMemoryStream picture;
    EXPECT_FALSE(f.GetContent(0, a, b, c));
    EXPECT_FALSE(f.GetCoverPictureStream(1, picture, a, b, type));
    // A failed picture read writes nothing to the stream.
    EXPECT_EQ(picture.GetSize(), 0);
    EXPECT_FALSE(f.GetPopularimeter(2, a, rating, counter));
    EXPECT_FALSE(f.GetAENC(3, a, start, length, info));
    EXPECT_FALSE(f.GetAlbumColors(4, type, counter));
    // Outside the list nothing happens.
    EXPECT_FALSE(f.SetText(99, u"x", teUTF8));
    EXPECT_FALSE(f.GetContent(-1, a, b, c));
    EXPECT_EQ(f.FrameCount(), 5);
}

TEST(ID3v2Accessors, TimeStampsTakeDefaultsForMissingOrWrongParts) {
    struct TCase {
        const char* Text;
        TID3v2DateTime Time;
    };
    // 2021-02-29 is no date, so the day becomes 1 and the out-of-range time parts become 0. Year
    // 0000 becomes 2000, month 13 and day 00 become 1, and empty text gives the default value.
    const std::vector<TCase> cases = {
        {"2020-05-01T13:04:05", {2020, 5, 1, 13, 4, 5}},
        {"2020-05-01", {2020, 5, 1}},
        {"1999", {1999, 1, 1}},
        {"2021-02-29T24:60:61", {2021, 2, 1}},  // no 29th in 2021, hour 24, minute 60
        {"2024-02-29", {2024, 2, 29}},
        {"0000-13-00", {2000, 1, 1}},
        {"", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        TID3v2Frames f;
        f.SetText("TDRC", Ascii(c.Text), teUTF8);
        EXPECT_EQ(f.GetTime("TDRC"), c.Time);
    }
    TID3v2Frames f;
    // The OWNE date is eight digits giving year, month and day; month 13 and day 32 fall back to
    // 1.
    f.SetOWNE(f.AddFrame("OWNE"), u"1", u"20231332", u"s");
    std::u16string price, seller;
    TID3v2DateTime date;
    f.GetOWNE(0, price, date, seller);
    EXPECT_EQ(date, (TID3v2DateTime{2023, 1, 1}));
}

TEST(ID3v2Accessors, BitRateAndFrameCountFrames) {
    TID3v2Frames f;
    // With no frames the bit rate reads 0 and the frame count reads -1.
    EXPECT_EQ(f.GetSEBR(), 0);
    EXPECT_EQ(f.GetSEFC(), -1);

    f.SetSEBR(192.5);
    EXPECT_EQ(f.GetSEBR(), 192.5);
    EXPECT_EQ(f.GetSEBRString(), u"192.5");
    // A text value keeps its exact text, while the number is read from its digits.
    f.SetSEBR(u"~128");
    EXPECT_EQ(f.GetSEBR(), 128);
    EXPECT_EQ(f.GetSEBRString(), u"~128");
    // Both set calls reuse the one SEBR frame.
    EXPECT_EQ(f.FrameTypeCount("SEBR"), 1);
    // An average given by its text alone, behind a number of 0.
    f.Frame(0)->SetData(test::Concat({TBytes(10, 0), Bytes("~96")}));
    EXPECT_EQ(f.GetSEBR(), 96);

    struct TCase {
        TBytes Data;
        int32_t Count;
    };
    // Digits followed by a non-digit give 0, while encoding byte 2 and empty data give -1.
    const std::vector<TCase> counts = {
        {Bytes("\x00" "1234"s), 1234},
        {Bytes("\x01" "1\x00" "2\x00\x00\x00"s), 12},  // UTF-16 little-endian digits
        {Bytes("\x00" "12a"s), 0},
        {Bytes("\x02" "12"s), -1},
        {{}, -1},
    };
    for (const TCase& c : counts) {
        TID3v2Frames frames;
        frames.AddFrameEx("SEFC")->SetData(c.Data);
        EXPECT_EQ(frames.GetSEFC(), c.Count);
    }
}

TEST(ID3v2Accessors, SampleCacheIsCompressedAndReadWithinBounds) {
    TID3v2Frames f;
    // 1000 bytes of 0x42, which compress well below their size.
    const TID3v2SampleCache cache(1000, 0x42);
    const int index = f.AddFrame("SESC");
    // 6 is the channel count, and the frame is stored compressed.
    ASSERT_TRUE(f.SetSampleCache(index, cache, 6));
    EXPECT_TRUE(f.Frame(index)->Compressed);
    EXPECT_LT(f.Frame(index)->Data().size(), cache.size());
    uint8_t version = 0;
    uint32_t channels = 0;
    EXPECT_EQ(f.GetSampleCache(index, false, version, channels), cache);
    // A cache written by SetSampleCache reads back as version 2.
    EXPECT_EQ(version, 2);
    EXPECT_EQ(channels, 6u);
    EXPECT_TRUE(f.Frame(index)->Compressed);  // reading leaves the frame as it was

    // Without the marker the whole data is a version 1 cache of 2 channels.
    f.Frame(index)->Clear();
    f.Frame(index)->SetData(Bytes("abc"));
    EXPECT_EQ(f.GetSampleCache(index, false, version, channels), Bytes("abc"));
    EXPECT_EQ(version, 1);
    EXPECT_EQ(channels, 2u);

    // A header longer than the frame gives no cache.
    f.Frame(index)->SetData(Bytes("\x55\x55\x55\x55\x02\xFF\xFF\xFF\x7F\x02\x00\x00\x00"s));
    EXPECT_TRUE(f.GetSampleCache(index, false, version, channels).empty());

    // A compressed cache inflates whatever length it states.
    TID3v2SampleCache large(1 << 20, 0);
    ASSERT_TRUE(f.SetSampleCache(index, large, 2));
    f.Frame(index)->DataLengthIndicatorValue = 100;
    EXPECT_EQ(f.GetSampleCache(index, false, version, channels), large);
}

TEST(ID3v2Accessors, UnsynchronisedOrCompressedFramesAreReplacedByPlainData) {
    TID3v2Frames f;
    TID3v2Frame* frame = f.AddFrameEx("TIT2");
    frame->SetData(Bytes("\x00" "Old"s));
    frame->Compress();
    // Both flags are set on a frame that already holds compressed data.
    frame->Unsynchronised = true;
    f.SetText(0, u"New", teUTF8);
    // Writing new text clears compression, the data length indicator and unsynchronisation.
    EXPECT_FALSE(frame->Compressed || frame->DataLengthIndicator || frame->Unsynchronised);
    EXPECT_EQ(f.GetText(0), u"New");
}

}  // namespace
}  // namespace velmora
