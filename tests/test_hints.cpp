#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "TestSupport.h"
#include "calc/HintTips.h"
#include "calc/LineReport.h"
#include "rtl/Codec.h"

using namespace kelvoro;

namespace {

constexpr std::string_view kOpen = "【", kClose = "】";

// A rule's example: the line without its marks, and the bytes of the marked item in it.
struct TExample {
    std::string line;  // code page 932
    std::size_t begin = 0, end = 0;
};

TExample Example(std::string_view marked)
{
    const std::size_t open = marked.find(kOpen), close = marked.find(kClose);
    EXPECT_TRUE(open != std::string_view::npos && close > open) << marked;
    const std::string before(marked.substr(0, open));
    const std::string inside(marked.substr(open + kOpen.size(), close - open - kOpen.size()));
    const std::string after(marked.substr(close + kClose.size()));
    TExample e;
    e.line = Utf8ToCp932(before + inside + after);
    e.begin = Utf8ToCp932(before).size();
    e.end = e.begin + Utf8ToCp932(inside).size();
    return e;
}

std::string Described(const std::string& line, const std::vector<TLineItem>& items)
{
    std::string out = Cp932ToUtf8(line) + " ->";
    for (const TLineItem& item : items)
        out += " [" + Cp932ToUtf8(line.substr(item.begin, item.end - item.begin)) + " " + HintNames(item.hints) + "]";
    return out;
}

// Every rule hints the item its examples mark, and not the lines it must leave alone.
TEST(Hints, EachRuleHintsItsExamplesAndNotItsCounterExamples)
{
    for (const THintRule& rule : kHintRules) {
        for (const std::string_view marked : rule.hinted) {
            if (marked.empty())
                continue;
            const TExample e = Example(marked);
            const std::vector<TLineItem> items = LineItems(e.line);
            const auto it = std::find_if(items.begin(), items.end(),
                                         [&](const TLineItem& i) { return i.begin == e.begin && i.end == e.end; });
            ASSERT_NE(it, items.end()) << rule.name << ": no such item in " << Described(e.line, items);
            EXPECT_NE(it->hints & HintBit(rule.kind), 0) << rule.name << ": " << Described(e.line, items);
        }
        for (const std::string_view plain : rule.notHinted) {
            if (plain.empty())
                continue;
            const std::string line = Utf8ToCp932(plain);
            for (const TLineItem& item : LineItems(line))
                EXPECT_EQ(item.hints & HintBit(rule.kind), 0) << rule.name << ": " << Described(line, LineItems(line));
        }
    }
}

// An expense list is left alone: no hint of any kind.
TEST(Hints, AnExpenseListGetsNone)
{
    for (const std::string_view plain : kPlainLines) {
        const std::string line = Utf8ToCp932(plain);
        const std::vector<TLineItem> items = LineItems(line);
        EXPECT_FALSE(items.empty()) << plain;
        for (const TLineItem& item : items)
            EXPECT_EQ(item.hints, 0) << Described(line, items);
    }
}

// A receipt: each line's items and the names --items prints for them.
TEST(Hints, AReceiptLineByLine)
{
    const struct {
        const char* line;
        const char* hints;  // each item's names, blank-separated
    } cases[] = {
        {"東京都新宿区西新宿2-8-1 〒160-0022", "address postal"},
        {"TEL 03-1234-5678", "phone"},
        {"2026年12月16日(水) 18:42", "date date date date date time time"},
        {"レジ0002 責105 No.004711", "code code code"},
        {"りんご 3個 ×120 ￥360", "quantity - -"},
        {"コーヒー 2点 120×3", "quantity times times"},
        {"小計 ￥3,300", "comma,summary comma,summary"},
        {"消費税(8%) ¥264", "percent,summary summary summary"},
        {"お預り 5000 お釣り 1436", "summary summary"},
        {"値引 -¥110", "sign sign"},
        {"1234567890123", "code"},
    };
    for (const auto& c : cases) {
        const std::string line = Utf8ToCp932(c.line);
        const std::vector<TLineItem> items = LineItems(line);
        std::string names;
        for (const TLineItem& item : items)
            names += (names.empty() ? "" : " ") + HintNames(item.hints);
        EXPECT_EQ(names, c.hints) << Described(line, items);
    }
}

// Why an item failed, in the window's words: Japanese only.
TEST(Hints, FailureReasons)
{
    const struct {
        const char* item;
        TEvalError error;
        const char* reason;
    } cases[] = {
        {"(8", TEvalError::Syntax, "閉じ括弧がありません。"},
        {")", TEvalError::Syntax, "開き括弧がありません。"},
        {"1/0", TEvalError::ZeroDivide, "0 で割っています。"},
        {"-", TEvalError::Syntax, "符号だけで数がありません。"},
        {"3+", TEvalError::Syntax, "最後の演算子の後に数がありません。"},
        {"1*-2", TEvalError::Syntax, "演算子が続いています。"},
        {"2(3)", TEvalError::Syntax, "数と括弧の間に演算子がありません。"},
        {"()", TEvalError::Syntax, "括弧の中が空です。"},
        {".5", TEvalError::Symbol, "小数点の前に数字がありません。"},
        {"1.2.3", TEvalError::Symbol, "小数点が二つあります。"},
    };
    for (const auto& c : cases) {
        Number value = 0;
        ASSERT_EQ(TryEvaluateExpression(c.item, value), c.error) << c.item;
        EXPECT_EQ(FailureReason(c.item, c.error), c.reason) << c.item;
    }
}

// The tips name what the text looks like and what to change.
TEST(Hints, NotesSayWhatWasCountedAndWhatToChange)
{
    const struct {
        const char* line;
        std::size_t item;
        const char* says;
    } cases[] = {
        {"2026/12/16", 0, "日付のようです。2026/12/16 を 2026÷12÷16 = 10.552083 として数えています。"},
        {"TEL 03-1234-5678", 0, "03-1234-5678 を 03−1234−5678 = −6909 として数えています。"},
        {"家賃 78,000", 1, "カンマを消すと 78000 です"},
        {"1,234,567", 1, "カンマを消すと 1234567 です"},
        {"120×3", 0, "× は掛け算になりません。* を使います"},
        {"10÷4", 1, "÷ は割り算になりません。/ を使います"},
        {"値引 -¥110", 1, "符号を数字の前に付けると -110 です"},
        {"1/0", 0, "0 で割っています。"},
        {"ガム @280×2 ￥560", 0, "× の結果 ￥560 がこの行にあります。"},
    };
    for (const auto& c : cases) {
        const std::string line = Utf8ToCp932(c.line);
        const std::string notes = ItemNotes(line, LineItems(line), c.item);
        EXPECT_NE(notes.find(c.says), std::string::npos) << c.line << " -> " << notes;
        // Every sentence ends with 。, and no English is left.
        std::stringstream sentences(notes);
        for (std::string s; std::getline(sentences, s);)
            EXPECT_TRUE(s.ends_with("。")) << s;
        EXPECT_EQ(notes.find("Error"), std::string::npos) << notes;
    }
    // A failed item is not counted, so its tip does not say to take it away.
    const std::string failed = Utf8ToCp932("2026/12/0");
    EXPECT_EQ(ItemNotes(failed, LineItems(failed), 0).find("消す"), std::string::npos);
}

// The quick fixes, applied to the line, give the text that was meant.
TEST(Hints, FixesSpellWhatWasMeant)
{
    const struct {
        const char* line;
        std::size_t item;
        THintKind kind;
        const char* fixed;
    } cases[] = {
        {"家賃 78,000", 0, THintKind::Comma, "家賃 78000"},
        {"1,234,567 円", 1, THintKind::Comma, "1234567 円"},
        {"１２，８００", 1, THintKind::Comma, "１２８００"},
        {"120×3", 1, THintKind::Times, "120*3"},
        {"10 ÷ 4", 0, THintKind::Times, "10/4"},
        {"120×3 10 ÷ 4", 1, THintKind::Times, "120*3 10 ÷ 4"},
        {"値引 -$110", 0, THintKind::Sign, "値引 $-110"},
        {"値引 -￥110", 1, THintKind::Sign, "値引 ￥-110"},
        {"- 300", 1, THintKind::Sign, " -300"},
    };
    for (const auto& c : cases) {
        std::string line = Utf8ToCp932(c.line);
        const std::vector<TLineItem> items = LineItems(line);
        std::vector<TTextFix> fixes = HintFixes(line, items, c.item, c.kind);
        ASSERT_FALSE(fixes.empty()) << c.line;
        // From the last to the first, so that each place still holds.
        std::sort(fixes.begin(), fixes.end(), [](const TTextFix& a, const TTextFix& b) { return a.begin > b.begin; });
        for (const TTextFix& fix : fixes)
            line.replace(fix.begin, fix.end - fix.begin, fix.replacement);
        EXPECT_EQ(Cp932ToUtf8(line), c.fixed);
        EXPECT_EQ(HintFixes(line, LineItems(line), 0, c.kind).size(), 0u) << "fixed once: " << c.fixed;
    }
    // Where the line shows what the × comes to, it is working: no fix would count it twice.
    for (const char* working : {"ガム @280×2 ￥560", "りんご 128×3 = 384円"}) {
        const std::string line = Utf8ToCp932(working);
        EXPECT_TRUE(HintFixes(line, LineItems(line), 0, THintKind::Times).empty()) << working;
    }
    // Kinds without a spelling that leaves them out have no fix.
    const std::string date = Utf8ToCp932("2026/12/16");
    EXPECT_TRUE(HintFixes(date, LineItems(date), 0, THintKind::Date).empty());
}

// The README's list of the rules is the table's.
TEST(Hints, TheReadmeListsTheTable)
{
    const std::optional<std::string> part = testing_support::ReadmePart("hint rules");
    ASSERT_TRUE(part) << "README.md lacks the markers";
    EXPECT_EQ(*part, HintTableMarkdown()) << "Put this between the markers in README.md:\n" << HintTableMarkdown();
}

}  // namespace

// A sign at the line's start (blanks before it) is found once per line, so a
// long line of signs is as quick as a short one, and hinted the same: each
// `-¥110` after `- 300` at the start, and not `- 5` in the middle.
TEST(Hints, SignsAlongALongLineAreHintedAsOnAShortOne)
{
    constexpr int kPairs = 20000;
    std::string line = "  - 300";
    for (int i = 0; i < kPairs; ++i)
        line += " -\\110";  // code page 932: ¥ is the byte of a backslash
    line += " - 5";
    const std::vector<TLineItem> items = LineItems(line);
    ASSERT_EQ(items.size(), 2u * kPairs + 4);
    std::size_t hinted = 0;
    for (std::size_t k = 0; k + 2 < items.size(); ++k)
        hinted += (items[k].hints & HintBit(THintKind::Sign)) != 0 ? 1 : 0;
    EXPECT_EQ(hinted, items.size() - 2);
    EXPECT_EQ(items[items.size() - 2].hints & HintBit(THintKind::Sign), 0);
    EXPECT_EQ(items.back().hints & HintBit(THintKind::Sign), 0);
}
