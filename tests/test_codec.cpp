/*
 * Tests the conversions between UTF-8, UTF-16 and code page 932, and the rules that decide which
 * encoding a file's bytes are read in. Several tests carry the converted text on into CalcSheet,
 * because what matters there is that the calculation gives the same result. Detection is checked
 * through DetectEncoding, DecodeText and FileText on the same byte tables, so the three have to
 * agree. FileText also reports how many bytes were replaced and whether the text was cut at a zero
 * character.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "calc/iCalc.h"
#include "rtl/Codec.h"

using namespace kelvoro;

namespace {

TEST(Codec, JapaneseTextBothWays)
{
    const std::string utf8 = "合計１２０円、ｶﾀｶﾅ ＡＢＣ ①";
    const std::string cp932 = Utf8ToCp932(utf8);
    // Four bytes are two characters here, since a kanji takes two bytes in code page 932 against
    // three in UTF-8.
    EXPECT_EQ(cp932.substr(0, 4), "\x8D\x87\x8C\x76");  // 合計
    EXPECT_EQ(Cp932ToUtf8(cp932), utf8);
    EXPECT_TRUE(IsCp932Representable(utf8));
}

TEST(Codec, JisLookAlikesEncodeToTheirCodes)
{
    // The mapping is many to one: U+301C and U+FF5E both give 81 60, and U+2212 and U+FF0D both
    // give 81 7C. Decoding can return just one of such a pair, so only the encoding direction is
    // checked.
    const std::pair<const char*, const char*> cases[] = {
        {"\u301C", "\x81\x60"}, {"\u2016", "\x81\x61"}, {"\u2212", "\x81\x7C"},
        {"\u00A2", "\x81\x91"}, {"\u00A3", "\x81\x92"}, {"\u00AC", "\x81\xCA"},
        {"\u2014", "\x81\x5C"}, {"\uFF5E", "\x81\x60"}, {"\uFF0D", "\x81\x7C"},
    };
    for (const auto& [utf8, cp932] : cases)
        EXPECT_EQ(Utf8ToCp932(utf8), cp932) << utf8;
    // A minus sign typed by an input method subtracts like the full-width one.
    TTextBlock source(Utf8ToCp932("5\u22123")), dest;
    EXPECT_EQ(CalcSheet(source, dest, TFormatSettings{}), 2);
}

TEST(Codec, UnmappableCharactersOnlySeparate)
{
    // One character gives one question mark, however many bytes it had: U+1F600 is four bytes in
    // UTF-8.
    EXPECT_EQ(Utf8ToCp932("1\U0001F600"
                          "2"),
              "1?2");
    EXPECT_EQ(Utf8ToCp932("a\u00E9b"), "a?b");
    EXPECT_FALSE(IsCp932Representable("\U0001F600"));
    EXPECT_FALSE(IsCp932Representable("\xFF"));
    // The text becomes "1?2 3?4", which sums to 10. If the unmappable characters were dropped
    // instead, the digits would join and give 12 + 34 = 46.
    TTextBlock source(
        Utf8ToCp932("1\U0001F600"
                    "2 3\u0301"
                    "4")),
        dest;
    EXPECT_EQ(CalcSheet(source, dest, TFormatSettings{}), 1 + 2 + 3 + 4);
}

TEST(Codec, AnyBytesSurviveARoundTripThroughUnicode)
{
    // The fixed seed yields the same byte strings on every run, so a failure can be reproduced.
    // Lengths run from 0 to 63.
    std::mt19937 rng(932);
    for (int i = 0; i < 2000; ++i) {
        std::string bytes(static_cast<size_t>(rng() % 64), '\0');
        for (auto& b : bytes)
            b = static_cast<char>(rng() % 256);
        const std::string utf8 = Cp932ToUtf8(bytes);
        ASSERT_TRUE(IsValidUtf8(utf8));
        const std::string back = Utf8ToCp932(utf8);
        // Duplicated codes (NEC and IBM rows) may come back as their twin; the engine sees the same.
        TTextBlock a(bytes), b(back), ra, rb;
        ASSERT_EQ(CalcSheet(a, ra, TFormatSettings{}), CalcSheet(b, rb, TFormatSettings{}));
        // Only the part from "sec)" on has to match; what stands before it may differ between two
        // calculations. CalcSheet must have filled both blocks first, because without the marker
        // find gives npos and substr throws.
        ASSERT_EQ(ra.Text().substr(ra.Text().find("sec)")), rb.Text().substr(rb.Text().find("sec)")));
    }
    // Bytes without a character of their own come back exactly.
    const std::string odd("\x80\xA0\xFD\xFE\xFF\x81\x31\x85\x40\xFC", 10);
    // The samples include 81 followed by 31, which cannot be a second byte, and a final FC, a lead
    // byte with nothing after it.
    EXPECT_EQ(Utf8ToCp932(Cp932ToUtf8(odd)), odd);
}

TEST(Codec, DetectionAndDecoding)
{
    struct Case {
        const char* name;
        std::string bytes;
        TTextEncoding detected;
        std::string utf8;
    };
    // Plain ASCII and empty input count as code page 932. In the overlong case each byte is a
    // half-width katakana: C0 is 1F past A1, so it becomes U+FF61 + 1F = U+FF80. The UTF-16
    // strings need explicit lengths because they hold zero bytes. In the last one, D800 has no
    // partner and the seventh byte is half a unit, so each turns into U+FFFD.
    const Case cases[] = {
        {"Ascii", "1+2", TTextEncoding::Cp932, "1+2"},
        {"Empty", "", TTextEncoding::Cp932, ""},
        {"Utf8", "\xE5\x86\x86", TTextEncoding::Utf8, "円"},
        {"Utf8Bom",
         "\xEF\xBB\xBF"
         "12",
         TTextEncoding::Utf8, "12"},
        {"Cp932", "\x89\x7E", TTextEncoding::Cp932, "円"},
        {"InvalidUtf8IsCp932", "\x82\xA0\x82\xA2", TTextEncoding::Cp932, "あい"},
        {"OverlongIsNotUtf8", "\xC0\xAF", TTextEncoding::Cp932, "\uFF80\uFF6F"},
        // Code page 932 bytes that happen to be valid UTF-8 read as UTF-8 under auto.
        {"AmbiguousPrefersUtf8", "\xE3\x81\x82", TTextEncoding::Utf8, "あ"},
        {"Utf16Le",
         std::string("\xFF\xFE"
                     "1\0\x86\x51\x3C\xD8\x63\xDF",
                     10),
         TTextEncoding::Utf16Le, "1円🍣"},
        {"Utf16Be",
         std::string("\xFE\xFF\0"
                     "1\x51\x86",
                     6),
         TTextEncoding::Utf16Be, "1円"},
        {"Utf16LoneSurrogateAndHalfUnit",
         std::string("\xFF\xFE\x00\xD8"
                     "2\0"
                     "3",
                     7),
         TTextEncoding::Utf16Le,
         "\uFFFD"
         "2\uFFFD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DetectEncoding(c.bytes), c.detected) << c.name;
        EXPECT_EQ(DecodeText(c.bytes, TTextEncoding::Auto), c.utf8) << c.name;
    }
    // A named encoding overrides detection: under Auto these same bytes read as UTF-8.
    EXPECT_EQ(DecodeText("\xE3\x81\x82", TTextEncoding::Cp932), Cp932ToUtf8("\xE3\x81\x82"));
    // The literal is split because a hex escape takes in every hex digit that follows, and "\xFFb"
    // would be a single escape.
    EXPECT_EQ(DecodeText("a\xFF"
                         "b",
                         TTextEncoding::Utf8),
              "a\uFFFD"
              "b");
    EXPECT_EQ(DecodeText("\xEF\xBB\xBF"
                         "x",
                         TTextEncoding::Utf8),
              "x");
}

// A text that is UTF-8 but for a few bad bytes reads as UTF-8, each bad byte
// as U+FFFD: at most 4 of them plus 1 per 1,000 bytes, fewer than its
// characters beyond ASCII, and only when it is not valid code page 932.
TEST(Codec, NearlyUtf8ReadsAsUtf8)
{
    // 1,000 bytes of UTF-8 notes: full-width digits, which code page 932 would lose.
    const std::string line = "昼食 １２０円\n";
    std::string notes;
    while (notes.size() + line.size() <= 1000)
        notes += line;
    // A line is 20 bytes, so 50 of them fill the 1,000 exactly. The size must stay at 1,000, as it
    // sets the allowance tested below: 4 + 1 = 5 bad bytes.
    notes.resize(1000, 'x');
    // Offset 6 is the blank after two three-byte kanji, so the bad bytes land at 6, 26, 46 and so
    // on. Overwriting a one-byte character leaves its neighbours whole, which keeps the number of
    // bad bytes equal to count.
    const auto withBad = [&](int count) {
        std::string text = notes;
        for (int i = 0; i < count; ++i)
            text[line.size() * static_cast<std::size_t>(i) + 6] = '\xFF';  // a blank
        return text;
    };
    struct Case {
        const char* name;
        std::string bytes;
        TTextEncoding detected;
        std::uint64_t replaced;  // read as UTF-8
    };
    // The cut character counts as two because both leftover bytes are bad. E5 86 86 FF fails since
    // one bad byte is not fewer than one character, and the ASCII total fails since it has no
    // character beyond ASCII at all.
    const Case cases[] = {
        {"one stray byte", "合計 ５００円\xFF\n", TTextEncoding::Utf8, 1},
        {"a character cut short", "小計 \xE5\x86 ５００円 合計\n", TTextEncoding::Utf8, 2},
        {"4 + 1 per 1,000 bytes: 5 bad bytes in 1,000", withBad(5), TTextEncoding::Utf8, 5},
        {"too many for the length", withBad(6), TTextEncoding::Cp932, 0},
        {"bad bytes as many as characters", "\xE5\x86\x86\xFF", TTextEncoding::Cp932, 0},
        {"valid code page 932 (half-width ﾃｽﾃｽﾄ)", "\xC3\xBD\xC3\xBD\xC4 100", TTextEncoding::Cp932, 0},
        {"code page 932 kanji", "\x8D\x87\x8C\x76 1000\x89\x7E\n", TTextEncoding::Cp932, 0},
        {"ASCII with a stray byte", "total 100\xFF\n", TTextEncoding::Cp932, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DetectEncoding(c.bytes), c.detected) << c.name;
        const TFileText file = FileText(c.bytes);
        EXPECT_EQ(file.encoding, c.detected) << c.name;
        EXPECT_EQ(file.replaced, c.replaced) << c.name;
        if (c.detected == TTextEncoding::Utf8) {
            const std::string text = DecodeText(c.bytes, TTextEncoding::Auto);
            std::size_t marks = 0;
            // U+FFFD is three bytes in UTF-8, hence the step of 3 past each match.
            for (std::size_t at = 0; (at = text.find("\uFFFD", at)) != std::string::npos; at += 3)
                ++marks;
            EXPECT_EQ(marks, c.replaced) << c.name;
            EXPECT_NE(text.find("０"), std::string::npos) << c.name;
        }
    }
    // Told UTF-8, a file says how many bytes were not.
    EXPECT_EQ(FileText("a\xFF\xFE b", TTextEncoding::Utf8).replaced, 2u);
    // The byte order mark settles the encoding here and is not counted as replaced. Without a
    // mark, ASCII with one stray byte reads as code page 932, as in the table above.
    EXPECT_EQ(FileText("\xEF\xBB\xBF"
                       "a\xFF",
                       TTextEncoding::Auto)
                  .replaced,
              1u);
    EXPECT_EQ(FileText("a\xFF", TTextEncoding::Cp932).replaced, 0u);
}

}  // namespace

namespace {

// The one rule for what a file holds: up to its first zero character, the
// encoding detected from that text alone.
TEST(Codec, AFilesTextEndsAtItsFirstZeroCharacter)
{
    struct Case {
        const char* name;
        std::string file;
        std::string text;
        TTextEncoding encoding;
        bool cut;
    };
    // The text is still undecoded, so a UTF-16 result keeps its byte order mark. Zeros are looked
    // for in whole units: in 31 00 00 00 the end is the second pair, not the high byte of "1",
    // which leaves four bytes with the mark. In the "ab" case the UTF-8 bytes after the zero have
    // no say in the encoding.
    const Case cases[] = {
        {"NoZero", "1 2", "1 2", TTextEncoding::Cp932, false},
        {"ZeroByte",
         std::string("12\0"
                     "34",
                     5),
         "12", TTextEncoding::Cp932, true},
        {"DetectedBeforeTheZero", std::string("ab\0\xE3\x81\x82", 6), "ab", TTextEncoding::Cp932, true},
        {"Utf16ZerosInUnitsAreNotTheEnd",
         std::string("\xFF\xFE"
                     "1\0"
                     "2\0",
                     6),
         std::string("\xFF\xFE"
                     "1\0"
                     "2\0",
                     6),
         TTextEncoding::Utf16Le, false},
        {"Utf16ZeroUnit",
         std::string("\xFF\xFE"
                     "1\0\0\0"
                     "2\0",
                     8),
         std::string("\xFF\xFE"
                     "1\0",
                     4),
         TTextEncoding::Utf16Le, true},
    };
    for (const Case& c : cases) {
        const TFileText t = FileText(c.file);
        EXPECT_EQ(t.bytes, c.text) << c.name;
        EXPECT_EQ(t.encoding, c.encoding) << c.name;
        EXPECT_EQ(t.cut, c.cut) << c.name;
    }
}

TEST(Codec, Utf16EncodesLikeUtf8)
{
    const std::u16string text = u"合計１２０円\nｶﾞ 🍣 \u301C x";
    EXPECT_EQ(Utf16ToCp932(text), Utf8ToCp932("合計１２０円\nｶﾞ 🍣 \u301C x"));
    // The second argument turns each line feed into a carriage return and line feed.
    EXPECT_EQ(Utf16ToCp932(u"a\nb\n", true), "a\r\nb\r\n");
    EXPECT_EQ(Utf16ToCp932(std::u16string(1, char16_t(0xD800)) + u"1"), "?1");
}

}  // namespace
