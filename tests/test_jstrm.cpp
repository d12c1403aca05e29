/*
 * Checks NormalizeWidth, which turns full-width letters, digits and signs of code page 932 into
 * single bytes and half-width kana into full-width ones, joining a following sound mark where it
 * can. A table gives exact bytes for conversions, for text that must stay and for broken byte
 * pairs. Two further tests go through the half-width kana codes one by one and pin how far the
 * length can change.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "TestSupport.h"
#include "calc/jstrm.h"
#include "rtl/Codec.h"

using namespace kelvoro;

namespace {

// Cases written in UTF-8 for reading; the function works on code page 932 bytes.
std::string S(const char* utf8) { return Utf8ToCp932(utf8); }

struct Case {
    const char* name;
    // A std::string with a given length can hold the zero byte that OddBytesCopied needs.
    std::string input;
    std::string expected;
};

// Test names say which case it is; gtest need not dump the bytes.
using testing_support::PrintTo;

class NormalizesTo : public ::testing::TestWithParam<Case> {};

TEST_P(NormalizesTo, Bytes) { EXPECT_EQ(NormalizeWidth(GetParam().input), GetParam().expected); }

// Pairs are taken strictly from the left: in 82 82 4F the first two bytes are a full-width b, so
// 4F is left as the letter O and not read with 82 as a full-width 0. A sound mark that can't join
// the converted kana before it is dropped, but one with no such kana before it, or a second one,
// is copied.
INSTANTIATE_TEST_SUITE_P(
    Conversions, NormalizesTo,
    ::testing::Values(
        Case{"Empty", "", ""}, Case{"FullWidthNumberAndSigns", S("１，２３４．５　＋　－６"), "1,234.5 + -6"},
        Case{"LettersBothCases", S("ＡＺａｚ０９"), "AZaz09"},
        Case{"EverySingleCode", S("　，．：；？！＾／～｜‘’“”（）［］｛｝＋－＝＜＞′″￥＄％＃＆＊＠〓"),
             " ,.:;?!^/~|''\"\"()[]{}+-=<>'\"\\$%#&*@="},
        Case{"VoicedKana", S("ｶﾞｳﾞﾊﾞﾊﾟﾊ"), S("ガヴバパハ")},
        Case{"MarkWithoutCompositionIsDropped", S("ｱﾞｶﾟ｡ﾞﾜﾞｦﾞｰﾞ"), S("アカ。ワヲー")},
        Case{"SecondMarkStays", S("ｶﾞﾞ"), S("ガ") + "\xDE"}, Case{"LoneMarks", "\xDE\xDF", "\xDE\xDF"},
        Case{"KanaAtTheEnd", S("1ｱ"), S("1ア")},
        Case{"HalfWidthPunctuation", S("｡｢｣､･ｦｧｯｰﾝ"), S("。「」、・ヲァッーン")},
        Case{"LeadByteAtTheEnd", "12\x82", "12\x82"}, Case{"TrailByteIsAlwaysThePartner", "\x82\x82\x4F", "bO"},
        Case{"LeadByteEatsCrLf", "\x82\r\n1", "\x82\r\n1"},
        Case{"LeadByteBeforeDigitIsCopied",
             "\x81"
             "1",
             "\x81"
             "1"},
        Case{"UnconvertedLookAlikes", S("×÷ー＿｀￣＼―‐±≠①"), S("×÷ー＿｀￣＼―‐±≠①")},
        Case{"NeighboursOfRangesStay", "\x82\x4E\x82\x59\x82\x5F\x82\x7A\x82\x80\x82\x9B",
             "\x82\x4E\x82\x59\x82\x5F\x82\x7A\x82\x80\x82\x9B"},
        Case{"KanjiAndKanaUnchanged", S("円ひらがなカタカナ漢字"), S("円ひらがなカタカナ漢字")},
        Case{"OddBytesCopied", std::string("\x80\xA0\xFD\xFE\xFF\t\0", 7), std::string("\x80\xA0\xFD\xFE\xFF\t\0", 7)},
        Case{"LinesKeepTheirBreaks", S("１\r\n２\rｶ\nx"), S("1\r\n2\rカ\nx")}),
    testing_support::TCaseName());

TEST(NormalizeWidth, HalfWidthKanaTablesCoverTheComposableKana)
{
    int voiced = 0, semiVoiced = 0;
    // DE and DF are left out, being the sound marks themselves.
    for (int b = 0xA1; b <= 0xDD; ++b) {
        const std::string kana(1, static_cast<char>(b));
        const std::string plain = NormalizeWidth(kana);
        // A full-width character of the kana and CJK punctuation block (U+3000..U+30FF).
        const std::string utf8 = Cp932ToUtf8(plain);
        // Stops the test before the bytes below are indexed, should the result not be one
        // three-byte character.
        ASSERT_EQ(utf8.size(), 3u) << std::hex << b;
        EXPECT_EQ(utf8[0], '\xE3') << std::hex << b;
        EXPECT_TRUE(utf8[1] == '\x80' || utf8[1] == '\x81' || utf8[1] == '\x82' || utf8[1] == '\x83') << std::hex << b;
        // A mark that can't join is dropped and leaves the plain result, so a difference means the
        // two were composed.
        voiced += NormalizeWidth(kana + "\xDE") != plain;
        semiVoiced += NormalizeWidth(kana + "\xDF") != plain;
    }
    // The ka, sa, ta and ha rows give 5 each, and u makes 21; only the ha row takes the
    // semi-voiced mark.
    EXPECT_EQ(voiced, 21);
    EXPECT_EQ(semiVoiced, 5);
}

TEST(NormalizeWidth, OutputLengthStaysWithinHalfAndDouble)
{
    // Each one-byte kana becomes two bytes, the most text can grow; each two-byte digit below
    // becomes one, the most it can shrink.
    const std::string kana(1000, '\xB1');
    EXPECT_EQ(NormalizeWidth(kana).size(), 2000u);
    const std::string digits = S("１２３４５６７８９０");
    EXPECT_EQ(NormalizeWidth(digits).size(), digits.size() / 2);
}

}  // namespace
