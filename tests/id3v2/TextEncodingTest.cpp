/*
 * Tests ID3v2 text fields: how the encoding byte, byte-order marks, terminators, odd lengths and
 * cut data decide the fields that are read, how ANSI fields follow the selected code page, and
 * that a field written in each encoding gives the expected bytes and reads back as the same text.
 * ReadFields marks unterminated fields so the tables can show where a terminator was missing.
 */
#include <gtest/gtest.h>

#include "tags/core/Text.h"
#include "tags/id3v2/TextEncoding.h"
#include "tests/id3v2/FrameTestSupport.h"

namespace velmora {
namespace {

using namespace std::string_literals;
using test::Bytes;
using test::TBytes;

// Reads every field of frame data that starts with an encoding byte; an
// unterminated field is marked with a trailing '|'.
std::vector<std::u16string> ReadFields(const TBytes& data, bool nativeText = false) {
    TByteReader reader(data);
    TID3v2TextReader text(reader, ReadEncodingByte(reader), nativeText);
    std::vector<std::u16string> fields;
    // Empty data is at its end before any field is read, so it gives an empty list rather than one
    // empty field.
    while (!text.AtEnd()) {
        fields.push_back(text.ReadField());
        if (!text.Terminated()) fields.back() += u'|';
    }
    return fields;
}

TEST(ID3v2TextEncoding, ReadingTextFields) {
    struct TCase {
        const char* Name;
        TBytes Data;
        std::vector<std::u16string> Fields;
    };
    // In the UTF-8 case the two zeros end one field and then an empty, terminated field. "byte
    // above 3" shows that a first byte that is no encoding is read as text instead of being taken
    // as the encoding. In the split-terminator case a single trailing zero is half a UTF-16
    // terminator, so the field counts as unterminated. "second field with its own mark" switches
    // back to little-endian for B.
    const std::vector<TCase> cases = {
        {"Latin-1, two fields", Bytes("\x00" "A\xE9\x00" "B"s), {u"A\u00E9", u"B|"}},
        {"UTF-16 little-endian mark", Bytes("\x01\xFF\xFE" "A\x00\xAC\x20\x00\x00"s), {u"A\u20AC"}},
        {"UTF-16 big-endian mark", Bytes("\x01\xFE\xFF\x00" "A\x20\xAC\x00\x00"s), {u"A\u20AC"}},
        {"UTF-16 without mark reads little-endian", Bytes("\x01" "A\x00" "B\x00\x00\x00"s), {u"AB"}},
        {"second field keeps the first field's order", Bytes("\x01\xFE\xFF\x00" "A\x00\x00\x00" "B\x00\x00"s),
         {u"A", u"B"}},
        {"second field with its own mark", Bytes("\x01\xFE\xFF\x00" "A\x00\x00\xFF\xFE" "B\x00"s), {u"A", u"B|"}},
        {"UTF-16BE", Bytes("\x02\x00" "A\x00" "B"s), {u"AB|"}},
        {"UTF-16BE keeps a mark as text", Bytes("\x02\xFE\xFF\x00" "A"s), {u"\uFEFFA|"}},
        {"UTF-8", Bytes("\x03\xC3\xA9\xE2\x82\xAC\x00\x00"s), {u"\u00E9\u20AC", u""}},
        {"surrogate pair", Bytes("\x01\xFF\xFE\x3D\xD8\x00\xDE\x00\x00"s), {u"\U0001F600"}},
        {"odd length drops the lone byte", Bytes("\x01\xFF\xFE" "A\x00" "B"s), {u"A|"}},
        {"missing terminator", Bytes("\x03" "abc"s), {u"abc|"}},
        {"terminator split by the end", Bytes("\x01\xFF\xFE" "A\x00\x00"s), {u"A|"}},
        {"byte above 3 is text", Bytes("ABC\x00"s), {u"ABC"}},
        {"empty data", {}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // SCOPED_TRACE labels each failure with its case name, since every case runs through the
        // same assertion.
        EXPECT_EQ(ReadFields(c.Data), c.Fields);
    }
}

TEST(ID3v2TextEncoding, NativeTextReadsUtf8AsAnsi) {
    // With nativeText set, the UTF-8 encoding byte is ignored and the bytes are read as ANSI, so
    // the two bytes of one UTF-8 character become two separate characters.
    EXPECT_EQ(ReadFields(Bytes("\x03\xC3\xA9\x00"s), true), std::vector<std::u16string>{u"\u00C3\u00A9"});
}

// ANSI fields of printable ASCII skip the converter only where the code page
// reads them as itself: Shift JIS reads the backslash as a yen sign, EBCDIC
// reads no ASCII at all.
TEST(ID3v2TextEncoding, AnsiFieldsReadAsTheCodePageSays) {
    // The active code page is global, so it is saved here and restored at the end of the test;
    // each check uses EXPECT so that the restore is always reached.
    const std::string saved = AnsiCodePage();
    for (const std::string codePage : {"CP1252", "SJIS", "IBM037", "CP1251"}) {
        SetAnsiCodePage(codePage);
        SCOPED_TRACE(codePage);
        EXPECT_EQ(AnsiCodePage(), codePage);
        // The inputs cover plain ASCII, backslashes, the empty string and a byte above 0x7F; in
        // every code page the field reader has to agree with the general AnsiToUtf16 converter.
        for (const std::string& text : {"image/jpeg"s, "C:\\covers\\front~1.png"s, ""s, "caf\xE9"s}) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
            EXPECT_EQ(AnsiFieldToUtf16(bytes, text.size()), AnsiToUtf16(text));
        }
    }
    SetAnsiCodePage("SJIS");
    EXPECT_EQ(AnsiFieldToUtf16(reinterpret_cast<const uint8_t*>("a\\b"), 3), u"a\u00A5b");
    SetAnsiCodePage(saved);
}

// One text is written in each encoding and checked byte for byte. The UTF-16 field with a mark
// starts with FF FE and little-endian units, the one without a mark uses the same units, UTF-8
// writes no mark even when one is asked for, and ANSI writes é as the single byte E9.
TEST(ID3v2TextEncoding, WrittenFieldsReadBack) {
    struct TCase {
        TID3v2TextEncoding Encoding;
        bool WithBOM;
        TBytes Expected;
    };
    const std::u16string text = u"A\u00E9";
    const std::vector<TCase> cases = {
        {teUnicode, true, Bytes("\x01\xFF\xFE" "A\x00\xE9\x00\x00\x00"s)},
        {teUnicode, false, Bytes("\x01" "A\x00\xE9\x00\x00\x00"s)},
        {teUTF8, true, Bytes("\x03" "A\xC3\xA9\x00"s)},
        {teANSI, true, Bytes("\x00" "A\xE9\x00"s)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.Encoding));
        // Data starts with the encoding byte so that ReadFields can decode what PutTextField
        // appended.
        TBytes data{EncodingByteOf(c.Encoding)};
        PutTextField(data, text, c.Encoding, c.WithBOM);
        EXPECT_EQ(data, c.Expected);
        EXPECT_EQ(ReadFields(data), std::vector<std::u16string>{text});
    }
}

}  // namespace
}  // namespace velmora
