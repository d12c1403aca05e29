#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "TestSupport.h"
#include "calc/AmountSheet.h"
#include "calc/Amounts.h"
#include "rtl/Codec.h"

using namespace kelvoro;

namespace {

// The reading of a UTF-8 text, as (text, amount, reading) rows.
struct TRow {
    std::string text, amount, reading;
    bool operator==(const TRow&) const = default;
};
void PrintTo(const TRow& r, std::ostream* os) { *os << r.text << " " << r.amount << " " << r.reading; }

std::vector<TRow> Rows(const TAmountReading& reading)
{
    std::vector<TRow> rows;
    for (const TAmountNumber& n : reading.numbers)
        rows.push_back(
            {Cp932ToUtf8(n.text), IsCounted(n.reading) ? n.amount.Text() : "", std::string(ReadingName(n.reading))});
    return rows;
}
TAmountReading Read(std::string_view utf8) { return ReadAmounts(Utf8ToCp932(utf8)); }

// The lists' check as a line: "agreeing/lists stated by".
std::string CheckText(const TStatedCheck& c)
{
    return std::to_string(c.agree) + "/" + std::to_string(c.lists) + " " + c.stated.Text() + " " + c.by.Text() +
           (c.statedTaken ? " taken" : "");
}

TEST(Decimal, AddsExactlyAndWritesPlainDigits)
{
    TDecimal sum;
    sum.Add(*TDecimal::Parse("0.1"));
    sum.Add(*TDecimal::Parse("0.2"));
    EXPECT_EQ(sum.Text(), "0.3");
    TDecimal receipts;
    for (int i = 0; i < 1000; ++i)
        receipts.Add(*TDecimal::Parse("198"));
    EXPECT_EQ(receipts.Text(), "198000");
    EXPECT_EQ(TDecimal::Parse("0.50")->Negated().Text(), "-0.5");
    EXPECT_EQ(TDecimal::Parse("12800")->Times(*TDecimal::Parse("2"))->Text(), "25600");
    EXPECT_EQ(TDecimal().Text(), "0");
    EXPECT_FALSE(TDecimal::Parse("1234567890123456789"));  // longer than any amount: a code
    EXPECT_FALSE(TDecimal::Parse("1.2.3"));
}

// How a person reads one line, rule by rule.
TEST(Amounts, ReadsEachNumberAsAPersonDoes)
{
    struct TCase {
        const char* line;
        std::vector<TRow> rows;
    };
    const TCase cases[] = {
        {"家賃 78,000", {{"78,000", "78000", "amount"}}},
        {"本 １，９８０円", {{"１，９８０円", "1980", "amount"}}},
        {"1,234,567", {{"1,234,567", "1234567", "amount"}}},
        {"1200,340", {{"1200", "1200", "amount"}, {"340", "340", "amount"}}},  // no group after four digits
        {"クーポン -￥120", {{"-￥120", "-120", "discount"}}},
        {"返品 ￥-120", {{"￥-120", "-120", "discount"}}},
        {"値引 ▲120", {{"▲120", "-120", "discount"}}},
        {"りんご 150円×3", {{"150円", "450", "product"}, {"3", "", "count"}}},
        {"宿 12,800円×2名", {{"12,800円", "25600", "product"}, {"2", "", "count"}}},
        {"ガム @280×2 ￥560", {{"280", "", "working"}, {"2", "", "working"}, {"￥560", "560", "amount"}}},
        {"12/3 ランチ 1,200円", {{"12/3", "", "date"}, {"1,200円", "1200", "amount"}}},
        {"2026年 5月 9日 会費 3000",
         {{"2026", "", "date"}, {"5", "", "date"}, {"9", "", "date"}, {"3000", "3000", "amount"}}},
        {"（金）19:00 集合", {{"19:00", "", "time"}}},
        {"TEL (03)1234-5678", {{"(03)1234-5678", "", "phone"}}},
        {"卵 2パック 396", {{"2", "", "count"}, {"396", "396", "amount"}}},
        {"使用量 312kWh", {{"312", "", "count"}}},
        {"しょうゆ 大さじ2 40円", {{"2", "", "count"}, {"40円", "40", "amount"}}},
        {"1. 議題", {{"1", "", "list-number"}}},
        {"消費税 8% 80", {{"8", "", "percent"}, {"80", "80", "tax"}}},
        {"会員番号 123456", {{"123456", "", "code"}}},
        {"品番 AB-120K 980円", {{"120", "", "code"}, {"980円", "980", "amount"}}},
        {"残高 52,000", {{"52,000", "", "balance"}}},
        {"参考）相場 2,500円", {{"2,500円", "", "balance"}}},
        {"（参考）5月分 6,412円", {{"5", "", "date"}, {"6,412円", "", "balance"}}},
        {"3万円", {{"3万円", "30000", "amount"}}},
        {"土地 1億2000万円", {{"1億2000万円", "120000000", "amount"}}},
        {"人身傷害 1億円", {{"1億円", "100000000", "amount"}}},
        // A minus after a closing bracket is the sign of the amount after it.
        {"（上限 3,000円）-3,000円", {{"3,000円", "", "balance"}, {"-3,000円", "-3000", "discount"}}},
        {"割引）▲3,000円", {{"▲3,000円", "-3000", "discount"}}},
        {"クーポン）-￥3,000", {{"-￥3,000", "-3000", "discount"}}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Rows(Read(c.line)), c.rows) << c.line;
}

TEST(Amounts, ReceiptAgreesWithItsOwnTotal)
{
    const TAmountReading r =
        Read("牛乳 198\n食パン 158\n値引 -30\n小計 ¥326\n外税 26\n合計 ¥352\nお預り 1,000\nお釣り 648\n");
    EXPECT_EQ(r.totals.total.Text(), "352");
    ASSERT_TRUE(r.totals.stated);
    EXPECT_EQ(r.totals.stated->Text(), "352");
    const std::vector<std::string> readings = [&] {
        std::vector<std::string> v;
        for (const TRow& row : Rows(r))
            v.push_back(row.reading);
        return v;
    }();
    EXPECT_EQ(readings, (std::vector<std::string>{"amount", "amount", "discount", "summary", "tax", "summary",
                                                  "summary", "summary"}));
    // Prices with the tax inside: the tax line is part of the total, not on top of it.
    EXPECT_EQ(Read("パン 220\nお茶 110\n合計 330\n(内消費税 30)\n").totals.total.Text(), "330");
}

// Receipts pasted one after the other: each list is weighed against its own
// stated total, and the first that differs is the one named.
TEST(Amounts, EachListIsCheckedAgainstTheTotalItStates)
{
    const std::string a = "牛乳 198\n食パン 158\n値引 -30\n小計 ¥326\n外税 26\n合計 ¥352\nお預り 1,000\nお釣り 648\n";
    const std::string b = "パン 220\nお茶 110\n合計 330\n";
    const std::string bShort = "パン 220\nお茶 110\n合計 340\n";
    const std::string c = "ノート 150\nペン 100\nお会計 ¥500\n";
    struct TCase {
        std::string text, check;
    } const cases[] = {
        {a, "1/1 352 0"},
        // A total the numbers miss is counted in their place, and says so.
        {bShort, "0/1 340 -10 taken"},
        {a + "\n\n" + b, "2/2 330 0"},
        {a + "\n\n\n\n" + b + "\n\n" + a, "3/3 352 0"},
        {a + "\n\n" + bShort, "1/2 340 -10 taken"},
        {bShort + "\n\n" + a, "1/2 340 -10 taken"},
        {a + "\n\n" + bShort + "\n\n" + c, "1/3 340 -10 taken"},
        // Notes without a total of their own weigh on no list.
        {"メモ 1,200\n\n\n" + b, "1/1 330 0"},
        {"メモ 1,200\n", "0/0 0 0"},
    };
    for (const TCase& t : cases) {
        const TAmountReading r = Read(t.text);
        EXPECT_EQ(CheckText(r.totals.check), t.check) << t.text;
    }
    // Both receipts count: the second's prices are no balance after the first's total.
    EXPECT_EQ(Read(a + "\n\n" + b).totals.total.Text(), "682");
    EXPECT_EQ(Read(a + "\n\n" + bShort).totals.total.Text(), "692");
    // A total taken in place of its numbers leaves those of a total above it that agreed.
    EXPECT_EQ(Read("ガム 100\nお茶 150\n合計 250\n" + bShort).totals.total.Text(), "590");
    EXPECT_EQ(Read(a + "\n\n" + bShort + "\n\n" + c).totals.check.taken, 2U);
}

TEST(Amounts, TableCountsItsMoneyColumnAndGivesThePaidInBeside)
{
    const TAmountReading r = Read(
        "取引日,摘要,出金,入金,残高\n"
        "20261102,ATM,10000,,411242\n"
        "20261112,振込 立替返金,,30000,441242\n"
        "20261116,カード,\"64,318\",,376924\n");
    EXPECT_EQ(r.totals.total.Text(), "74318");
    ASSERT_TRUE(r.totals.paidIn);
    EXPECT_EQ(r.totals.paidIn->Text(), "30000");
    for (const TAmountNumber& n : r.numbers) {
        if (Cp932ToUtf8(n.text).starts_with("2026")) {
            EXPECT_EQ(ReadingName(n.reading), "date") << Cp932ToUtf8(n.text);
        }
    }
}

TEST(Amounts, AnExpenseListHasEveryLineCounted)
{
    const std::string list =
        "昼食 850\n電車 ２３０円\n家賃 78000\nコーヒー ¥500\n書籍 1580円\n￥3000\n"
        "雑誌 680\n交通費 460\n夕食 1,200\n薬 1,980円\n";
    const TAmountReading r = Read(list);
    ASSERT_EQ(r.numbers.size(), 10u);
    for (const TAmountNumber& n : r.numbers)
        EXPECT_EQ(ReadingName(n.reading), "amount") << Cp932ToUtf8(n.text);
    EXPECT_EQ(r.totals.total.Text(), "88480");
}

TEST(Amounts, LinesFedOneByOneReadAsTheWholeText)
{
    std::string text;
    for (int i = 0; i < 9000; ++i)  // more than a block
        text += "品 " + std::to_string(100 + i % 7) + (i % 5 == 0 ? "\r\n" : "\n");
    const TAmountReading whole = ReadAmounts(text);
    std::vector<TAmountNumber> fed;
    TAmountReader reader([&](const TAmountNumber& n) { fed.push_back(n); });
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        reader.AddLine(line.ends_with('\r') ? line.substr(0, line.size() - 1) : line);
    const TAmountTotals totals = reader.Finish();
    EXPECT_EQ(totals.total, whole.totals.total);
    ASSERT_EQ(fed.size(), whole.numbers.size());
    TDecimal sum;
    for (std::size_t i = 0; i < fed.size(); ++i) {
        EXPECT_EQ(fed[i].line, whole.numbers[i].line);
        sum.Add(fed[i].amount);
    }
    EXPECT_EQ(sum, totals.total);
}

// Found by fuzz_amounts: digits past an amount's reach were multiplied up
// before they were counted, overflowing (undefined; the sanitizers abort).
TEST(Amounts, DigitsPastAnAmountsReachAreNoAmount)
{
    for (const std::string& digits :
         {std::string(39, '9'), std::string(60, '9'), "1." + std::string(39, '9'), std::string(39, '9') + ".5"})
        EXPECT_FALSE(TDecimal::Parse(digits).has_value()) << digits;
    const TAmountReading reading = ReadAmounts("1," + std::string(39, '9'));
    ASSERT_EQ(reading.numbers.size(), 2u);
    EXPECT_FALSE(IsCounted(reading.numbers[1].reading));
    EXPECT_EQ(reading.totals.total.Text(), "1");
}

// A line of megabytes is read in pieces: each number must still be given
// at its bytes and column in the whole line, in order, and counted once.
TEST(Amounts, ALineOfMegabytesPlacesEachNumberInTheWholeLine)
{
    struct TCase {
        std::string_view name, unit;  // UTF-8, repeated to fill the line
        std::string_view value;       // each number's amount; empty when not one each
    };
    for (const TCase& c : {TCase{"blanks", "7 ", "7"}, TCase{"yen and full-width blanks", "1,000円　", "1000"},
                           TCase{"products without blanks", "12×", ""}, TCase{"digits only", "1234567890", ""}}) {
        const std::string unit = Utf8ToCp932(c.unit);
        std::string line;
        while (line.size() < (std::size_t{1} << 20))
            line += unit;
        const TAmountReading reading = ReadAmounts(line);
        ASSERT_FALSE(reading.numbers.empty()) << c.name;
        std::size_t at = 0, column = 0;
        for (const TAmountNumber& n : reading.numbers) {
            ASSERT_EQ(n.line, 0u) << c.name;
            ASSERT_LE(n.end, line.size()) << c.name;
            ASSERT_EQ(line.substr(n.begin, n.end - n.begin), n.text) << c.name << " at " << n.begin;
            ASSERT_GE(n.begin, at) << c.name;
            for (; at < n.begin; ++column)
                at += IsCp932LeadByte(static_cast<unsigned char>(line[at])) ? 2 : 1;
            ASSERT_EQ(n.column, column) << c.name << " at " << n.begin;
        }
        if (c.value.empty())
            continue;
        const std::size_t units = line.size() / unit.size();
        EXPECT_EQ(reading.numbers.size(), units) << c.name;
        TDecimal total;
        for (std::size_t i = 0; i < units; ++i)
            total.Add(*TDecimal::Parse(c.value));
        EXPECT_EQ(reading.totals.total, total) << c.name;
    }
}

// The heap in use, as the C library counts it; none under a sanitizer,
// whose own allocator it does not see.
std::optional<std::size_t> HeapInUse()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return std::nullopt;
#else
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}

// A long line costs the memory of a piece of it: 2 million numbers on one
// line once took a record each, some 200 bytes, all held until the line ended.
TEST(Amounts, ALongLineIsHeldAPieceAtATime)
{
    std::string line;
    while (line.size() < (std::size_t{4} << 20))
        line += "7 ";
    const std::optional<std::size_t> before = HeapInUse();
    if (!before)
        GTEST_SKIP() << "the heap is the sanitizer's";
    std::size_t peak = *before, given = 0;
    TAmountReader reader([&](const TAmountNumber&) {
        if (++given % 4096 == 0)
            peak = std::max(peak, *HeapInUse());
    });
    reader.AddLine(line);
    EXPECT_EQ(reader.Finish().total, TDecimal::Integer(7 * static_cast<long long>(line.size() / 2)));
    EXPECT_EQ(given, line.size() / 2);
    EXPECT_LT(peak - *before, std::size_t{64} << 20) << "bytes held at the most while the line was read";
}

// The corpus: documents as people paste them, each with the total a person
// means and the numbers that make it up, decided by hand (tests/amounts).
struct TExpected {
    std::string total;
    std::multiset<std::pair<std::size_t, std::string>> counted;  // line from 1, amount
    std::string miss;                                            // why the reading cannot read it yet
    std::string others;  // why the total is reached through other numbers than the meant ones
};

TExpected ReadExpected(const std::filesystem::path& path)
{
    TExpected e;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> f;
        std::stringstream fields(line);
        for (std::string x; std::getline(fields, x, '\t');)
            f.push_back(x);
        if (f.size() >= 2 && f[0] == "total")
            e.total = f[1];
        else if (f.size() >= 3 && f[0] == "count" && f[2] != "0")  // a zero adds nothing either way
            e.counted.emplace(std::stoul(f[1]), f[2]);
        else if (f.size() >= 2 && f[0] == "miss")
            e.miss = f[1];
        else if (f.size() >= 2 && f[0] == "others")
            e.others = f[1];
    }
    return e;
}

std::string Tool(const std::string& args)
{
    const std::string out = testing::TempDir() + "kv_amounts_" + std::to_string(getpid());
    const int rc = std::system((std::string("LC_ALL=C ") + KELVORO_REPORT_EXE + " " + args + " >" + out).c_str());
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << args;
    std::ifstream f(out, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The corpus's files with one extension, in name order.
std::vector<std::filesystem::path> CorpusFiles(std::string_view extension)
{
    const std::filesystem::path folder = std::filesystem::path(KELVORO_SOURCE_DIR) / "tests" / "amounts";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == extension)
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(AmountCorpus, MeantTotalsAndReadingsAsDecidedByHand)
{
    const std::vector<std::filesystem::path> docs = CorpusFiles(".txt");
    ASSERT_FALSE(docs.empty());
    int reached = 0;
    for (const auto& doc : docs) {
        const TExpected e = ReadExpected(std::filesystem::path(doc).replace_extension(".meant"));
        const std::string meant = Tool("--meant " + doc.string());
        const std::string amounts = Tool("--amounts " + doc.string());
        // --meant is the TOTAL of --amounts, and that the sum of its AMOUNT column.
        TDecimal sum;
        std::multiset<std::pair<std::size_t, std::string>> counted;
        std::string total;
        std::stringstream lines(amounts);
        for (std::string line; std::getline(lines, line);) {
            std::vector<std::string> f;
            std::stringstream fields(line);
            for (std::string x; std::getline(fields, x, '\t');)
                f.push_back(x);
            if (f[0] == "TOTAL")
                total = f[1];
            if (f.size() < 4 || f[0] == "TOTAL" || f[0] == "STATED" || f[0] == "PAID-IN" || f[0] == "CHECK" ||
                f[2].empty())
                continue;
            if (f[2] != "0")
                counted.emplace(std::stoul(f[0]), f[2]);
            const bool minus = f[2][0] == '-';
            const TDecimal v = *TDecimal::Parse(minus ? f[2].substr(1) : f[2]);
            sum.Add(minus ? v.Negated() : v);
        }
        EXPECT_EQ(meant, total + "\n") << doc.filename();
        EXPECT_EQ(sum.Text(), total) << doc.filename();
        const bool right = total == e.total;
        if (!e.others.empty()) {
            EXPECT_EQ(total, e.total) << doc.filename();
            EXPECT_NE(counted, e.counted)
                << doc.filename() << " reads the meant numbers now: take away its others line (" << e.others << ")";
        } else if (e.miss.empty()) {
            EXPECT_EQ(total, e.total) << doc.filename();
            EXPECT_EQ(counted, e.counted) << doc.filename();
        } else {
            EXPECT_FALSE(right) << doc.filename() << " is read right now: take away its miss line (" << e.miss << ")";
        }
        reached += right ? 1 : 0;
    }
    std::printf("meant total reached in %d of %zu documents\n", reached, docs.size());
}

// ---- The rules --------------------------------------------------------------

// A rule's example: its text in code page 932, and the line and byte where the 【】 mark stood.
struct TMarked {
    std::string text;
    std::size_t line = 0, at = 0;
};
TMarked Marked(std::string_view utf8)
{
    const std::string open = "【", close = "】";
    const std::size_t from = utf8.find(open), to = utf8.find(close);
    TMarked m;
    std::string plain(utf8.substr(0, from));
    const std::size_t lineStart = plain.rfind('\n') == std::string::npos ? 0 : plain.rfind('\n') + 1;
    m.line = static_cast<std::size_t>(std::count(plain.begin(), plain.end(), '\n'));
    m.at = Utf8ToCp932(plain.substr(lineStart)).size();
    plain += utf8.substr(from + open.size(), to - from - open.size());
    plain += utf8.substr(to + close.size());
    m.text = Utf8ToCp932(plain);
    return m;
}

std::string Described(const TAmountReading& reading)
{
    std::string out;
    for (const TAmountNumber& n : reading.numbers)
        out += std::to_string(n.line + 1) + ":" + Cp932ToUtf8(n.text) + " " + std::string(RuleName(n.rule)) + "; ";
    return out;
}

TEST(AmountRules, EachRuleDecidesItsExamplesAndNotItsCounterExamples)
{
    for (std::size_t i = 0; i < kAmountRules.size(); ++i) {
        const TAmountRuleInfo& rule = kAmountRules[i];
        ASSERT_EQ(static_cast<std::size_t>(rule.rule), i) << rule.name << " stands out of its place";
        for (const std::string_view example : rule.decides) {
            if (example.empty())
                continue;
            const TMarked m = Marked(example);
            const TAmountReading reading = ReadAmounts(m.text);
            const auto it = std::find_if(reading.numbers.begin(), reading.numbers.end(), [&](const TAmountNumber& n) {
                return n.line == m.line && n.begin <= m.at && m.at < n.end;
            });
            ASSERT_NE(it, reading.numbers.end()) << rule.name << ": no number at the mark in " << example;
            EXPECT_EQ(RuleName(it->rule), rule.name) << example << "\n" << Described(reading);
        }
        for (const std::string_view counter : rule.leaves) {
            if (counter.empty())
                continue;
            const TAmountReading reading = Read(counter);
            for (const TAmountNumber& n : reading.numbers)
                EXPECT_NE(n.rule, rule.rule) << counter << "\n" << Described(reading);
        }
    }
}

TEST(AmountRules, TheReadmeListsTheTable)
{
    const std::optional<std::string> part = testing_support::ReadmePart("amount rules");
    ASSERT_TRUE(part) << "README.md lacks the markers";
    EXPECT_EQ(*part, AmountRuleTableMarkdown()) << "Put this between the markers in README.md:\n"
                                                << AmountRuleTableMarkdown();
}

// The README's list of what the reading cannot read yet is the corpus's.
TEST(AmountCorpus, TheReadmeListsTheKnownMisses)
{
    const std::vector<std::filesystem::path> sidecars = CorpusFiles(".meant");
    std::string list;
    for (const auto& sidecar : sidecars) {
        const TExpected e = ReadExpected(sidecar);
        if (!e.miss.empty())
            list += "- `" + sidecar.stem().string() + "`: " + e.miss + "\n";
    }
    const std::optional<std::string> part = testing_support::ReadmePart("known misses");
    ASSERT_TRUE(part) << "README.md lacks the markers";
    EXPECT_EQ(*part, list) << "README's list should read:\n" << list;
}

}  // namespace

// ---- The reading of a text that changes --------------------------------------

// A corpus document's lines in code page 932.
std::vector<std::string> CorpusLines(const std::filesystem::path& path)
{
    std::ifstream f(path, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(f), {});
    if (IsValidUtf8(bytes))
        bytes = Utf8ToCp932(bytes);
    std::vector<std::string> lines;
    std::istringstream in(bytes);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line.ends_with('\r') ? line.substr(0, line.size() - 1) : line);
    return lines;
}

std::string Joined(const std::vector<std::string>& lines, std::size_t first, std::size_t count)
{
    std::string text;
    for (std::size_t i = first; i < first + count; ++i)
        text += lines[i] + (i + 1 < first + count ? "\n" : "");
    return text;
}

// Every line's marks, as (line, column, length, reading name).
using TMarkRows = std::vector<std::tuple<std::size_t, std::size_t, std::size_t, std::string>>;
TMarkRows MarkRows(const TAmountSheet& sheet)
{
    TMarkRows rows;
    for (std::size_t line = 0; line < sheet.LineCount(); ++line)
        for (const TAmountSheet::TMark& m : sheet.MarksOf(line))
            rows.emplace_back(line, m.column, m.length, ReadingName(m.reading));
    return rows;
}

TEST(AmountSheet, EditsAnywhereReadAsTheWholeTextDoes)
{
    std::vector<std::string> pool;
    for (const auto& path : CorpusFiles(".txt")) {
        const std::vector<std::string> lines = CorpusLines(path);
        pool.insert(pool.end(), lines.begin(), lines.end());
    }
    std::vector<std::string> lines(pool.begin(), pool.begin() + 120);
    TAmountSheet sheet([&](std::size_t first, std::size_t count) { return Joined(lines, first, count); });
    sheet.ReplaceLines(0, sheet.LineCount(), lines.size());
    std::mt19937 random(7);
    for (int edit = 0; edit < 150; ++edit) {
        const std::size_t first = random() % lines.size();
        const std::size_t removed = std::min<std::size_t>(random() % 4, lines.size() - first);
        const std::size_t added = random() % 4 + (removed == 0 ? 1 : 0);
        lines.erase(lines.begin() + static_cast<long>(first), lines.begin() + static_cast<long>(first + removed));
        for (std::size_t k = 0; k < added; ++k)
            lines.insert(lines.begin() + static_cast<long>(first), pool[random() % pool.size()]);
        sheet.ReplaceLines(first, removed, added);
        sheet.Finish();

        const TAmountReading whole = ReadAmounts(Joined(lines, 0, lines.size()));
        ASSERT_EQ(sheet.LineCount(), lines.size());
        EXPECT_EQ(sheet.Totals().total, whole.totals.total) << "edit " << edit;
        EXPECT_EQ(sheet.Totals().stated, whole.totals.stated) << "edit " << edit;
        EXPECT_EQ(CheckText(sheet.Totals().check), CheckText(whole.totals.check)) << "edit " << edit;
        EXPECT_EQ(sheet.Totals().paidIn, whole.totals.paidIn) << "edit " << edit;
        EXPECT_EQ(sheet.Totals().toCheck, whole.totals.toCheck) << "edit " << edit;
        TMarkRows expected;
        for (const TAmountNumber& n : whole.numbers) {
            std::size_t chars = 0;
            for (std::size_t i = 0; i < n.text.size(); ++chars)
                i += IsCp932LeadByte(static_cast<unsigned char>(n.text[i])) ? 2 : 1;
            expected.emplace_back(n.line, n.column, chars, ReadingName(n.reading));
        }
        ASSERT_EQ(MarkRows(sheet), expected) << "edit " << edit;
    }
}

// A key near the start of a long text reads a block or two, not the text;
// and what it reads gives what reading everything again gives.
TEST(AmountSheet, AnEditReadsOnlyUntilTheReadingCarriesOnAsBefore)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 20000; ++i)
        lines.push_back(i % 50 >= 48 ? "" : "品 " + std::to_string(100 + i % 7) + "円");
    std::size_t read = 0;
    TAmountSheet sheet([&](std::size_t first, std::size_t count) {
        read += count;
        return Joined(lines, first, count);
    });
    sheet.ReplaceLines(0, sheet.LineCount(), lines.size());
    sheet.Finish();
    const auto check = [&](const char* what) {
        const TAmountTotals totals = sheet.Totals();
        const TMarkRows marks = MarkRows(sheet);
        sheet.RereadAll();
        sheet.Finish();
        EXPECT_EQ(totals.total, sheet.Totals().total) << what;
        EXPECT_EQ(totals.stated, sheet.Totals().stated) << what;
        EXPECT_EQ(marks, MarkRows(sheet)) << what;
    };
    read = 0;
    lines[3] = "品 1,000円";
    sheet.ReplaceLines(3, 1, 1);
    sheet.Finish();
    EXPECT_LE(read, 2000u);
    check("a price changed");

    // A table's header carries into every block below it, until its rows end.
    read = 0;
    lines.insert(lines.begin() + 10, "日付,品名,金額");
    sheet.ReplaceLines(10, 0, 1);
    sheet.Finish();
    EXPECT_LE(read, 2000u);
    check("a header put in");
    read = 0;
    lines.insert(lines.begin() + 5, {"合計 500", ""});
    lines.erase(lines.begin() + 19000, lines.begin() + 19010);
    sheet.ReplaceLines(5, 0, 2);
    sheet.ReplaceLines(19000, 10, 0);
    sheet.Finish();
    check("two edits far apart");
    EXPECT_EQ(sheet.LineCount(), lines.size());
}

// A receipt whose tax is inside its prices reads the same wherever it
// starts, across every place the window's blocks or the tool's pieces could
// part it, and after edits above it, as a fresh reading of the same text.
// The window's sheet reads what the tool reads on long texts: the whole
// corpus one document after another (blank lines between), and each
// document twenty times over, after an edit at the top.
TEST(AmountSheet, TheCorpusInARowReadsAsTheToolReadsIt)
{
    const auto same = [](std::vector<std::string> lines, const std::string& what) {
        TAmountSheet sheet([&](std::size_t first, std::size_t count) { return Joined(lines, first, count); });
        sheet.ReplaceLines(0, sheet.LineCount(), lines.size());
        sheet.Finish();
        lines.insert(lines.begin(), "x");
        sheet.ReplaceLines(0, 0, 1);
        sheet.Finish();
        const TAmountReading whole = ReadAmounts(Joined(lines, 0, lines.size()));
        EXPECT_EQ(sheet.Totals().total, whole.totals.total) << what;
        EXPECT_EQ(sheet.Totals().stated, whole.totals.stated) << what;
        EXPECT_EQ(CheckText(sheet.Totals().check), CheckText(whole.totals.check)) << what;
        EXPECT_EQ(sheet.Totals().toCheck, whole.totals.toCheck) << what;
    };
    std::vector<std::string> all;
    for (const auto& path : CorpusFiles(".txt")) {
        const std::vector<std::string> doc = CorpusLines(path);
        all.insert(all.end(), doc.begin(), doc.end());
        all.insert(all.end(), {"", ""});
        std::vector<std::string> twenty;
        for (int i = 0; i < 20; ++i) {
            twenty.insert(twenty.end(), doc.begin(), doc.end());
            twenty.push_back("");
        }
        same(twenty, path.filename().string() + " twenty times");
    }
    same(all, "the corpus in a row");
}

TEST(AmountSheet, AReceiptReadsTheSameWhereverItStartsAndWhateverWasEditedAbove)
{
    std::vector<std::string> receipt;
    for (const char* line : {"スーパー みどり", "税込", "パン 180", "牛乳 150", "消費税 24", "合計 330"})
        receipt.push_back(Utf8ToCp932(line));
    for (const std::size_t at : {250u, 254u, 255u, 256u, 257u, 1020u, 1023u, 1024u, 1025u, 4094u, 4096u}) {
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < at; ++i)
            lines.push_back(i % 9 == 8 ? "" : Utf8ToCp932("メモ " + std::to_string(i % 5)));
        lines.insert(lines.end(), receipt.begin(), receipt.end());
        TAmountSheet sheet([&](std::size_t first, std::size_t count) { return Joined(lines, first, count); });
        sheet.ReplaceLines(0, sheet.LineCount(), lines.size());
        sheet.Finish();
        const auto same = [&](const char* what) {
            const TAmountReading whole = ReadAmounts(Joined(lines, 0, lines.size()));
            EXPECT_EQ(sheet.Totals().total, whole.totals.total) << what << " at " << at;
            EXPECT_EQ(sheet.Totals().stated, whole.totals.stated) << what << " at " << at;
            EXPECT_EQ(CheckText(sheet.Totals().check), CheckText(whole.totals.check)) << what << " at " << at;
        };
        same("read whole");
        lines.erase(lines.begin());
        sheet.ReplaceLines(0, 1, 0);
        sheet.Finish();
        same("a line deleted at the top");
        lines.insert(lines.begin(), {"", ""});
        sheet.ReplaceLines(0, 0, 2);
        sheet.Finish();
        same("two blank lines put at the top");
        lines[lines.size() / 2] = Utf8ToCp932("メモ 7");
        sheet.ReplaceLines(lines.size() / 2, 1, 1);
        sheet.Finish();
        same("a line changed in the middle");
    }
}

// A sheet over lines held as code page 932, read with the corrections in `fixes`.
struct TCorrectedSheet {
    std::vector<std::string> lines;
    std::map<std::size_t, TLineCorrection> fixes;
    TAmountSheet sheet{[this](std::size_t first, std::size_t count) { return Joined(lines, first, count); }};

    explicit TCorrectedSheet(std::initializer_list<const char*> utf8)
    {
        for (const char* line : utf8)
            lines.push_back(Utf8ToCp932(line));
        sheet.SetCorrections([this](std::size_t line, std::string_view) {
            const auto it = fixes.find(line);
            return it == fixes.end() ? nullptr : &it->second;
        });
        sheet.ReplaceLines(0, sheet.LineCount(), lines.size());
        sheet.Finish();
    }
    // The total once `line` is corrected by `fix`.
    std::string Change(std::size_t line, TLineCorrection fix)
    {
        fixes[line] = std::move(fix);
        sheet.Reread(line);
        sheet.Finish();
        return sheet.Totals().total.Text();
    }
};

TEST(AmountSheet, CorrectionsCountLeaveOutAndPickAColumn)
{
    TCorrectedSheet s({"牛乳 198", "パン 158", "2026/12/01 会費 3000", "レジ袋 5", "", "日付,内容,出金,入金,残高",
                       "1201,食費,1000,,5000", "1202,給与,,20000,25000"});
    TAmountSheet& sheet = s.sheet;
    EXPECT_EQ(sheet.Totals().total.Text(), "4361");
    ASSERT_TRUE(sheet.Totals().paidIn);

    EXPECT_EQ(s.Change(3, {{{4, false}}, false, std::nullopt}), "4356");  // レジ袋 5 left out
    const std::vector<TAmountSheet::TMark> bag = sheet.MarksOf(3);
    ASSERT_EQ(bag.size(), 1u);
    EXPECT_EQ(bag[0].reading, TReading::Excluded);
    EXPECT_EQ(s.Change(2, {{}, true, std::nullopt}), "1356");
    EXPECT_EQ(s.Change(5, {{}, false, 3}), "20356");  // the paid-in column summed instead
    EXPECT_FALSE(sheet.Totals().paidIn);
    s.fixes.clear();
    sheet.RereadAll();
    sheet.Finish();
    EXPECT_EQ(sheet.Totals().total.Text(), "4361");

    // What a selection holds: the numbers wholly inside it.
    EXPECT_EQ(sheet.SumWithin(0, 0, 1, 6).Text(), "356");
    EXPECT_EQ(sheet.SumWithin(0, 3, 1, 5).Text(), "198");  // パン's 158 is cut
    const std::vector<TAmountNumber> row = sheet.NumbersOf(6, 6);
    ASSERT_FALSE(row.empty());
    EXPECT_EQ(row.back().header, s.lines[5]);
    EXPECT_EQ(row[1].field, 2);  // 1000 under 出金
}

// A stated total counted in place of the numbers that miss it gives way to
// one correction on it: the numbers come back, and the check says they differ.
TEST(AmountSheet, ATakenStatedTotalGivesWayToACorrectionOnIt)
{
    TCorrectedSheet s({"パン 220", "お茶 110", "合計 300"});
    EXPECT_EQ(s.sheet.Totals().total.Text(), "300");
    EXPECT_EQ(CheckText(s.sheet.Totals().check), "0/1 300 30 taken");
    EXPECT_EQ(s.sheet.MarksOf(0)[0].reading, TReading::Summary);

    EXPECT_EQ(s.Change(2, {{{3, false}}, false, std::nullopt}), "330");  // 合計's 300 left out
    EXPECT_EQ(s.sheet.MarksOf(0)[0].reading, TReading::Amount);
    EXPECT_EQ(s.sheet.MarksOf(2)[0].reading, TReading::Excluded);
}

// The window's wish to stop (it is closing) is heard inside a long line, not
// only between lines: one line of megabytes would otherwise hold it up. A
// sheet so stopped is left as it was, and reads the line whole when asked again.
TEST(AmountSheet, AWishToStopIsHeardInsideALongLine)
{
    std::string line;
    while (line.size() < (std::size_t{1} << 20))
        line += "7 ";
    const std::size_t numbers = line.size() / 2;
    std::atomic<bool> halt = false;
    std::size_t given = 0;
    TAmountReader reader([&](const TAmountNumber&) {
        halt = true;  // the wish comes as the line's first numbers are settled
        ++given;
    });
    reader.SetHalt(&halt);
    reader.AddLine(line);
    EXPECT_GT(given, 0u);
    EXPECT_LT(given, numbers / 2);

    halt = false;
    TAmountSheet sheet([&](std::size_t, std::size_t) { return line; });
    sheet.SetCorrections([&](std::size_t, std::string_view) -> const TLineCorrection* {
        halt = true;  // the wish comes as the line is begun
        return nullptr;
    });
    sheet.ReplaceLines(0, sheet.LineCount(), 1);
    sheet.Finish(&halt);
    EXPECT_EQ(sheet.UnreadLines(), 1u) << "a reading stopped leaves the sheet as it was";
    EXPECT_TRUE(sheet.Totals().total.IsZero());
    sheet.SetCorrections({});
    halt = false;
    sheet.Finish(&halt);
    EXPECT_EQ(sheet.UnreadLines(), 0u);
    EXPECT_EQ(sheet.Totals().total, TDecimal::Integer(7 * static_cast<long long>(numbers)));
}

// Amounts whose sum passes what an amount holds: the total says it overflowed,
// in the reading and in the tool, instead of leaving an amount out of it.
TEST(Amounts, ASumPastWhatItHoldsSaysItOverflowed)
{
    const std::string text = "999,999,999,999,999,999円×999,999,999,999,999,999\n0.000001円";
    const TAmountReading reading = Read(text);
    EXPECT_TRUE(reading.totals.overflow);
    EXPECT_FALSE(Read("999,999,999,999,999,999円\n0.000001円").totals.overflow);
    const std::string file = testing::TempDir() + "kv_overflow_" + std::to_string(getpid()) + ".txt";
    std::ofstream(file) << text;
    EXPECT_EQ(Tool("--meant " + file), "overflow\n");
    EXPECT_NE(Tool("--amounts " + file).find("TOTAL\toverflow\n"), std::string::npos);
    std::remove(file.c_str());
}

TEST(Amounts, NotesSayHowEachNumberWasRead)
{
    const TAmountReading r = Read("2026/12/01\n牛乳 1,980円\nりんご 1,100×2\n値引 -200\n合計 ¥3,980\n");
    std::vector<std::string> notes;
    for (const TAmountNumber& n : r.numbers)
        notes.push_back(ReadingNote(n));
    EXPECT_EQ(notes,
              (std::vector<std::string>{"日付なので金額に入れていません。", "金額 1,980 として数えています。",
                                        "1,100×2 = 2,200 として数えています。", "数量なので金額に入れていません。",
                                        "値引 -200 として数えています。", "合計の行なので金額に入れていません。"}));
    // Where the lines around decided, the note gives the rule's reason.
    const TAmountReading around = Read("パン 300\nお茶 150\nメモ 2\n合計 450\n\n\n家賃 98,000円 × 12 = 1,176,000円");
    notes.clear();
    for (const TAmountNumber& n : around.numbers)
        notes.push_back(ReadingNote(n));
    EXPECT_EQ(notes[2], "文中の合計と合うように外したので金額に入れていません。");
    EXPECT_EQ(notes[4], "同じ行の式の途中の数なので金額に入れていません。");
    EXPECT_EQ(notes[6], "金額 1,176,000 として数えています。");
    EXPECT_EQ(TDecimal::Parse("1234567.25")->Negated().Grouped(), "-1,234,567.25");
    EXPECT_EQ(TDecimal::Parse("980")->Grouped(), "980");
}

// The numbers to check are those read from their words or the lines around
// them, counted or left out: never a shape (a date, a phone number), a plain
// amount, the stated total the others are weighed against, or a number the
// user corrected.
TEST(Amounts, NumbersToCheckAreThoseReadFromTheirWordsOrTheLinesAround)
{
    const struct {
        const char* text;
        std::vector<std::string> toCheck;
    } cases[] = {
        {"昼食 850\n電車 230", {}},
        {"2026/12/16 TEL 03-1234-5678\n〒167-0051 50%", {}},
        {"りんご 3個 360円\n小計 360円", {"3", "360円"}},
        {"パン 220\nお茶 110\n合計 330", {}},
        {"パン 220\nお茶 110\n合計 300", {"220", "110", "300"}},  // the total counted in place of the numbers
        {"ランチ 1,100×2", {"1,100", "2"}},
        {"本 1,200\n消費税 120", {"120"}},
        {"単価 @1,980 数量 2 金額 3,960", {"1,980", "2"}},
    };
    for (const auto& c : cases) {
        const TAmountReading r = Read(c.text);
        std::vector<std::string> toCheck;
        for (const TAmountNumber& n : r.numbers)
            if (ToCheck(n.reading, n.rule))
                toCheck.push_back(Cp932ToUtf8(n.text));
        EXPECT_EQ(toCheck, c.toCheck) << c.text;
        EXPECT_EQ(r.totals.toCheck, c.toCheck.size()) << c.text;
    }
    // Corrected by hand, either way, a number is the user's word: no longer to check.
    for (const bool count : {false, true}) {
        TAmountReader reader;
        const TLineCorrection fix{{{4, count}}, false, std::nullopt};  // りんご's 3
        reader.SetCorrections([&](std::size_t line, std::string_view) { return line == 0 ? &fix : nullptr; });
        for (const char* line : {"りんご 3個 360円", "小計 360円"})
            reader.AddLine(Utf8ToCp932(line));
        EXPECT_EQ(reader.Finish().toCheck, 1u) << count;
    }
}

// A number counted by hand is in the sum a stated total is weighed
// against: were it not, the reading would count another number of the same
// value to make up for it, and the total would pass the stated one.
TEST(Amounts, ANumberCountedByHandIsInTheSumTheStatedTotalIsWeighedAgainst)
{
    const char* const lines[] = {"りんご 3個 360円", "パン 2個 200円", "送料 @100", "手数料 @100", "合計 660"};
    const TLineCorrection count{{{4, true}}, false, std::nullopt};  // 送料's 100
    TAmountReader reader;
    reader.SetCorrections([&](std::size_t line, std::string_view) { return line == 2 ? &count : nullptr; });
    for (const char* line : lines)
        reader.AddLine(Utf8ToCp932(line));
    const TAmountTotals& totals = reader.Finish();
    EXPECT_EQ(totals.total.Text(), "660");
    EXPECT_EQ(CheckText(totals.check), "1/1 660 0");
}

// Found by the window's random edits: eight characters that are not eight
// digits where a date is looked for threw, and the window's calculation stopped.
TEST(Amounts, EightCharactersWithAPointAreNoDate)
{
    for (const char* line : {".1234567", "1.234567", "x .2345678", "\"0.12,345"})
        EXPECT_NO_THROW(ReadAmounts(line)) << line;
    EXPECT_EQ(ReadAmounts("1.234567").totals.total.Text(), "1.234567");
}
