/*
 * Checks the report made from a text of mixed characters and numbers: which items are found, how
 * each is shown, and what they add up to. Calc takes UTF-8 through code page 932 into CalcSheet
 * and sets the time line apart, so that the other lines can be compared exactly with what Report,
 * Right and TotalLine build. Later tests call the library directly on raw bytes, on long texts,
 * with two threads, and against the items that ItemsByDefinition finds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "ReferenceItems.h"
#include "TestSupport.h"
#include "calc/ExpParser.h"
#include "calc/iCalc.h"
#include "calc/jstrm.h"
#include "rtl/Codec.h"

using namespace kelvoro;

namespace {

const TFormatSettings kC;  // "." and ":"

// The time line differs from run to run, so it is kept apart and only its shape is checked.
struct Result {
    std::vector<std::string> lines;  // UTF-8, without the time line
    std::string timeLine;
    Number total;
};

Result Calc(const std::string& utf8Input, const TFormatSettings& settings = kC)
{
    TStringList source;
    source.SetText(Utf8ToCp932(utf8Input));
    TStringList dest;
    // A line left from before, which CalcSheet must remove; a test below counts that it is gone.
    dest.Add("old report");
    Result r;
    r.total = CalcSheet(source, dest, settings);
    for (int i = 0; i < dest.Count(); ++i) {
        // The time line is the second line of a report, between the first two rows of dashes.
        if (i == 1)
            r.timeLine = Cp932ToUtf8(dest[i]);
        else
            r.lines.push_back(Cp932ToUtf8(dest[i]));
    }
    return r;
}

const std::string D = "--------------------";

// The report without its time line: dashes, dashes, items, dashes, "A." line, dashes.
std::vector<std::string> Report(std::vector<std::string> items, const std::string& totalLine)
{
    // The two rows of dashes touch here only because Calc has taken out the time line between
    // them.
    std::vector<std::string> lines = {D, D};
    lines.insert(lines.end(), items.begin(), items.end());
    lines.insert(lines.end(), {D, totalLine, D});
    return lines;
}

// Text longer than 20 is left whole; the size test also keeps the unsigned subtraction from
// wrapping round.
std::string Right(const std::string& text) { return std::string(text.size() < 20 ? 20 - text.size() : 0, ' ') + text; }
std::string TotalLine(const std::string& text)
{
    // With the two characters of "A." the line is 20 wide, like the others.
    return "A." + std::string(text.size() < 18 ? 18 - text.size() : 0, ' ') + text;
}

struct SheetCase {
    const char* name;
    std::string input;
    std::vector<std::string> items;  // item texts before alignment
    std::string total;
};

// Test names say which case it is; gtest need not dump the bytes.
using testing_support::PrintTo;

class SheetReports : public ::testing::TestWithParam<SheetCase> {};

TEST_P(SheetReports, WholeReport)
{
    const auto& c = GetParam();
    const Result r = Calc(c.input);
    std::vector<std::string> items;
    for (const auto& item : c.items)
        items.push_back(Right(item));
    EXPECT_EQ(r.lines, Report(items, TotalLine(c.total)));
    EXPECT_TRUE(std::regex_match(r.timeLine, std::regex(R"(\d\d:\d\d:\d\d\(\d+\.\d\dsec\))"))) << r.timeLine;
}

// Signs outside the expression syntax only separate: × does not multiply, so 120, 3, 10 and 20
// give 153, and 1,000 is 1 and 0. A failed item is shown in brackets and adds nothing, so "1 - 2"
// gives 1 + 2 = 3. Items are rounded only for display: -0.0000001 shows as 0.000000 but still
// reaches the total as -1E-7.
INSTANTIATE_TEST_SUITE_P(
    Inputs, SheetReports,
    ::testing::Values(
        SheetCase{"Empty", "", {}, "0"}, SheetCase{"SeparatorsOnly", "円、漢字, letters;\r\n\r\n  \t!?", {}, "0"},
        SheetCase{
            "FullWidthExample", "１２０円×３\r\n10 20", {"120.000000", "3.000000", "10.000000", "20.000000"}, "153"},
        SheetCase{"DifferenceIsOneItem", "1-2", {"-1.000000"}, "-1"},
        SheetCase{"BlanksSplitADifference", "1 - 2", {"1.000000", "[-]", "2.000000"}, "3"},
        SheetCase{"LoneMinus", "-", {"[-]"}, "0"}, SheetCase{"OpenParenthesis", "(1+2", {"[(1+2]"}, "0"},
        SheetCase{"DivisionFaults", "1/0 0/0", {"[1/0]", "[0/0]"}, "0"},
        SheetCase{"CommaSeparates", "1,000", {"1.000000", "0.000000"}, "1"},
        SheetCase{"PercentSeparates", "12.5%", {"12.500000"}, "12.5"},
        SheetCase{"LineBreakSeparates", "1+\n2", {"[1+]", "2.000000"}, "2"},
        SheetCase{"FullWidthSum", "１＋２", {"3.000000"}, "3"},
        SheetCase{"EighteenDigits", "100000000000000000", {"100000000000000000.000000"}, "1E17"},
        SheetCase{"NineteenDigits", "1000000000000000000", {"1E18"}, "1E18"},
        SheetCase{"NegativeTotal", "-5", {"-5.000000"}, "-5"},
        SheetCase{"TinyNegative", "-0.0000001", {"0.000000"}, "-1E-7"},
        SheetCase{"TwoThirds", "2/3", {"0.666667"}, "0.666666666666667"},
        SheetCase{"ExponentIsNotRead", "1E-5", {"1.000000", "-5.000000"}, "-4"},
        SheetCase{"HalfWidthKanaSeparate", "ｶﾞ1ｱ2", {"1.000000", "2.000000"}, "3"},
        SheetCase{"LongFailedItemIsNotCut", "1+2+3+4+5+6+7+8+9+10+", {"[1+2+3+4+5+6+7+8+9+10+]"}, "0"},
        SheetCase{"LongTotalFollowsPrefix", "-0.000123456789012345", {"-0.000123"}, "-0.000123456789012345"}),
    testing_support::TCaseName());

TEST(CalcSheet, ReturnsTheTotalAndReplacesTheWholeDestination)
{
    const Result r = Calc("１２０円×３\r\n10 20");
    EXPECT_EQ(r.total, 153);
    // Four items and six fixed lines; the 1 stands for the time line that Calc took out.
    EXPECT_EQ(r.lines.size() + 1, 4u + 6u);
    EXPECT_EQ(std::count(r.lines.begin(), r.lines.end(), "old report"), 0);
}

TEST(CalcSheet, ExactReportLines)
{
    // Spelled out once in full, so the helpers above cannot hide a layout fault.
    const Result r = Calc("1-2 -0.0000001 5");
    EXPECT_EQ(r.lines, (std::vector<std::string>{"--------------------", "--------------------", "           -1.000000",
                                                 "            0.000000", "            5.000000", "--------------------",
                                                 "A.         3.9999999", "--------------------"}));
}

TEST(CalcSheet, RangeFaults)
{
    // 1E4932 still fits an extended number, whose largest value is about 1.19E4932, but 2E4932
    // does not.
    const std::string big = "1" + std::string(4932, '0');
    // A digit run beyond the range fails as an item.
    Result r = Calc("2" + std::string(4932, '0') + " 7");
    ASSERT_EQ(r.lines.size(), 7u);
    EXPECT_EQ(r.lines[2], "[2" + std::string(4932, '0') + "]");
    EXPECT_EQ(r.total, 7);
    // An item whose addition overflows the total shows its value bracketed and adds nothing.
    r = Calc(big + " " + big + " 1");
    ASSERT_EQ(r.lines.size(), 8u);
    EXPECT_EQ(r.lines[2], Right("1E4932"));
    // The item itself is valid; only adding it would pass the range, so its formatted value is
    // bracketed instead of its source text.
    EXPECT_EQ(r.lines[3], Right("[    1E4932]"));  // the "%10.6f" text, padding and all
    EXPECT_EQ(r.lines[4], Right("1.000000"));
    EXPECT_TRUE(std::isfinite(r.total));
    // The last item is still added after the refused one.
    EXPECT_EQ(r.total, EvaluateExpression(big) + 1);
}

TEST(CalcSheet, MalformedLeadBytesKeepTheirDigits)
{
    // 0x81 cannot pair with the digit 1, so it must not swallow it: that would leave 2 + 3 = 5.
    // The literal is split because a hex escape would otherwise read on into the digits 12. The
    // final 0xFC is a lead byte with nothing after it.
    TTextBlock source(
        std::string("\x81"
                    "12 \x82\x82\x4F 3\xFC",
                    10));
    TTextBlock dest;
    EXPECT_EQ(CalcSheet(source, dest, kC), 12 + 3);
}

TEST(CalcSheet, LocaleSeparators)
{
    TFormatSettings german;
    german.DecimalSeparator = ",";
    german.TimeSeparator = ".";
    // The settings change only the output: the input is still written with a point.
    const Result r = Calc("2.5 1/3", german);
    EXPECT_EQ(r.lines[2], Right("2,500000"));
    EXPECT_EQ(r.lines[3], Right("0,333333"));
    EXPECT_EQ(r.lines[5], TotalLine("2,83333333333333"));
    EXPECT_TRUE(std::regex_match(r.timeLine, std::regex(R"(\d\d\.\d\d\.\d\d\(\d+,\d\dsec\))"))) << r.timeLine;
}

TEST(CalcSheet, HugeItemsFailAsItems)
{
    // A parser that recursed for each parenthesis or sign would go a million levels deep here. The
    // third text is well formed but out of range.
    for (const std::string& huge :
         {std::string(1000000, '('), std::string(1000000, '-'), "9" + std::string(99999, '0')}) {
        const Result r = Calc(huge + " 4");
        ASSERT_EQ(r.lines.size(), 7u);
        EXPECT_EQ(r.lines[2], "[" + huge + "]");
        EXPECT_EQ(r.lines[3], Right("4.000000"));
        EXPECT_EQ(r.total, 4);
    }
}

}  // namespace

namespace {

TEST(CalcSheet, ItemsAcrossLongTextsKeepTheirBytes)
{
    // Items around the 64 KiB mark keep their bytes: the scan normalises as it
    // goes, and nothing it reads in blocks may cut or join an item.
    for (size_t offset = 65520; offset < 65545; ++offset) {
        // Each x is a separator, and each step moves the text one byte further, so the 64 KiB mark
        // falls at a different byte of it.
        const std::string text = std::string(offset, 'x') + Utf8ToCp932("１２３+4 ｶﾞ5\x81") + "6 7";
        TTextBlock dest;
        ASSERT_EQ(CalcSheet(text, dest, kC), 127 + 5 + 6 + 7) << offset;
    }
    // An item longer than such a block stays one item.
    const std::string longItem = "1+" + std::string(200000, '0') + "1";
    TTextBlock dest;
    EXPECT_EQ(CalcSheet(longItem + " 2", dest, kC), 4);
    // The total alone would miss a cut among the zeros, since 1+0 and 01 also add up to 2. The
    // number of lines shows it: two items and six fixed lines.
    EXPECT_EQ(std::count(dest.Text().begin(), dest.Text().end(), '\n'), 2 + 6);
}

}  // namespace

namespace {

TEST(CalcReport, TwoThreadsWriteTheSameReport)
{
    // The report without its time line, which holds the clock and the seconds.
    const auto body = [](const std::string& report) {
        // Drops the text of the second line but keeps its line break.
        const size_t second = report.find("\r\n") + 2;
        return report.substr(0, second) + report.substr(report.find("\r\n", second));
    };
    std::mt19937 rng(7);
    // Single bytes are drawn from this, not whole characters, so double-byte characters get torn
    // and stray lead bytes turn up anywhere.
    const std::string alphabet = Utf8ToCp932("１２＋－（）．ｶﾞﾊﾟ漢字 a1.-()*/9 8 7 ") + std::string("\x81\r\n\n", 4);
    std::string mixed;
    while (mixed.size() < (3u << 20))
        mixed += alphabet[rng() % alphabet.size()];
    const std::string huge = "1" + std::string(4932, '0');
    const std::string cases[] = {
        mixed, std::string(2u << 20, '7') + "\n1 2",         // one long line: one thread
        mixed + "\n" + huge + " " + huge + " -5\n" + mixed,  // an addition past the range
        "1 2 3",                                             // short: one thread
    };
    for (const std::string& text : cases) {
        std::string one, two;
        const Number totalOne = CalcReport(text, one, kC);
        const Number totalTwo = CalcReportParallel(text, two, kC);
        // The totals must be equal to the last bit, although floating-point sums can depend on the
        // order of addition.
        EXPECT_EQ(totalTwo, totalOne);
        // Whether an item is bracketed for overflow depends on the total before it, so the threads
        // must reproduce that running total too.
        EXPECT_EQ(body(two), body(one)) << text.size();
    }
}

TEST(CalcSheet, ScanningWhileNormalisingFindsTheSameItems)
{
    std::mt19937 rng(2026);
    const std::string alphabet =
        Utf8ToCp932("１２＋－（）．ｶﾞﾊﾟｱ漢字 a1.-()*/") + std::string("\x81\x82\xDE\xDF\xFD\x80\r\n\0", 9);
    // The seed is fixed, so the round number in a failure message is enough to find the same text
    // again.
    for (int round = 0; round < 500; ++round) {
        std::string text;
        const size_t len = rng() % 120;
        for (size_t k = 0; k < len; ++k)
            text += alphabet[rng() % alphabet.size()];
        TTextBlock dest;
        CalcSheet(text, dest, kC);
        const std::vector<std::string> lines = SplitLines(dest.Text());
        const std::vector<std::string> items = ItemsByDefinition(text);
        ASSERT_EQ(lines.size(), items.size() + 6) << round;
        for (size_t k = 0; k < items.size(); ++k) {
            // Items start after the dashes, the time line and the second dashes.
            std::string line = lines[3 + k];
            line.erase(0, line.find_first_not_of(' '));
            Number value;
            // A failed item must show its normalised text exactly. For a good one only the
            // presence of a digit is checked, not the value.
            if (TryEvaluateExpression(items[k], value) != TEvalError::None)
                ASSERT_EQ(line, "[" + items[k] + "]") << round;
            else
                ASSERT_NE(line.find_first_of("0123456789"), std::string::npos) << round;
        }
    }
}

}  // namespace
