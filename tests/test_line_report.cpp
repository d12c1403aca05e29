#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <random>
#include <string>

#include "LineReportModel.h"
#include "ReferenceItems.h"
#include "TestSupport.h"
#include "calc/Hints.h"
#include "calc/LineReport.h"
#include "calc/iCalc.h"
#include "rtl/Codec.h"

using namespace kelvoro;

namespace {

const TFormatSettings kC;

std::u32string RandomText(std::mt19937& rng, std::size_t length)
{
    std::u32string text;
    std::uniform_int_distribution<std::size_t> pick(0, kReportAlphabet.size() - 1);
    while (text.size() < length) {
        // Numbers come in runs, as in real texts.
        if (rng() % 4 == 0)
            text += U"1234567.89"[rng() % 10];
        else
            text += kReportAlphabet[pick(rng)];
    }
    return text;
}

struct TLineReportFixture {
    TModelText model;
    TLineReport report{[this](std::size_t first, std::size_t count) { return model.LinesCp932(first, count); }, kC};

    void Apply(TLineEdit edit) { report.ReplaceLines(edit.first, edit.removed, edit.added); }
};

// One random edit of the kinds an editor makes.
TLineEdit RandomEdit(std::mt19937& rng, TModelText& model)
{
    const std::size_t lines = model.Lines().size();
    const std::size_t line0 = rng() % lines;
    const std::size_t col0 = rng() % (model.Lines()[line0].size() + 1);
    switch (rng() % 6) {
    case 0:  // a character typed
        return model.Replace(line0, col0, line0, col0,
                             std::u32string(1, kReportAlphabet[rng() % kReportAlphabet.size()]));
    case 1:  // a character deleted, the line break included
        return model.Replace(line0, col0, col0 == model.Lines()[line0].size() ? line0 + 1 : line0,
                             col0 == model.Lines()[line0].size() ? 0 : col0 + 1, U"");
    case 2: {  // a selection over lines replaced by a pasted text
        const std::size_t line1 = line0 + rng() % 4;
        return model.Replace(line0, col0, line1, rng() % 8, RandomText(rng, rng() % 60));
    }
    case 3:  // a long pasted text
        return model.Replace(line0, col0, line0, col0, RandomText(rng, 500 + rng() % 3000));
    case 4:  // everything removed (Ctrl+Delete), or the total put in its place (Ctrl+R)
        return model.Load(rng() % 2 == 0 ? std::u32string() : U"12345.5");
    default:  // a file loaded
        return model.Load(RandomText(rng, rng() % 5000));
    }
}

TEST(LineReport, RandomEditsKeepTheWholeTextReport)
{
    for (unsigned seed = 1; seed <= 60; ++seed) {
        std::mt19937 rng(seed);
        TLineReportFixture f;
        f.Apply(f.model.Load(RandomText(rng, rng() % 3000)));
        for (int step = 0; step < 40; ++step) {
            f.Apply(RandomEdit(rng, f.model));
            // Several edits may come before one calculation.
            if (rng() % 3 == 0)
                continue;
            f.report.Finish(0);
            const std::string difference = LineReportDifference(f.report, f.model, rng(), kC);
            ASSERT_EQ(difference, "") << "seed " << seed << " step " << step;
            ASSERT_EQ(HintDifference(f.report, f.model), "") << "seed " << seed << " step " << step;
        }
    }
}

TEST(LineReport, LineByLineMatchesTheWholeReport)
{
    std::mt19937 rng(7);
    TLineReportFixture f;
    f.Apply(f.model.Load(RandomText(rng, 4000)));
    f.Apply(f.model.Replace(3, 2, 5, 1, U"1,980円\n（１２＋３）*2\n1/0 ((\n"));
    f.report.Finish(1234);
    // The whole-text report's lines; the last is the empty one after the final break.
    std::string text;
    CalcReport(f.model.Cp932(0), text, kC);
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\r\n") == 0) {
            lines.emplace_back();
            ++i;
        } else {
            lines.back() += text[i];
        }
    }
    ASSERT_EQ(f.report.ReportLineCount(), lines.size());
    lines[1] = f.report.ReportLine(1);  // the time line: its own clock and seconds
    std::size_t widest = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(f.report.ReportLine(i), lines[i]) << "line " << i;
        widest = std::max(widest, lines[i].size());
    }
    // In any order, as a screen reader or a jump to a clicked line reads them.
    std::vector<std::size_t> order(lines.size());
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), rng);
    for (std::size_t i : order)
        ASSERT_EQ(f.report.ReportLine(i), lines[i]) << "line " << i;
    EXPECT_EQ(f.report.ReportLine(f.report.WidestReportLine()).size(), widest);
    EXPECT_NE(f.report.ReportLine(1).find("(1.23sec)"), std::string::npos);
}

// Chunk edges: more lines than a chunk holds, a line with more items than a
// chunk holds, lines removed one by one down to none.
TEST(LineReport, LongTextsAndLongLines)
{
    std::mt19937 rng(11);
    TLineReportFixture f;
    std::u32string many;
    for (int i = 0; i < 3000; ++i)
        many += U"1 2\n";
    std::u32string wide;
    for (int i = 0; i < 9000; ++i)
        wide += U"3,";
    f.Apply(f.model.Load(many + wide + U"\n" + many));
    f.report.Finish(0);
    ASSERT_EQ(LineReportDifference(f.report, f.model, 0, kC), "");
    for (int i = 0; i < 200; ++i) {
        const std::size_t line = rng() % f.model.Lines().size();
        f.Apply(f.model.Replace(line, 0, line + 1 + rng() % 40, 0, U""));
        f.report.Finish(0);
        ASSERT_EQ(LineReportDifference(f.report, f.model, 1, kC), "") << "step " << i;
    }
    while (f.model.Lines().size() > 1) {
        f.Apply(f.model.Replace(0, 0, 1, 0, U""));
        if (f.model.Lines().size() % 97 == 0) {
            f.report.Finish(0);
            ASSERT_EQ(LineReportDifference(f.report, f.model, 2, kC), "");
        }
    }
    f.report.Finish(0);
    EXPECT_EQ(LineReportDifference(f.report, f.model, 0, kC), "");
}

// A value whose addition would leave the Number range adds nothing and is
// bracketed; which items those are depends on everything before them.
TEST(LineReport, AdditionsPastTheRangeFollowEdits)
{
    std::u32string huge = U"60000";  // 6 x 10^4931: two of them are past the range
    for (int i = 0; i < 379; ++i)
        huge += U"*10000000000000";
    TLineReportFixture f;
    f.Apply(f.model.Load(U"5\n" + huge + U"\n7\n" + huge + U" " + huge + U"\n-" + huge + U"\n" + huge));
    f.report.Finish(0);
    ASSERT_EQ(LineReportDifference(f.report, f.model, 0, kC), "");
    ASSERT_NE(LineReportText(f.report).find("6E4931]"), std::string::npos);  // the case is there to follow
    std::mt19937 rng(3);
    for (int i = 0; i < 30; ++i) {
        const std::size_t line = rng() % f.model.Lines().size();
        f.Apply(i % 3 == 0 ? f.model.Replace(line, 0, line, 0, U"-" + huge + U" ")
                           : f.model.Replace(line, 0, line, 1 + rng() % 20, U""));
        f.report.Finish(0);
        ASSERT_EQ(LineReportDifference(f.report, f.model, 0, kC), "") << "step " << i;
    }
}

// The sum of a run of items is the items added from 0 in text order, each
// addition as the report's; all of them give the report's total bit for bit,
// and the failed ones are those the report brackets.
TEST(LineReport, SumsOfItemRangesAddAsTheReportDoes)
{
    std::u32string huge = U"60000";  // 6 x 10^4931: two of them are past the range
    for (int i = 0; i < 379; ++i)
        huge += U"*10000000000000";
    std::mt19937 rng(11);
    TLineReportFixture f;
    for (int step = 0; step < 40; ++step) {
        if (step % 10 == 5) {  // chunks of a thousand lines and more, whole in a sum
            std::u32string lines;
            for (int i = 0; i < 3000; ++i)
                lines += i % 1000 == 999 ? huge + U"\n" : U"1.1 -0.3 1/0\n";
            f.Apply(f.model.Load(lines + RandomText(rng, 100)));
        } else {
            f.Apply(step % 7 == 3 ? f.model.Replace(0, 0, 0, 0, huge + U" -0 0.1 " + huge + U"\n")
                                  : RandomEdit(rng, f.model));
        }
        f.report.Finish(0);
        std::vector<Number> values;
        std::vector<bool> failed, hinted;
        for (const std::string& item : ItemsByDefinition(f.model.Cp932(0))) {
            Number value = 0;
            failed.push_back(TryEvaluateExpression(item, value) != TEvalError::None || !std::isfinite(value));
            values.push_back(failed.back() ? 0 : value);
        }
        for (std::size_t line = 0; line < f.model.Lines().size(); ++line)
            for (const TLineItem& item : LineItems(f.model.LinesCp932(line, 1)))
                hinted.push_back(item.hints != 0);
        ASSERT_EQ(values.size(), f.report.ItemCount());
        ASSERT_EQ(hinted.size(), f.report.ItemCount());
        const auto expected = [&](std::size_t first, std::size_t count) {
            TLineReport::TItemsSum sum;
            for (std::size_t k = first; k < first + count; ++k) {
                sum.failed += failed[k] || !AddToTotal(sum.total, values[k]) ? 1 : 0;
                if (hinted[k])
                    ++sum.hinted;
                else
                    AddToTotal(sum.unhinted, values[k]);
            }
            return sum;
        };
        const std::size_t n = values.size();
        const TLineReport::TItemsSum all = f.report.SumOfItems(0, n);
        const Number total = f.report.Total();
        EXPECT_TRUE(testing_support::SameBits(all.total, total)) << "step " << step;
        EXPECT_EQ(all.failed, f.report.FailedCount()) << "step " << step;
        EXPECT_EQ(all.failed, expected(0, n).failed) << "step " << step;
        for (int k = 0; k < 5 && n > 0; ++k) {
            const std::size_t first = k == 0 ? 0 : rng() % n;
            const std::size_t count = rng() % (n - first + 1);
            const TLineReport::TItemsSum got = f.report.SumOfItems(first, count), want = expected(first, count);
            EXPECT_TRUE(testing_support::SameBits(got.total, want.total))
                << "step " << step << " items " << first << "+" << count;
            EXPECT_EQ(got.failed, want.failed) << "step " << step << " items " << first << "+" << count;
            EXPECT_EQ(got.hinted, want.hinted) << "step " << step << " items " << first << "+" << count;
            EXPECT_TRUE(testing_support::SameBits(got.unhinted, want.unhinted))
                << "step " << step << " items " << first << "+" << count;
            // The next hinted item each way, as F8 and Shift+F8 find it.
            const auto next = std::find(hinted.begin() + static_cast<std::ptrdiff_t>(first), hinted.end(), true);
            const std::optional<std::size_t> found = f.report.NextHinted(first, true);
            EXPECT_EQ(found.value_or(n), static_cast<std::size_t>(next - hinted.begin())) << "step " << step;
            std::size_t before = first;
            while (before > 0 && !hinted[before - 1])
                --before;
            EXPECT_EQ(f.report.NextHinted(first, false).value_or(SIZE_MAX), before == 0 ? SIZE_MAX : before - 1)
                << "step " << step;
        }
    }
}

TEST(LineReport, PlacesOfItems)
{
    TLineReportFixture f;
    f.Apply(f.model.Load(U"a 1 b 2\n\n3 4 5\nx"));
    f.report.Finish(0);
    const std::pair<std::size_t, std::size_t> expected[] = {{0, 0}, {0, 1}, {2, 0}, {2, 1}, {2, 2}};
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(f.report.PlaceOf(k).line, expected[k].first);
        EXPECT_EQ(f.report.PlaceOf(k).ordinal, expected[k].second);
    }
    EXPECT_THROW(f.report.PlaceOf(5), std::out_of_range);
    EXPECT_THROW(f.report.ReplaceLines(3, 2, 1), std::out_of_range);
}

// A reader that gives more or fewer lines than asked for is a fault of the
// caller's, reported rather than taken as the text.
TEST(LineReport, AReaderWithOtherLinesIsRefused)
{
    for (const char* given : {"1\n2\n3", "1"}) {
        TLineReport report([given](std::size_t, std::size_t) { return std::string(given); }, kC);
        EXPECT_THROW(report.ReplaceLines(0, 1, 2), std::logic_error) << given;
        EXPECT_EQ(report.LineCount(), 1u);  // as it was
    }
}

}  // namespace

namespace {

// The items of a line: their bytes, which failed and why, and which a single
// comma split from a neighbour.
TEST(LineItems, PlacesErrorsAndCommaSplits)
{
    const std::string line = Utf8ToCp932("売上 1,980円 2026/12/16 1/0 １２，８００ 5,x 3,,4");
    const std::vector<TLineItem> items = LineItems(line);
    struct Expected {
        const char* text;  // UTF-8
        TEvalError error;
        bool commaSplit;
    };
    const Expected expected[] = {
        {"1", TEvalError::None, true},           {"980", TEvalError::None, true},
        {"2026/12/16", TEvalError::None, false}, {"1/0", TEvalError::ZeroDivide, false},
        {"１２", TEvalError::None, true},        {"８００", TEvalError::None, true},
        {"5", TEvalError::None, false},          {"3", TEvalError::None, false},
        {"4", TEvalError::None, false},
    };
    ASSERT_EQ(items.size(), std::size(expected));
    for (std::size_t k = 0; k < items.size(); ++k) {
        EXPECT_EQ(Cp932ToUtf8(line.substr(items[k].begin, items[k].end - items[k].begin)), expected[k].text) << k;
        EXPECT_EQ(items[k].error, expected[k].error) << k;
        EXPECT_EQ((items[k].hints & HintBit(THintKind::Comma)) != 0, expected[k].commaSplit) << k;
    }
}

TEST(LineReport, FirstItemOfEachLine)
{
    TLineReportFixture f;
    f.Apply(f.model.Load(U"a 1 b 2\n\n3 4 5\nx"));
    f.report.Finish(0);
    const std::size_t expected[] = {0, 2, 2, 5};
    for (std::size_t line = 0; line < 4; ++line)
        EXPECT_EQ(f.report.FirstItemOf(line), expected[line]) << line;
}

}  // namespace
