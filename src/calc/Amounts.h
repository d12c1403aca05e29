// The amount reading: the text read for money, as a person reads a receipt,
// a statement or a page of notes, beside the report's total of every item.
// It sees numbers as they are written (1,980 is one number, ¥-120 a negative
// one, 150円×3 a product), and decides for each whether it is an amount the
// text is about or something else: a date, a count, a receipt's own total,
// a balance column. The kinds that are not money come from the same rules as
// the hints (Hints.h), read off the report's items the number covers, so the
// two never disagree about what a number is.
//
// Lines go in one at a time. The roles that need the lines around a number
// (a tax added on top, a total stated further down, a table's columns) are
// settled per list: a list ends where the text says a document or a part of
// it ends (blank lines), never at a fixed count of lines, so that a text
// reads the same whether it is read whole or in pieces, as the window does.
//
// The reading goes in stages, each a file of small functions over the data
// of AmountStages.h: the decimals (AmountDecimal), the words it reads money
// by (AmountWords), the numbers of a line (AmountTokens), the rules one line
// decides (AmountLineRules), the arithmetic the text does itself
// (AmountRelations), tables (AmountTables) and the roles settled per list
// (AmountSettle). Every decision names a rule of kAmountRules (AmountRules).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvoro {

// How a number was read. The first four are counted.
enum class TReading : std::uint8_t {
    Amount,
    Product,   // N×M formed, the line showing no result
    Discount,  // counted negative
    Tax,       // added on top of the prices
    Date,
    Time,
    Phone,
    Postal,
    Address,
    Code,
    Count,  // a number of things
    UnitPrice,
    Percent,
    ListNumber,
    Summary,  // a line that sums or settles others
    Balance,  // balances, running totals, limits, budgets, reference figures
    Working,  // a factor whose result the line already shows
    OtherColumn,
    Excluded,  // left out by the user's correction
};

constexpr bool IsCounted(TReading r) { return r <= TReading::Tax; }

// The rule that decided a number's reading; kAmountRules says what each is.
enum class TAmountRule : std::uint8_t {
    Amount,
    // The shape of the number, as the hints' rules name it.
    ShapePhone,
    ShapePostal,
    ShapeDate,
    ShapeTime,
    ShapeAddress,
    ShapePercent,
    ShapeCode,
    TooLong,
    DateDigits,
    DottedDate,
    LeadingZero,
    PostalDigits,
    YearShape,
    // The characters and words next to it.
    GluedToLetters,
    Plate,
    Quantity,
    CodeLabel,
    MaskedDigits,
    CodeRest,
    CountLabel,
    Fraction,
    CountSection,
    Years,
    NameDigits,
    CountAfter,
    AddressLine,
    Measure,
    ListNumber,
    UnitPrice,
    PointRate,
    BracketCount,
    BracketCode,
    NameTimes,
    PriceList,
    Aside,
    BracketWorking,
    // The arithmetic of the line.
    Product,
    ProductCount,
    ProductResult,
    Size,
    RowProduct,
    CountBeforePrice,
    UnitTimesCount,
    ArrowResult,
    ResultBelow,
    Equation,
    ProductChain,
    RowResult,
    RunningBalance,
    RunningPaidIn,
    MonthlyShare,
    // Tables.
    ColumnSum,
    RowOfOne,
    ColumnPaidIn,
    ColumnBalance,
    ColumnCount,
    ColumnUnitPrice,
    ColumnDate,
    ColumnWorking,
    ColumnOther,
    // Labels and the list around it.
    LabelDiscount,
    DiscountAfter,
    InsideTax,
    LabelSummary,
    LabelChange,
    LabelStated,
    LabelBalance,
    LeftOutWord,
    PlusSign,
    Approximate,
    Limit,
    NotSpent,
    TaxOnTop,
    TaxInside,
    RepeatsStated,
    SumsAbove,
    AboutAbove,
    Negative,
    Deduction,
    AfterTotal,
    StatedOut,
    StatedIn,
    StatedTaken,
    UnderStated,
    IncomeSection,
    AsideHeading,
    CrossedOut,
    AskedPart,
    NotChosen,
    DiscountDetail,
    DiscountsAbove,
    NotChosenOption,
    NamedOut,
    TotalRow,
    // The user's corrections.
    HandCount,
    HandLeave,
};
constexpr std::size_t kAmountRuleCount = static_cast<std::size_t>(TAmountRule::HandLeave) + 1;

// A rule, with lines it decides (the number it decides marked 【】; lines
// parted by \n where it needs the lines around) and lines it must not.
struct TAmountRuleInfo {
    TAmountRule rule;
    std::string_view name;  // as --amounts prints it: "unit-price"
    std::string_view why;   // Japanese, for the tips: 「単価の印（@ や 単）があるので」
    std::string_view when;  // what it reads, for the README
    std::array<std::string_view, 4> decides;
    std::array<std::string_view, 3> leaves;
};
extern const std::array<TAmountRuleInfo, kAmountRuleCount> kAmountRules;
std::string_view RuleName(TAmountRule r);
// The README's list of the rules, made from the table.
std::string AmountRuleTableMarkdown();
// Left out for what the words or the lines around say rather than for its
// shape (a date, a phone number): the readings most worth a look.
constexpr bool IsJudged(TReading r)
{
    switch (r) {
    case TReading::Count:
    case TReading::UnitPrice:
    case TReading::ListNumber:
    case TReading::Summary:
    case TReading::Balance:
    case TReading::Working:
    case TReading::OtherColumn: return true;
    default: return false;
    }
}
// A number to check: counted or left out by what its words or the lines
// around it say, which a reading can mistake, rather than by its shape (a
// date, a phone number), by looking like a plain amount, or by the user's
// correction. The stated total the others are weighed against is not one.
constexpr bool ToCheck(TReading r, TAmountRule rule)
{
    return rule > TAmountRule::YearShape && rule < TAmountRule::HandCount && rule != TAmountRule::LabelStated &&
           r != TReading::Excluded;
}
// Its name, as kelvoro-report --amounts prints it: "unit-price".
std::string_view ReadingName(TReading r);
// Its label in the window, in Japanese (UTF-8): 「単価」.
std::string_view ReadingLabel(TReading r);

// An exact decimal: units / 10^scale. Amounts are added in decimal, so that
// 0.1 + 0.2 is 0.3 and a thousand ¥198 add to 198000 exactly.
class TDecimal {
public:
    TDecimal() = default;
    // Digits with at most one point ("1980", "0.25"); none when it has more
    // digits than an amount can (18 before the point, 6 after).
    static std::optional<TDecimal> Parse(std::string_view digits);
    static TDecimal Integer(long long v);

    bool IsZero() const { return FUnits == 0; }
    bool Negative() const { return FUnits < 0; }
    TDecimal Negated() const
    {
        TDecimal d = *this;
        d.FUnits = -d.FUnits;
        return d;
    }
    // False, leaving this as it was, when the result would not fit. Inline
    // for the common case of one scale: the reading adds several times a number.
    bool Add(const TDecimal& other)
    {
        TUnits sum = 0;
        if (FScale != other.FScale || __builtin_add_overflow(FUnits, other.FUnits, &sum))
            return AddRescaled(other);
        FUnits = sum;
        return true;
    }
    std::optional<TDecimal> Times(const TDecimal& other) const;
    bool operator==(const TDecimal& other) const
    {
        return FScale == other.FScale ? FUnits == other.FUnits : EqualRescaled(other);
    }
    // Plain digits, an ASCII minus, no grouping, no trailing zeros: "-1980.5".
    std::string Text() const;
    // Near enough, for weighing one sum against another: never for adding.
    long double Approx() const;
    // As money is written: "-1,980.5".
    std::string Grouped() const;

private:
    __extension__ using TUnits = __int128;
    TUnits FUnits = 0;
    int FScale = 0;
    static constexpr int kMaxScale = 12;
    static bool Rescale(TUnits& units, int from, int to);
    bool AddRescaled(const TDecimal& other);
    bool EqualRescaled(const TDecimal& other) const;
};

// One number the reading saw.
struct TAmountNumber {
    std::size_t line = 0;            // from 0
    std::size_t column = 0;          // from 0, in characters as the report counts them
    std::size_t begin = 0, end = 0;  // its bytes in the line (code page 932), sign and marks included
    std::string text;                // as written (code page 932)
    TDecimal amount;                 // what it adds to the total; zero when left out
    TDecimal value;                  // as written, with its sign, counted or not
    TReading reading = TReading::Amount;
    TAmountRule rule = TAmountRule::Amount;
    TDecimal factor;  // a product's other factor: 2 in 1,100×2
    // In a table: the field it stands in and the table's header line (code
    // page 932); -1 and empty elsewhere.
    int field = -1;
    std::string header;
};

// What the user decided of a line's numbers, which the reading then follows.
struct TLineCorrection {
    // Numbers by their column: counted (true) or left out.
    std::vector<std::pair<std::size_t, bool>> numbers;
    bool leaveLine = false;  // none of its numbers counts
    // On a table's header line: the field whose column is summed.
    std::optional<std::size_t> sumField;
};
// The corrections of a line, from its number and its text; none for most lines.
using TCorrectionsOf = std::function<const TLineCorrection*(std::size_t line, std::string_view text)>;

// Where a reading stands between two lines: what the lines above leave to
// those below (a table's columns, a section, the running sum).
struct TAmountCarry;
bool SameCarry(const TAmountCarry& a, const TAmountCarry& b);

// What the window's tip says of a number's reading, in Japanese (UTF-8):
// 「金額 1,980 として数えています。」, 「日付なので金額に入れていません。」,
// 「手で金額から外しました。」
std::string ReadingNote(const TAmountNumber& n);

// Each list that states its own total, weighed against what its counted
// numbers add up to: pasted documents are checked each on its own.
struct TStatedCheck {
    std::size_t lists = 0;  // lists that state a total
    std::size_t agree = 0;  // of them, those whose numbers add up to it
    std::size_t taken = 0;  // of the others, those whose total was counted in place of its numbers
    // The stated total of the first list that does not agree, or where all
    // agree of the last one, and what that list's numbers add up to past it
    // (negative when they fall short).
    TDecimal stated, by;
    bool statedTaken = false;  // that total was counted in place of the numbers
    // A list whose numbers add up to `sum` and that states `total`, counted
    // in their place where `countedInPlace`.
    void AddList(const TDecimal& sum, const TDecimal& total, bool countedInPlace = false);
    // The lists of a later part of the text.
    void Add(const TStatedCheck& later);
    bool operator==(const TStatedCheck&) const = default;
};

// The reading of a whole text.
struct TAmountTotals {
    TDecimal total;                  // of the counted numbers
    std::optional<TDecimal> stated;  // the text's own total, where it states one: its last
    TStatedCheck check;              // each list's stated total against the list's own numbers
    std::optional<TDecimal> paidIn;  // a table's paid-in column, beside the paid-out one counted
    std::size_t toCheck = 0;         // numbers to check (ToCheck)
    // The counted numbers add up past what an amount can hold: `total` is
    // not their sum and must not be shown as one.
    bool overflow = false;
};

class TAmountReader {
public:
    using TOnNumber = std::function<void(const TAmountNumber&)>;
    // `onNumber` is given every number, in text order, once its block is read.
    explicit TAmountReader(TOnNumber onNumber = {});
    ~TAmountReader();
    TAmountReader(const TAmountReader&) = delete;
    TAmountReader& operator=(const TAmountReader&) = delete;
    TAmountReader(TAmountReader&&) noexcept;
    TAmountReader& operator=(TAmountReader&&) noexcept;

    // The next line, in code page 932, without its break.
    void AddLine(std::string_view line);
    // Reads what is left; the totals are then final.
    const TAmountTotals& Finish();

    // The corrections to follow from the next line on.
    void SetCorrections(TCorrectionsOf corrections);
    // Another thread's wish to stop, looked at inside a long line: once it
    // is set, what AddLine reads is incomplete, and the reading is for dropping.
    void SetHalt(const std::atomic<bool>* halt);
    // For reading a text in pieces: settles the lines read so far, whose
    // numbers are then given (at a list's end there are none); what it
    // carries to the next line; and a reading that resumes from such a carry
    // at line `line`.
    void EndBlock();
    // Whether the last line ended a list: nothing is kept unsettled, and a
    // reading resumed from the carry here reads on as this one does.
    bool AtListEnd() const;
    std::shared_ptr<const TAmountCarry> Carry() const;
    void Resume(const TAmountCarry& carry, std::size_t line);
    // The totals of what was settled since the last call, which starts them
    // anew; `stated` is the last stated so far.
    TAmountTotals TakeTotals();

private:
    struct TState;
    std::unique_ptr<TState> FState;
};

// The reading of a whole text in code page 932, its lines split at CR LF, CR
// or LF as the report splits them.
struct TAmountReading {
    std::vector<TAmountNumber> numbers;
    TAmountTotals totals;
};
TAmountReading ReadAmounts(std::string_view text);

}  // namespace kelvoro
