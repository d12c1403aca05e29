#include <gtest/gtest.h>
#include <regex>
#include <string>

#include "util/iUtils.h"

using namespace kelvoro;

namespace {

struct AlignCase {
    const char* name;
    std::string prefix, value;
    int width, align;
    std::string expected;
};

// Test names say which case it is; gtest need not dump the bytes.
void PrintTo(const AlignCase& c, std::ostream* os) { *os << c.name; }

class Aligns : public ::testing::TestWithParam<AlignCase> {};

TEST_P(Aligns, Text)
{
    const auto& c = GetParam();
    EXPECT_EQ(AlignText(c.prefix, c.value, c.width, c.align), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, Aligns,
    ::testing::Values(
        AlignCase{"Left", "", "ab", 5, paLeft, "ab   "},
        AlignCase{"CenterSmallerHalfFirst", "", "ab", 5, paCenter, " ab  "},
        AlignCase{"CenterRightLargerHalfFirst", "", "ab", 5, paCenterRight, "  ab "},
        AlignCase{"Right", "", "ab", 5, paRight, "   ab"},
        AlignCase{"PrefixStaysLeft", "A.", "153", 20, paRight, "A.               153"},
        AlignCase{"PrefixCentered", "P:", "x", 6, paCenter, "P: x  "},
        AlignCase{"ExactWidthUnchanged", "ab", "cd", 4, paCenter, "abcd"},
        AlignCase{"TooLongNotCut", "", "abcdef", 3, paRight, "abcdef"},
        AlignCase{"UnknownAlignNoFill", "", "ab", 2, 7, "ab"},
        AlignCase{"UnknownAlignWithFill", "x", "ab", 5, 4, ""},
        AlignCase{"NegativeWidth", "x", "ab", -3, paRight, "xab"},
        AlignCase{"BytesNotCharacters", "", "\x89\x7E", 4, paRight, "  \x89\x7E"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AlignInt, DecimalWithSign)
{
    EXPECT_EQ(AlignInt("", -7, 5, paRight), "   -7");
    EXPECT_EQ(AlignInt("ALLOCMEMSIZE:", 123456, 26, paRight), "ALLOCMEMSIZE:       123456");
    EXPECT_EQ(AlignInt("", 0, 1, paLeft), "0");
}

TEST(ByteSizeText, StrictThresholdsAndOneDecimal)
{
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0.0KB"},
        {1280, "1.3KB"},
        {1536, "1.5KB"},
        {1048576, "1024.0KB"},
        {1048577, "1.0MB"},
        {1073741824, "1024.0MB"},
        {1073741825, "1.0GB"},
        {3221225472ull, "3.0GB"},
        {4294967295ull, "4.0GB"},
        {17179869184ull, "16.0GB"},  // past 32 bits
        {UINT64_MAX, "17179869184.0GB"},
    };
    TFormatSettings c;
    for (const auto& [count, text] : cases)
        EXPECT_EQ(ByteSizeText(count, c), text) << count;
    c.DecimalSeparator = ",";
    EXPECT_EQ(ByteSizeText(1536, c), "1,5KB");
}

TEST(NowText, TwentyFourHourClockWithSeparator)
{
    TFormatSettings s;
    EXPECT_TRUE(std::regex_match(NowText(s), std::regex(R"(([01]\d|2[0-3]):[0-5]\d:[0-5]\d)")));
    EXPECT_EQ(ClockText(0, 0, 0, s), "00:00:00");
    EXPECT_EQ(ClockText(12, 0, 0, s), "12:00:00");
    EXPECT_EQ(ClockText(21, 15, 0, s), "21:15:00");
    EXPECT_EQ(ClockText(9, 5, 3, s), "09:05:03");
    s.TimeSeparator = ".";
    EXPECT_EQ(ClockText(9, 5, 3, s), "09.05.03");
    EXPECT_TRUE(std::regex_match(NowText(s), std::regex(R"(\d\d\.\d\d\.\d\d)")));
}

TEST(LocaleFormatSettings, CLocale)
{
    // The tests run under the C locale.
    const TFormatSettings s = LocaleFormatSettings();
    EXPECT_EQ(s.DecimalSeparator, ".");
    EXPECT_EQ(s.TimeSeparator, ":");
}

}  // namespace
