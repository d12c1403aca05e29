/*
 * Checks the text helpers for padding a prefix and value to a width, showing byte counts, writing
 * clock times and reading separators from the locale. The alignment, size and ClockText checks
 * pass their settings in, so their results don't depend on the machine. The RealLocales tests
 * share one folder of locales, compiled once for the suite, and are skipped when it can't be made.
 * One of them switches this process's locale and sets C again at its end; the other sets a locale
 * for a child process alone.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <string>

#include "TestSupport.h"
#include "util/iUtils.h"

using namespace kelvoro;
using namespace kelvoro::testing_support;

namespace {

struct AlignCase {
    const char* name;
    std::string prefix, value;
    // The alignment is a plain int so that rows can also pass values outside the known ones, here
    // 7 and 4.
    int width, align;
    std::string expected;
};

// Test names say which case it is; gtest need not dump the bytes.
using testing_support::PrintTo;

class Aligns : public ::testing::TestWithParam<AlignCase> {};

TEST_P(Aligns, Text)
{
    const auto& c = GetParam();
    EXPECT_EQ(AlignText(c.prefix, c.value, c.width, c.align), c.expected);
}

// The fill is the width less the bytes of prefix and value, and it goes after the prefix. For "ab"
// in 5 the fill is 3, which paCenter splits 1 and 2, and paCenterRight 2 and 1. With no fill, or a
// negative one, the text comes back whole whatever the alignment; an unknown alignment that does
// have fill to place gives an empty string, prefix included.
INSTANTIATE_TEST_SUITE_P(Fields, Aligns,
                         ::testing::Values(AlignCase{"Left", "", "ab", 5, paLeft, "ab   "},
                                           AlignCase{"CenterSmallerHalfFirst", "", "ab", 5, paCenter, " ab  "},
                                           AlignCase{"CenterRightLargerHalfFirst", "", "ab", 5, paCenterRight, "  ab "},
                                           AlignCase{"Right", "", "ab", 5, paRight, "   ab"},
                                           AlignCase{"PrefixStaysLeft", "A.", "153", 20, paRight,
                                                     "A.               153"},
                                           AlignCase{"PrefixCentered", "P:", "x", 6, paCenter, "P: x  "},
                                           AlignCase{"ExactWidthUnchanged", "ab", "cd", 4, paCenter, "abcd"},
                                           AlignCase{"TooLongNotCut", "", "abcdef", 3, paRight, "abcdef"},
                                           AlignCase{"UnknownAlignNoFill", "", "ab", 2, 7, "ab"},
                                           AlignCase{"UnknownAlignWithFill", "x", "ab", 5, 4, ""},
                                           AlignCase{"NegativeWidth", "x", "ab", -3, paRight, "xab"},
                                           AlignCase{"BytesNotCharacters", "", "\x89\x7E", 4, paRight, "  \x89\x7E"}),
                         testing_support::TCaseName());

TEST(AlignInt, DecimalWithSign)
{
    EXPECT_EQ(AlignInt("", -7, 5, paRight), "   -7");
    // The prefix takes 13 bytes and the number 6, so 7 spaces make up the width of 26.
    EXPECT_EQ(AlignInt("ALLOCMEMSIZE:", 123456, 26, paRight), "ALLOCMEMSIZE:       123456");
    EXPECT_EQ(AlignInt("", 0, 1, paLeft), "0");
}

TEST(ByteSizeText, StrictThresholdsAndOneDecimal)
{
    // A unit changes only above 1024 of the smaller one: 1048576 is still 1024.0KB, and one byte
    // more is 1.0MB. 1280 / 1024 is exactly 1.25 and must show as 1.3, so rounding a half to even
    // would fail here. GB is the last unit, however large the count.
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
    // Midnight and noon are where a 12-hour clock would differ: hour 0 stays 00 and 21 is not
    // turned into 9.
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

// Real locales, compiled from the C library's sources into a folder of the
// test's own (the machine need not have them installed).
class RealLocales : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        temp = std::make_unique<TTempDir>();
        if (!temp->Made())
            return;
        // Set only once the folder exists, so an empty dir tells SetUp that there is none.
        dir = temp->Path();
        for (const char* name : {"ja_JP", "de_DE", "fi_FI", "en_US"}) {
            const std::string cmd =
                "localedef -i " + std::string(name) + " -f UTF-8 " + dir + "/" + name + ".UTF-8 >/dev/null 2>&1";
            // The first locale that fails ends the loop, since SetUp then skips the tests
            // whichever one is missing.
            if (std::system(cmd.c_str()) != 0) {
                missing = name;
                return;
            }
        }
    }
    static void TearDownTestSuite() { temp.reset(); }
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so the tests below can count on all
        // four locales.
        if (dir.empty() || !missing.empty())
            GTEST_SKIP() << "cannot make the locale " << missing << " with localedef (Debian package locales): skipped";
    }
    static inline std::unique_ptr<TTempDir> temp;
    static inline std::string dir, missing;
};

TEST_F(RealLocales, TimeSeparatorOnlyFromAPlainClock)
{
    struct Case {
        const char* locale;  // time format in glibc
        const char* time;
        const char* decimal;
    };
    // Only fi_FI has a bare separator between plain hour, minute and second fields, so its "." is
    // taken. The Japanese characters and the 12-hour %r give ":" instead.
    const Case cases[] = {
        {"C", ":", "."},            // %H:%M:%S
        {"ja_JP.UTF-8", ":", "."},  // %H時%M分%S秒
        {"de_DE.UTF-8", ":", ","},  // %T
        {"fi_FI.UTF-8", ".", ","},  // %H.%M.%S
        {"en_US.UTF-8", ":", "."},  // %r, a 12-hour clock
    };
    // Must be in place before setlocale, because glibc looks in LOCPATH when it loads a locale.
    const TEnvGuard locales("LOCPATH", dir);
    for (const Case& c : cases) {
        ASSERT_NE(std::setlocale(LC_ALL, c.locale), nullptr) << c.locale;
        const TFormatSettings s = LocaleFormatSettings();
        EXPECT_EQ(s.TimeSeparator, c.time) << c.locale;
        EXPECT_EQ(s.DecimalSeparator, c.decimal) << c.locale;
    }
    // The locale belongs to the whole process and main sets it only once, so later tests would
    // otherwise run under en_US.
    std::setlocale(LC_ALL, "C");
}

TEST_F(RealLocales, ReportToolTimeLineInJapanese)
{
    // The process id keeps test runs going on at the same time from writing to one file.
    const std::string out = testing::TempDir() + "kv_ja_" + std::to_string(getpid()) + ".txt";
    const std::string cmd =
        "printf '1.5 2' | LOCPATH=" + dir + " LC_ALL=ja_JP.UTF-8 " + KELVORO_REPORT_EXE + " >" + out;
    // The shell returns the status of the last command in the pipe, which is the report program's
    // and not printf's.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream f(out, std::ios::binary);
    const std::string report(std::istreambuf_iterator<char>(f), {});
    unlink(out.c_str());
    // The time must come out with colons under the Japanese locale too, followed by the seconds
    // with two decimals.
    EXPECT_TRUE(std::regex_search(report, std::regex(R"(\n\d\d:\d\d:\d\d\(\d\.\d\dsec\)\n)"))) << report;
    // 1.5 + 2 = 3.5, set to the right in 20 columns: 2 bytes of prefix, 15 spaces and 3 of number.
    EXPECT_NE(report.find("A.               3.5\n"), std::string::npos) << report;
}

}  // namespace
