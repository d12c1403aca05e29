// Tables: a header that names its columns, money among them, and the rows
// under it, each number decided by the column it stands in.
#include <algorithm>
#include <climits>

#include "calc/AmountStages.h"

namespace kelvoro {

namespace {

// What a header's field names, and where the best name of money ranks.
TColumn ColumnOf(const TChars& c, const TField& f, int& sumRank)
{
    const TMoneyWords& m = Money();
    const auto has = [&](const TWordList& ws) { return ContainsAny(c, f.from, f.to, ws); };
    if (has(m.balanceHeaders))
        return TColumn::Balance;
    // A day names a date whatever names it: 入金日, 支払日.
    if (f.to > f.from && (c.code[f.to - 1] == m.day || WordAt(c, f.from, m.dateWord)))
        return TColumn::Date;
    if (has(m.unitPriceHeaders))
        return TColumn::UnitPrice;
    if ((has(m.paidInHeaders) && !Contains(c, f.from, f.to, m.inOut)) || has(m.incomeSection))
        return TColumn::PaidIn;
    for (std::size_t r = 0; r < m.sumHeaders.size(); ++r)
        if (Contains(c, f.from, f.to, m.sumHeaders[r])) {
            sumRank = static_cast<int>(r);
            return TColumn::Sum;
        }
    for (const TWord& w : m.sumFields)
        if (f.to - f.from == w.size() && WordAt(c, f.from, w)) {
            sumRank = static_cast<int>(m.sumHeaders.size());
            return TColumn::Sum;
        }
    // The side paid out (あげた beside もらった) names the money as a whole name does.
    if (has(m.givenHeaders)) {
        sumRank = static_cast<int>(m.sumHeaders.size());
        return TColumn::Sum;
    }
    if (f.to > f.from &&
        std::find(m.moneyEndings.begin(), m.moneyEndings.end(), c.code[f.to - 1]) != m.moneyEndings.end()) {
        sumRank = static_cast<int>(m.sumHeaders.size()) + 1;
        return TColumn::Sum;
    }
    if (has(m.countHeaders))
        return TColumn::Count;
    if (has(m.dateHeaders))
        return TColumn::Date;
    if (has(m.otherHeaders))
        return TColumn::Other;
    return TColumn::None;
}

char SeparatorOf(const TChars& c)
{
    char sep = ' ';
    for (const TCode x : c.code) {
        if (x == ',')
            return ',';
        if (x == '\t')
            sep = '\t';
    }
    return sep;
}

}  // namespace

bool ReadHeader(const TChars& c, std::string_view text, const TLineCorrection* fix, TAmountCarry::TTable& table,
                std::vector<std::size_t>& screen)
{
    if (std::any_of(c.code.begin(), c.code.end(), IsDigit))
        return false;
    const char sep = SeparatorOf(c);
    const std::vector<TField> fields = SplitFields(c, sep);
    if (fields.size() < 2)
        return false;
    std::vector<TColumn> columns;
    int named = 0, money = 0, bestRank = INT_MAX, sumAt = -1;
    for (std::size_t f = 0; f < fields.size(); ++f) {
        int rank = INT_MAX;
        const TColumn col = ColumnOf(c, fields[f], rank);
        // Of names that only end as money's do, the last: what is paid stands right of what it comes from.
        const bool lastOfEndings = rank == bestRank && rank == static_cast<int>(Money().sumHeaders.size()) + 1;
        if (col == TColumn::Sum && (rank < bestRank || lastOfEndings)) {
            bestRank = rank;
            sumAt = static_cast<int>(f);
        }
        named += col != TColumn::None ? 1 : 0;
        money += col == TColumn::Sum || col == TColumn::PaidIn || col == TColumn::Balance ? 1 : 0;
        columns.push_back(col);
    }
    // A name that only ends as money's does gives way to money in (入金額 beside 共益費).
    const int endings = static_cast<int>(Money().sumHeaders.size()) + 1;
    if (bestRank == endings && std::count(columns.begin(), columns.end(), TColumn::PaidIn) == 1) {
        for (TColumn& col : columns)
            col = col == TColumn::Sum ? TColumn::Other : col;
        sumAt = -1;
    }
    // Money in alone (a rent roll's 入金額): that is the money the rows hold.
    if (sumAt < 0 && (fix == nullptr || !fix->sumField)) {
        const auto paidIn = std::find(columns.begin(), columns.end(), TColumn::PaidIn);
        if (paidIn != columns.end() && std::count(columns.begin(), columns.end(), TColumn::PaidIn) == 1) {
            *paidIn = TColumn::Sum;
            sumAt = static_cast<int>(paidIn - columns.begin());
        }
    }
    // The user's pick makes a header of a line that names its columns otherwise.
    if (fix != nullptr && fix->sumField && *fix->sumField < columns.size()) {
        sumAt = static_cast<int>(*fix->sumField);
        columns[*fix->sumField] = TColumn::Sum;
    } else if (named < 2 || money == 0 || sumAt < 0) {
        return false;
    }
    // One column is summed: the one that names the money best; other money columns are other columns.
    for (std::size_t f = 0; f < columns.size(); ++f)
        if (columns[f] == TColumn::Sum && static_cast<int>(f) != sumAt)
            columns[f] = TColumn::Other;
    table.active = true;
    table.sep = sep;
    table.columns = std::move(columns);
    table.header.assign(text);
    table.rows = false;
    ScreenColumns(c, screen);
    table.starts.clear();
    table.ends.clear();
    for (const TField& f : fields) {
        table.starts.push_back(screen[f.from]);
        table.ends.push_back(screen[f.to]);
    }
    return true;
}

namespace {

// Blanks cut a row by runs of two or more; when they cut it into another
// count of fields, a number is in the column it stands under most, or nearest to.
void PlaceByScreen(const TChars& c, const TAmountCarry::TTable& table, std::vector<std::size_t>& screen, TLine& line)
{
    ScreenColumns(c, screen);
    for (TToken& tk : line.tokens) {
        const long left = static_cast<long>(screen[tk.db]), right = static_cast<long>(screen[tk.de]);
        long best = LONG_MIN;
        for (std::size_t col = 0; col < table.starts.size(); ++col) {
            const long from = static_cast<long>(table.starts[col]), to = static_cast<long>(table.ends[col]);
            const long fit = std::min(right, to) - std::max(left, from);  // the overlap, or minus the gap
            if (fit > best) {
                best = fit;
                tk.field = static_cast<int>(col);
            }
        }
    }
}

// A row of one number (値引, 送料) is an amount whatever column it stands
// under; two in the money column (260×2 520): the last is the amount.
void SettleColumns(TLine& line)
{
    std::size_t parsed = 0;
    for (const TToken& t : line.tokens)
        parsed += t.parsed ? 1 : 0;
    if (parsed == 1)
        for (TToken& t : line.tokens)
            if (t.parsed && !t.decided && t.column != TColumn::Balance && t.column != TColumn::PaidIn &&
                (t.label == TLabel::None || t.label == TLabel::Discount) && t.column != TColumn::Sum) {
                t.column = TColumn::Sum;
                t.rule = TAmountRule::RowOfOne;
            }
    TToken* lastSum = nullptr;
    for (TToken& t : line.tokens)
        if (t.column == TColumn::Sum && t.parsed)
            lastSum = &t;
    for (TToken& t : line.tokens)
        if (t.column == TColumn::Sum && &t != lastSum)
            t.column = TColumn::Working;
}

void DecideByColumn(TToken& t, std::optional<TDecimal>& paidIn)
{
    switch (t.column) {
    case TColumn::Sum:
        if (t.parsed) {
            t.reading = TReading::Amount;
            t.decided = false;
            if (t.rule != TAmountRule::RowOfOne)
                t.rule = TAmountRule::ColumnSum;
        } else {
            t.Decide(TReading::Code, TAmountRule::TooLong);
        }
        t.label = TLabel::None;
        break;
    case TColumn::PaidIn:
        t.Decide(TReading::OtherColumn, TAmountRule::ColumnPaidIn);
        if (t.parsed) {
            if (!paidIn)
                paidIn = TDecimal();
            paidIn->Add(t.value);
        }
        break;
    case TColumn::Balance: t.Decide(TReading::Balance, TAmountRule::ColumnBalance); break;
    case TColumn::Count: t.Decide(TReading::Count, TAmountRule::ColumnCount); break;
    case TColumn::UnitPrice: t.Decide(TReading::UnitPrice, TAmountRule::ColumnUnitPrice); break;
    case TColumn::Date: t.Decide(TReading::Date, TAmountRule::ColumnDate); break;
    case TColumn::Working: t.Decide(TReading::Working, TAmountRule::ColumnWorking); break;
    default:
        if (!(t.decided && t.reading != TReading::Amount))
            t.Decide(TReading::OtherColumn, TAmountRule::ColumnOther);
        t.decided = true;
        break;
    }
}

// A row whose money field is left empty, with a unit price and a count
// filled in (a form: 防災ずきん 3,520 ○ 1): their product is its amount.
void ProductOfEmptyRow(TLine& line)
{
    TToken *unit = nullptr, *count = nullptr;
    for (TToken& t : line.tokens) {
        if (!t.parsed || t.column == TColumn::Sum)
            return;
        if (t.column == TColumn::UnitPrice)
            unit = unit == nullptr ? &t : nullptr;
        else if (t.column == TColumn::Count)
            count = count == nullptr ? &t : nullptr;
    }
    if (unit == nullptr || count == nullptr || count->value.Negative() || count->value.IsZero())
        return;
    if (const auto product = unit->value.Times(count->value)) {
        unit->Decide(TReading::Product, TAmountRule::UnitTimesCount);
        unit->amount = *product;
        unit->factor = count->value;
    }
}

}  // namespace

// Rows are read in two steps around the line's own rules (AmountReader):
// the columns first, the decisions by column after.
void PlaceRow(const TChars& c, const TAmountCarry::TTable& table, std::vector<std::size_t>& screen,
              std::size_t fieldCount, TLine& line)
{
    if (table.sep == ' ' && fieldCount != table.columns.size())
        PlaceByScreen(c, table, screen, line);
    for (TToken& t : line.tokens)
        t.column = t.field >= 0 && static_cast<std::size_t>(t.field) < table.columns.size()
                       ? table.columns[static_cast<std::size_t>(t.field)]
                       : TColumn::Other;
}

void DecideRow(std::optional<TDecimal>& paidIn, TLine& line)
{
    SettleColumns(line);
    for (TToken& t : line.tokens) {
        if (t.decided && t.reading != TReading::Count && t.reading != TReading::UnitPrice &&
            t.reading != TReading::Code)
            continue;  // a date, a phone number: what it is, whatever its column
        DecideByColumn(t, paidIn);
    }
    ProductOfEmptyRow(line);
}

}  // namespace kelvoro
