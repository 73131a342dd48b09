/*
 * Checks the text helpers used by the tag code. UTF-8 decoding turns each invalid byte into
 * U+FFFD, but turns a sequence cut short into a single U+FFFD. The other helpers cover UTF-16 to
 * UTF-8 and Latin-1 conversion, the process-wide ANSI code page and its fallback, ASCII-only case
 * folding, line splitting, decimal parsing and trimming. Tests that change the code page run in a
 * fixture whose TearDown writes back the previous setting, so later tests keep the default.
 */
#include <gtest/gtest.h>

#include "tags/core/Text.h"

namespace velmora {
namespace {

// One decoding case: the name that SCOPED_TRACE shows on failure, the input bytes and the expected
// UTF-16 result.
struct TUtf8Case {
    const char* name;
    std::string bytes;
    std::u16string text;
};

// Overlong forms, encoded surrogates and values above U+10FFFF give one U+FFFD per byte. A
// sequence cut short gives one U+FFFD, and decoding resumes at the byte that broke it, so the x in
// the truncated 4-byte case is kept.
TEST(Text, Utf8DecodingAcceptsOnlyWellFormedSequences) {
    const TUtf8Case cases[] = {
        {"ASCII and 2-, 3-, 4-byte forms", "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5", u"A\u00E9\u20AC\U0001F3B5"},
        {"highest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"lone continuation byte", "a\x80z", u"a\uFFFDz"},
        {"invalid lead bytes", "\xC0\xC1\xF5\xFF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"overlong NUL, 3 bytes", "\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"overlong, 4 bytes", "\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"truncated at the end", "ok\xE2\x82", u"ok\uFFFD"},
        {"truncated 4-byte before ASCII", "\xF0\x9F\x8Ex", u"\uFFFDx"},
        {"truncated then a new sequence", "\xE2\x82\xC3\xA9", u"\uFFFD\u00E9"},
        {"embedded NUL kept", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const auto& c : cases) {
        // All cases share one assertion, so the trace labels a failure with the case name.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8ToUtf16(c.bytes), c.text);
    }
}

TEST(Text, Utf16ToUtf8RoundTripsAndReplacesLoneSurrogates) {
    std::u16string text = u"Tit\u00E9l \u20AC \U0001F3B5";
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
    EXPECT_EQ(Utf16ToUtf8(u"\U0001F3B5"), "\xF0\x9F\x8E\xB5");
    // Unpaired high and low surrogates each become U+FFFD in UTF-8, and the letters between them
    // are kept.
    EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', 0xD800, u'b', 0xDC00}), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

// Latin-1 maps each byte to the code point of the same value, 0x80 and 0xFF included, with no code
// page involved.
TEST(Text, Latin1IsByteForByte) {
    const uint8_t bytes[] = {'A', 0xE9, 0x80, 0xFF};
    EXPECT_EQ(Latin1ToUtf16(bytes, 4), std::u16string(u"A\u00E9\u0080\u00FF"));
    EXPECT_EQ(Utf16ToLatin1(u"A\u00E9"), "A\xE9");
}

// Restores the process-wide code page, whatever a test does.
class AnsiCodePage : public ::testing::Test {
protected:
    // Inside the fixture's members its own name hides the free function AnsiCodePage, so the call
    // is qualified with the namespace; the tests below do the same.
    void SetUp() override { FSaved = velmora::AnsiCodePage(); }
    void TearDown() override { SetAnsiCodePage(FSaved); }

private:
    // Code page name read before the test and written back in TearDown, which gtest runs even
    // after a failed expectation.
    std::string FSaved;
};

TEST_F(AnsiCodePage, Cp1252RoundTripsAndMarksWhatItCannotHold) {
    SetAnsiCodePage("CP1252");
    EXPECT_EQ(Utf16ToAnsi(u"\u00E9\u20AC"), "\xE9\x80");
    EXPECT_EQ(AnsiToUtf16(std::string("\xE9\x80")), u"\u00E9\u20AC");
    EXPECT_TRUE(IsAnsiRepresentable(u"caf\u00E9 \u20AC"));

    // Characters the code page lacks become '?', one per UTF-16 unit.
    EXPECT_EQ(Utf16ToAnsi(u"a\u0416b"), "a?b");
    // A character outside the BMP is a surrogate pair of two UTF-16 units, so it becomes two
    // question marks.
    EXPECT_EQ(Utf16ToAnsi(u"\U0001F3B5"), "??");
    EXPECT_FALSE(IsAnsiRepresentable(u"a\u0416b"));
    EXPECT_EQ(AnsiToUtf16(std::string("\x81")), u"\uFFFD");  // unassigned in CP1252
}

TEST_F(AnsiCodePage, TheSettingDecidesTheDecoding) {
    SetAnsiCodePage("CP1251");
    EXPECT_EQ(velmora::AnsiCodePage(), "CP1251");
    EXPECT_EQ(AnsiToUtf16(std::string("\xC6")), u"\u0416");
    EXPECT_EQ(Utf16ToAnsi(u"\u0416"), "\xC6");

    // An unknown name keeps conversions working with the default.
    SetAnsiCodePage("NO-SUCH-CODE-PAGE");
    // The unknown name is not stored: the setting reads back as CP1252, and 0xC6 decodes under
    // CP1252 again.
    EXPECT_EQ(velmora::AnsiCodePage(), "CP1252");
    EXPECT_EQ(AnsiToUtf16(std::string("\xC6")), u"\u00C6");
}

// SameText folds only a-z against A-Z and needs equal lengths. '[' and '{' are 32 apart, but they
// are not letters, so they stay different.
TEST(Text, NameComparisonFoldsOnlyAToZ) {
    EXPECT_TRUE(SameText(u"title", u"TITLE"));
    EXPECT_TRUE(SameText(u"Mb_Id-1", u"MB_ID-1"));
    EXPECT_FALSE(SameText(u"caf\u00E9", u"CAF\u00C9"));  // é and É differ
    EXPECT_FALSE(SameText(u"TITLE ", u"TITLE"));
    EXPECT_FALSE(SameText(u"[", u"{"));  // not a letter: no folding by 32
    EXPECT_EQ(AsciiUpperCase(u"a\u00E9z{"), u"A\u00E9Z{");
}

TEST(Text, SplitLinesTakesEveryLineBreakKind) {
    EXPECT_EQ(SplitLines(u"a\r\nb\rc\nd"), (TStringList{u"a", u"b", u"c", u"d"}));
    // A break at the very end adds no empty last line, while two breaks in a row give an empty
    // line between them.
    EXPECT_EQ(SplitLines(u"a\r\n"), TStringList{u"a"});
    EXPECT_EQ(SplitLines(u"a\r\n\r\nb"), (TStringList{u"a", u"", u"b"}));
    EXPECT_EQ(SplitLines(u"\r\n"), TStringList{u""});
    // Empty input gives an empty list, not a list with one empty line.
    EXPECT_TRUE(SplitLines(u"").empty());
}

TEST(Text, ParseDecimalAndTrimControl) {
    EXPECT_EQ(ParseDecimal(u"0042"), 42);
    // ParseDecimal returns -1 for empty text, a sign, a slash, or anything else that is not only
    // digits, and for a digit run too long to hold.
    EXPECT_EQ(ParseDecimal(u""), -1);
    EXPECT_EQ(ParseDecimal(u"-1"), -1);
    EXPECT_EQ(ParseDecimal(u"3/12"), -1);
    EXPECT_EQ(ParseDecimal(u"9999999999999999999999"), -1);  // no overflow
    // TrimControl strips NUL, space, tab, CR and LF from both ends and keeps the space inside.
    EXPECT_EQ(TrimControl(std::u16string(u"\0 \tab c\r\n ", 9)), u"ab c");
}

}  // namespace
}  // namespace velmora
