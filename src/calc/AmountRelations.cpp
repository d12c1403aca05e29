// The arithmetic a line does itself: N×M with or without its result, a
// purchase row's count × price = amount, what an arrow leads to. The result
// counts; its factors are working.
#include <algorithm>
#include <climits>

#include "calc/AmountStages.h"

namespace kelvoro {

namespace {

// Between two numbers: a counter or 円, blanks, exactly one sign of multiplication.
bool TimesBetween(const TChars& c, const TToken& a, const TToken& b)
{
    const TMoneyWords& m = Money();
    std::size_t ops = 0;
    for (std::size_t q = a.ce; q < b.cb; ++q) {
        const TCode x = c.code[q];
        if (x == m.times || x == '*' || ((x == 'x' || x == 'X') && !IsAsciiLetter(c.at(q + 1))))
            ++ops;
        else if (!IsBlankCode(x) && !(x > 0xFF && ops == 0 && q - a.ce < 3) &&
                 !(IsAsciiLetter(x) && ops == 0 && q - a.ce < 4) && !(x == '(' && ops == 1))
            return false;
    }
    return ops == 1;
}

// The line's last number, when it is what N×M comes to (to the yen, or after
// =) and no operand itself (= 384円, a price at the end; not 10 ÷ 4).
bool ResultAtEnd(const TChars& c, const std::vector<TToken>& ts, std::size_t b, const TDecimal& product)
{
    const TMoneyWords& m = Money();
    const TToken& last = ts.back();
    std::size_t back = last.cb;
    while (back > 0 && IsBlankCode(c.code[back - 1]))
        --back;
    const TCode op = back > 0 ? c.code[back - 1] : 0;
    const bool operand = op == m.times || op == m.divide || op == '*' || op == '/' || op == 'x' || op == 'X';
    bool equals = false;
    for (std::size_t e = std::max(ts[b].ce, last.cb > 8 ? last.cb - 8 : 0); e < last.cb && !equals; ++e)
        equals = c.code[e] == '=';
    TDecimal off = product;
    off.Add(last.value.Negated());
    if (off.Negative())
        off = off.Negated();
    TDecimal one = TDecimal::Integer(1);
    one.Add(off.Negated());
    const bool near = !one.Negative();
    return ts.size() - 1 > b && last.parsed && (!last.decided || last.reading == TReading::UnitPrice) && !operand &&
           (near || equals);
}

// N×M: 150円×3, 600×5, 12,800円×2名, @280×2, 3本 ×128円.
void Multiplications(const TChars& c, std::vector<TToken>& ts)
{
    const TMoneyWords& m = Money();
    // Numbers in 円 on the line: a size beside them is no sum (ラグ 185×185 12,800円).
    std::size_t yenCount = 0;
    for (const TToken& t : ts)
        yenCount += t.yen && t.parsed ? 1 : 0;
    for (std::size_t k = 0; k + 1 < ts.size(); ++k) {
        TToken &a = ts[k], &b = ts[k + 1];
        if (!a.Open() || !b.Open() || !TimesBetween(c, a, b))
            continue;
        const bool priced = yenCount > (a.yen ? 1U : 0U) + (b.yen ? 1U : 0U);
        const bool size = (IsAsciiLetter(c.at(b.ce)) && !a.yen && !b.yen) ||
                          (priced && !a.yen && !b.yen && a.cb > 0 && c.code[a.cb - 1] != m.at);
        if (size) {
            a.Decide(TReading::Count, TAmountRule::Size);
            b.Decide(TReading::Count, TAmountRule::Size);
            continue;
        }
        // Which is the count: the one counted in things, else the one without 円, else the second.
        const bool aCount = a.decided && a.reading == TReading::Count;
        const bool bCount = b.decided && b.reading == TReading::Count;
        if (aCount && bCount)
            continue;
        TToken* price = &a;
        TToken* count = &b;
        if ((aCount && !bCount) || (!aCount && !bCount && b.yen && !a.yen))
            std::swap(price, count);
        const auto product = price->value.Times(count->value);
        if (!product)
            continue;
        if (ResultAtEnd(c, ts, k + 1, *product)) {
            a.Decide(TReading::Working, TAmountRule::ProductResult);
            b.Decide(TReading::Working, TAmountRule::ProductResult);
            k = ts.size() - 2;
            continue;
        }
        price->Decide(TReading::Product, TAmountRule::Product);
        price->amount = *product;
        price->factor = count->value;
        count->Decide(TReading::Count, TAmountRule::ProductCount);
        k += 1;
    }
}

// A purchase line whose last amount is two earlier numbers multiplied:
// りんご 3 120 360. Tried on a purchase line's few numbers only.
void RowProducts(std::vector<TToken>& ts)
{
    std::vector<std::size_t> open;
    for (std::size_t k = 0; k < ts.size(); ++k)
        if (ts[k].Open() && !ts[k].negative)
            open.push_back(k);
    if (open.size() < 3 || open.size() > 6 || ts[open.back()].decided)
        return;
    const TToken& result = ts[open.back()];
    for (std::size_t i = 0; i + 1 < open.size(); ++i)
        for (std::size_t j = i + 1; j + 1 < open.size(); ++j) {
            const auto p = ts[open[i]].value.Times(ts[open[j]].value);
            if (p && *p == result.value && !result.value.IsZero()) {
                ts[open[i]].Decide(TReading::Working, TAmountRule::RowProduct);
                ts[open[j]].Decide(TReading::Working, TAmountRule::RowProduct);
                return;
            }
        }
}

// A purchase line counts one amount, its price: a small whole number
// before a larger one is how many (ヨーグルト 2 316, ビール 7 3,850).
void CountsBeforePrice(std::vector<TToken>& ts)
{
    TToken* last = nullptr;
    for (TToken& t : ts)
        if (!t.decided && t.parsed && !t.negative)
            last = &t;
    for (TToken& t : ts) {
        if (&t == last || last == nullptr || t.decided || !t.parsed || t.yen || t.negative || t.de - t.db > 2)
            continue;
        TDecimal difference = last->value;
        difference.Add(t.value.Negated());
        if (!difference.Negative() && !difference.IsZero() && t.value.Text().find('.') == std::string::npos &&
            &t < last)
            t.Decide(TReading::Count, TAmountRule::CountBeforePrice);
    }
}

// A unit price and a count, alone on the line: their product is the amount (単価 120 数量 3).
void UnitTimesCount(std::vector<TToken>& ts)
{
    if (ts.size() != 2)
        return;
    TToken* unit = nullptr;
    TToken* count = nullptr;
    for (TToken& t : ts) {
        if (!t.parsed || !t.decided)
            return;
        if (t.reading == TReading::UnitPrice)
            unit = &t;
        else if (t.reading == TReading::Count)
            count = &t;
    }
    if (unit == nullptr || count == nullptr)
        return;
    if (const auto p = unit->value.Times(count->value)) {
        unit->Decide(TReading::Product, TAmountRule::UnitTimesCount);
        unit->amount = *p;
        unit->factor = count->value;
    }
}

}  // namespace

void Products(const TChars& c, TLine& out)
{
    Multiplications(c, out.tokens);
    RowProducts(out.tokens);
    CountsBeforePrice(out.tokens);
    UnitTimesCount(out.tokens);
}

// 2,904 → クーポン-200で 2,704: what the arrow leads to is the amount, the rest
// its working; not when what follows is a discount (2,790円 ポイント300円分つかった→ -300).
void ArrowResults(const TChars& c, TLine& line)
{
    const TMoneyWords& m = Money();
    std::size_t arrow = SIZE_MAX;
    for (std::size_t q = 0; q < c.size(); ++q)
        if (std::find(m.arrows.begin(), m.arrows.end(), c.code[q]) != m.arrows.end())
            arrow = q;
    if (arrow == SIZE_MAX)
        return;
    TToken* last = nullptr;
    bool before = false;
    for (TToken& t : line.tokens) {
        if (t.decided || !t.parsed)
            continue;
        before = before || t.ce <= arrow;
        if (t.cb > arrow)
            last = &t;
    }
    if (!before || last == nullptr || last->label != TLabel::None || last->negative)
        return;
    for (TToken& t : line.tokens)
        if (!t.decided && t.parsed && &t != last)
            t.Decide(TReading::Working, TAmountRule::ArrowResult);
}

}  // namespace kelvoro
