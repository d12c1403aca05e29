// The amount reading on any bytes taken as code page 932: the total is the
// sum of the amounts the callback was given; the lines fed one by one to a
// reader give the numbers and totals of the whole text; each number's bytes
// lie in its line and are its text; numbers come in text order. On one
// input in sixteen, all but the line by line pass again with the text moved
// so that a long list is cut inside it. And on one in eight, the window's
// reading of an edited text: it is the whole text's reading at any length,
// and after lines are taken out and put back, what reading every block again gives.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCommon.h"
#include "calc/AmountSheet.h"
#include "calc/Amounts.h"

using namespace kelvoro;

namespace {

// The reader settles a list of no blank lines after this many lines. Should
// it change, the straddling pass only loses its aim.
constexpr std::size_t kListLines = 1024;

// Lines as a text's reading splits them, at CR LF, CR or LF; a break at the
// very end opens no line, and the empty text is one empty line.
std::vector<std::string_view> Lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size() || lines.empty())
        lines.push_back(text.substr(start));
    return lines;
}

std::string Describe(const TAmountNumber& n)
{
    return std::to_string(n.line) + ":" + std::to_string(n.begin) + "-" + std::to_string(n.end) + " col " +
           std::to_string(n.column) + " " + std::string(ReadingName(n.reading)) + " " + n.amount.Text();
}

bool Same(const std::optional<TDecimal>& a, const std::optional<TDecimal>& b)
{
    return a.has_value() == b.has_value() && (!a || a->Text() == b->Text());
}

void Check(std::string_view text, bool lineByLine)
{
    const TAmountReading whole = ReadAmounts(text);
    const std::vector<std::string_view> lines = Lines(text);

    TDecimal sum;
    bool overflowed = false;
    std::size_t toCheck = 0;
    const TAmountNumber* previous = nullptr;
    for (const TAmountNumber& n : whole.numbers) {
        FUZZ_CHECK(n.line < lines.size(), "a number on a line the text does not have");
        const std::string_view line = lines[n.line];
        FUZZ_CHECK(n.begin < n.end && n.end <= line.size(), "a number's bytes outside its line");
        FUZZ_CHECK(line.substr(n.begin, n.end - n.begin) == n.text, "a number's text is not its bytes");
        FUZZ_CHECK(n.column <= n.begin, "a column past the number's first byte");
        if (previous != nullptr && (previous->line > n.line || (previous->line == n.line && previous->end > n.begin))) {
            std::fprintf(stderr, "%s then %s\n", Describe(*previous).c_str(), Describe(n).c_str());
            FUZZ_CHECK(false, "numbers out of text order or overlapping");
        }
        if (previous != nullptr && previous->line == n.line)
            FUZZ_CHECK(previous->column < n.column, "columns out of order in a line");
        if (IsCounted(n.reading))
            overflowed = !sum.Add(n.amount) || overflowed;  // in the reader's order: the total must say so
        else
            FUZZ_CHECK(n.amount.IsZero(), "an amount for a number left out");
        toCheck += ToCheck(n.reading, n.rule) ? 1 : 0;
        previous = &n;
    }
    if (sum.Text() != whole.totals.total.Text())
        std::fprintf(stderr, "total %s, numbers' sum %s\n", whole.totals.total.Text().c_str(), sum.Text().c_str());
    FUZZ_CHECK(sum.Text() == whole.totals.total.Text(), "total is not the sum of the counted amounts");
    FUZZ_CHECK(overflowed == whole.totals.overflow, "an amount the total could not hold, and no overflow said");
    FUZZ_CHECK(toCheck == whole.totals.toCheck, "the numbers to check are not those the numbers say");
    if (!lineByLine)
        return;

    // Line by line, each line in a buffer of its own that is gone after it is
    // given: a reader keeping a view of a line past AddLine reads freed memory.
    std::vector<TAmountNumber> fed;
    TAmountReader reader([&fed](const TAmountNumber& n) { fed.push_back(n); });
    for (const std::string_view line : lines) {
        const std::string copy(line);
        reader.AddLine(copy);
    }
    const TAmountTotals& totals = reader.Finish();
    FUZZ_CHECK(fed.size() == whole.numbers.size(), "line by line, another count of numbers");
    for (std::size_t i = 0; i < fed.size(); ++i) {
        const TAmountNumber &a = fed[i], &b = whole.numbers[i];
        if (a.line != b.line || a.begin != b.begin || a.end != b.end || a.column != b.column || a.text != b.text ||
            a.reading != b.reading || a.amount.Text() != b.amount.Text()) {
            std::fprintf(stderr, "line by line %s, whole %s\n", Describe(a).c_str(), Describe(b).c_str());
            FUZZ_CHECK(false, "line by line, another number");
        }
    }
    FUZZ_CHECK(totals.total.Text() == whole.totals.total.Text(), "line by line, another total");
    FUZZ_CHECK(Same(totals.stated, whole.totals.stated), "line by line, another stated total");
    FUZZ_CHECK(Same(totals.paidIn, whole.totals.paidIn), "line by line, another paid-in total");
    FUZZ_CHECK(totals.toCheck == whole.totals.toCheck, "line by line, another count of numbers to check");
}

// What the sheet holds: its totals and every line's marks, as text.
std::string Held(const TAmountSheet& sheet)
{
    const TAmountTotals& t = sheet.Totals();
    std::string held = t.total.Text() + " " + (t.stated ? t.stated->Text() : "-") + " " +
                       (t.paidIn ? t.paidIn->Text() : "-") + " " + std::to_string(t.toCheck) + "\n";
    for (std::size_t line = 0; line < sheet.LineCount(); ++line)
        for (const TAmountSheet::TMark& m : sheet.MarksOf(line))
            held += std::to_string(line) + ":" + std::to_string(m.column) + "+" + std::to_string(m.length) + " " +
                    std::string(ReadingName(m.reading)) + (m.check ? " check" : "") + "\n";
    return held;
}

void CheckSheet(std::string_view text, std::uint8_t cut)
{
    std::vector<std::string> lines;
    for (const std::string_view line : Lines(text))
        lines.emplace_back(line);
    TAmountSheet sheet([&lines](std::size_t first, std::size_t count) {
        std::string joined;
        for (std::size_t i = first; i < first + count; ++i)
            joined += lines[i] + (i + 1 < first + count ? "\n" : "");
        return joined;
    });
    sheet.ReplaceLines(0, sheet.LineCount(), lines.size());
    sheet.Finish();
    const TAmountReading whole = ReadAmounts(text);
    FUZZ_CHECK(sheet.Totals().total.Text() == whole.totals.total.Text(), "the sheet's total is not the text's");
    FUZZ_CHECK(Same(sheet.Totals().stated, whole.totals.stated), "the sheet's stated total is not the text's");
    FUZZ_CHECK(Same(sheet.Totals().paidIn, whole.totals.paidIn), "the sheet's paid-in total is not the text's");
    FUZZ_CHECK(sheet.Totals().toCheck == whole.totals.toCheck, "the sheet's numbers to check are not the text's");
    // Lines taken out and put back, as a cut and its undo.
    const std::size_t from = cut % lines.size(), count = std::min<std::size_t>(cut / 16 + 1, lines.size() - from);
    const std::vector<std::string> taken(lines.begin() + static_cast<long>(from),
                                         lines.begin() + static_cast<long>(from + count));
    lines.erase(lines.begin() + static_cast<long>(from), lines.begin() + static_cast<long>(from + count));
    sheet.ReplaceLines(from, count, 0);
    sheet.Finish();
    lines.insert(lines.begin() + static_cast<long>(from), taken.begin(), taken.end());
    sheet.ReplaceLines(from, 0, count);
    sheet.Finish();
    FUZZ_CHECK(sheet.LineCount() == lines.size(), "the sheet lost count of its lines");
    const std::string edited = Held(sheet);
    sheet.RereadAll();
    sheet.Finish();
    if (edited != Held(sheet))
        std::fprintf(stderr, "after the edits:\n%s\nread again:\n%s\n", edited.c_str(), Held(sheet).c_str());
    FUZZ_CHECK(edited == Held(sheet), "an edited sheet reads otherwise than read again");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The passes that read the text again are each taken by some inputs
    // only, picked by a hash of the input's first bytes and size (a text's
    // bytes alone lean to a few values), so that an input takes the same
    // passes every run: the lines fed one by one (one input in four), the
    // window's sheet, read, edited and read again (one in eight), and
    std::uint32_t pick = static_cast<std::uint32_t>(size);
    for (std::size_t i = 0; i < std::min<std::size_t>(size, 8); ++i)
        pick = pick * 16777619u ^ data[i];
    pick ^= pick >> 13;
    Check(text, pick % 4 == 0);
    if (size > 0 && pick / 4 % 8 == 0)
        CheckSheet(text, data[size - 1]);
    // lines without numbers ahead, so that a list is cut inside the text (one in sixteen).
    const std::size_t lines = Lines(text).size();
    if (pick / 32 % 16 == 0 && lines > 1 && lines < kListLines) {
        std::string ahead;
        for (std::size_t i = lines / 2; i < kListLines; ++i)
            ahead += "-\n";
        Check(ahead + text, false);
    }
    return 0;
}
