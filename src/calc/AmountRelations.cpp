// The arithmetic a line does itself: N×M with or without its result, a
// purchase row's count × price = amount, what an arrow leads to. The result
// counts; its factors are working.
#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <unordered_set>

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
    // A stake or a refund writes its result with a minus: 2点×300円 -600.
    TDecimal off = product.Negative() ? product.Negated() : product;
    off.Add(last.value.Negative() ? last.value : last.value.Negated());
    if (off.Negative())
        off = off.Negated();
    TDecimal one = TDecimal::Integer(1);
    one.Add(off.Negated());
    const bool near = !one.Negative();
    return ts.size() - 1 > b && last.parsed && (!last.decided || last.reading == TReading::UnitPrice) && !operand &&
           (near || equals);
}

long long Cents(const TDecimal& d) { return std::llround(d.Approx() * 100); }

// The money written so far on a line, by the cent, kept from line to line
// (no allocation per line): a line's few numbers searched one by one, a long
// line's in a hash set, one look each rather than a search per pair.
class TCentsSeen {
public:
    void Clear(std::size_t numbers)
    {
        FFew = numbers <= kFew;
        FSmall.clear();
        // Not grown past a long line's size: clearing costs as many buckets as it has.
        if (FMany.bucket_count() > 256)
            std::unordered_set<long long>().swap(FMany);
        else
            FMany.clear();
    }
    void Insert(long long v)
    {
        if (!FFew)
            FMany.insert(v);
        else if (std::find(FSmall.begin(), FSmall.end(), v) == FSmall.end())
            FSmall.push_back(v);
    }
    void Erase(long long v)
    {
        if (!FFew) {
            FMany.erase(v);
            return;
        }
        const auto at = std::find(FSmall.begin(), FSmall.end(), v);
        if (at != FSmall.end()) {
            *at = FSmall.back();
            FSmall.pop_back();
        }
    }
    bool Has(long long v) const
    {
        return FFew ? std::find(FSmall.begin(), FSmall.end(), v) != FSmall.end() : FMany.count(v) != 0;
    }

private:
    static constexpr std::size_t kFew = 32;
    bool FFew = true;
    std::vector<long long> FSmall;
    std::unordered_set<long long> FMany;
};

// N×M: 150円×3, 600×5, 12,800円×2名, @280×2, 3本 ×128円.
void Multiplications(const TChars& c, std::vector<TToken>& ts)
{
    const TMoneyWords& m = Money();
    // Numbers in 円 on the line: a size beside them is no sum (ラグ 185×185 12,800円).
    std::size_t yenCount = 0;
    for (const TToken& t : ts)
        yenCount += t.yen && t.parsed ? 1 : 0;
    // The money written so far on the line.
    static thread_local TCentsSeen before;
    before.Clear(ts.size());
    for (std::size_t k = 0; k + 1 < ts.size(); ++k) {
        TToken &a = ts[k], &b = ts[k + 1];
        if (!a.decided && a.parsed)
            before.Insert(Cents(a.value));
        if (!a.Open() || !b.Open() || !TimesBetween(c, a, b))
            continue;
        before.Erase(Cents(a.value));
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
        // The result written before it: 330円（110円×3）.
        if (before.Has(Cents(*product))) {
            a.Decide(TReading::Working, TAmountRule::ProductResult);
            b.Decide(TReading::Working, TAmountRule::ProductResult);
            ++k;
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
    static thread_local std::vector<std::size_t> open;  // kept from line to line: no allocation per line
    open.clear();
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
    // The list's number opening the line (6. 証明書 2通 @600) is no figure of it.
    const auto listNumber = [](const TToken& t) { return t.decided && t.rule == TAmountRule::ListNumber; };
    if (ts.size() - static_cast<std::size_t>(std::count_if(ts.begin(), ts.end(), listNumber)) != 2)
        return;
    TToken* unit = nullptr;
    TToken* count = nullptr;
    for (TToken& t : ts) {
        if (listNumber(t))
            continue;
        if (!t.parsed || !t.decided)
            return;
        if (t.reading == TReading::UnitPrice)
            unit = &t;
        else if (t.reading == TReading::Count)
            count = &t;
    }
    // One before the price says what it is for (1人あたり150円), not how many were bought.
    if (unit == nullptr || count == nullptr || (count < unit && count->value == TDecimal::Integer(1)) ||
        unit->rule == TAmountRule::PointRate)
        return;
    if (const auto p = unit->value.Times(count->value)) {
        unit->Decide(TReading::Product, TAmountRule::UnitTimesCount);
        unit->amount = *p;
        unit->factor = count->value;
    }
}

enum class TLink : std::uint8_t { None, Times, Divide, Plus, Minus, Equals };

// A mark that ends a phrase: what stands beyond it is another figure, not this one's unit (千円×5、百円×40).
bool Separates(TCode x)
{
    static constexpr std::string_view kMarks = "()[],;:/";
    const std::vector<TCode>& ends = Money().phraseEnds;
    return (x < 0x80 && kMarks.find(static_cast<char>(x)) != std::string_view::npos) ||
           std::find(ends.begin(), ends.end(), x) != ends.end();
}

// How two numbers of a line are joined: by one operator, with a unit after
// the first (12ヶ月) and a label after the operator (＋分割手数料 1,106円).
TLink LinkBetween(const TChars& c, const TToken& a, const TToken& b)
{
    const TMoneyWords& m = Money();
    TLink link = TLink::None;
    std::size_t unit = 0;
    for (std::size_t q = a.ce; q < b.cb; ++q) {
        const TCode x = c.code[q];
        TLink op = TLink::None;
        if (x == m.times || x == '*' || ((x == 'x' || x == 'X') && !IsAsciiLetter(c.at(q + 1))))
            op = TLink::Times;
        else if (x == m.divide)
            op = TLink::Divide;
        else if (x == '+')
            op = TLink::Plus;
        else if (x == '-' || x == m.minus)
            op = TLink::Minus;
        else if (x == '=')
            op = TLink::Equals;
        if (op != TLink::None) {
            if (link != TLink::None)
                return TLink::None;  // two operators: no arithmetic of ours
            link = op;
        } else if (IsDigit(x) || (link == TLink::None && !IsBlankCode(x) && (++unit > 4 || Separates(x)))) {
            return TLink::None;
        }
    }
    // A sign the second number took, blanks alone between: 300,000 − 289,630.
    if (link == TLink::None && unit == 0 && b.cb < b.db && (b.negative || b.plus) && c.code[b.cb] != m.triangle &&
        c.code[b.cb] != m.whiteTriangle)
        link = TLink::Plus;  // its value carries the sign
    return link;
}

// A number's value in a chain: a rate is its hundredth.
long double ChainValue(const TToken& t)
{
    const long double v = t.value.Approx();
    return t.decided && t.reading == TReading::Percent ? v / 100 : v;
}

bool InChain(const TToken& t)
{
    return t.parsed && (!t.decided || t.reading == TReading::Count || t.reading == TReading::UnitPrice ||
                        t.reading == TReading::Percent);
}

// The value of tokens [from, to] joined by links, × and ÷ before + and −.
long double ChainTotal(const std::vector<TToken>& ts, const std::vector<TLink>& links, std::size_t from, std::size_t to)
{
    long double sum = 0, term = ChainValue(ts[from]);
    for (std::size_t k = from + 1; k <= to; ++k) {
        const long double v = ChainValue(ts[k]);
        switch (links[k]) {
        case TLink::Times: term *= v; break;
        case TLink::Divide: term = v != 0 ? term / v : term; break;
        case TLink::Minus: sum += term, term = -v; break;
        default: sum += term, term = v; break;
        }
    }
    return sum + term;
}

// What a chain comes to, as a line writes it: to the yen where it is a sum of
// money (54,838.7 as 54,838), else to the hundredth (2.5 is no 3).
bool Near(long double a, const TToken& t)
{
    if (!t.parsed)
        return false;
    const long double r = t.value.Approx();
    return std::fabs(a - r) < (std::fabs(r) >= 100 ? 1 : 0.005L);
}

// A chain of factors without its result: 96,000円 × 30%, 1,150円×0.25×6時間.
void ChainProduct(std::vector<TToken>& ts, std::size_t from, std::size_t to)
{
    TDecimal product = TDecimal::Integer(1);
    const TDecimal hundredth = *TDecimal::Parse("0.01");
    std::size_t money = from;
    for (std::size_t k = from; k <= to; ++k) {
        TDecimal v = ts[k].value;
        if (ts[k].decided && ts[k].reading == TReading::Percent)
            v = *v.Times(hundredth);
        const auto p = product.Times(v);
        if (!p)
            return;
        product = *p;
        if (ts[k].yen && !ts[money].yen)
            money = k;
    }
    for (std::size_t k = from; k <= to; ++k)
        ts[k].Decide(TReading::Working, TAmountRule::ProductChain);
    TToken& t = ts[money];
    t.Decide(TReading::Product, TAmountRule::ProductChain);
    t.factor = TDecimal::Integer(1);
    for (std::size_t k = from; k <= to; ++k)
        if (k != money)
            t.factor = ts[k].decided && ts[k].reading == TReading::Percent ? *ts[k].value.Times(hundredth)
                                                                           : *t.factor.Times(ts[k].value);
    t.amount = product;
}

// Settles one chain [from, to] of a line's numbers.
void SettleChain(std::vector<TToken>& ts, const std::vector<TLink>& links, std::size_t from, std::size_t to)
{
    bool onlyTimes = true, rate = false;
    for (std::size_t k = from; k <= to; ++k) {
        onlyTimes = onlyTimes && (k == from || links[k] == TLink::Times);
        rate = rate || (ts[k].decided && ts[k].reading == TReading::Percent);
    }
    const long double value = ChainTotal(ts, links, from, to);
    const bool equals = to + 1 < ts.size() && links[to + 1] == TLink::Equals;
    // N×M alone is a product or a size, for the pairs' rules to say, but for N×M = R.
    if (to == from + 1 && onlyTimes && !rate && !(equals && Near(value, ts[to + 1])))
        return;
    bool shown = equals && Near(value, ts[to + 1]);
    for (std::size_t k = 0; k < ts.size() && !shown; ++k)
        shown = (k < from || k > to) && !ts[k].decided && Near(value, ts[k]);
    if (shown) {
        for (std::size_t k = from; k <= to; ++k)
            ts[k].Decide(TReading::Working, TAmountRule::Equation);
    } else if (onlyTimes && (to > from + 1 || rate) && !equals) {
        ChainProduct(ts, from, to);
    }
}

}  // namespace

void Equations(const TChars& c, TLine& out)
{
    std::vector<TToken>& ts = out.tokens;
    if (ts.size() < 2)
        return;
    static thread_local std::vector<TLink> links;  // kept from line to line: no allocation per line
    links.assign(ts.size(), TLink::None);
    for (std::size_t k = 1; k < ts.size(); ++k)
        links[k] = LinkBetween(c, ts[k - 1], ts[k]);
    for (std::size_t k = 0; k < ts.size();) {
        std::size_t to = k;
        while (InChain(ts[k]) && to + 1 < ts.size() && InChain(ts[to + 1]) && links[to + 1] != TLink::None &&
               links[to + 1] != TLink::Equals)
            ++to;
        if (to > k)
            SettleChain(ts, links, k, to);
        k = to + 1;
    }
}

void Products(const TChars& c, TLine& out)
{
    Multiplications(c, out.tokens);
    RowProducts(out.tokens);
    CountsBeforePrice(out.tokens);
    UnitTimesCount(out.tokens);
}

// 2,904 → クーポン-200で 2,704 (or 実質 2,704): what the arrow leads to is the amount, the rest
// its working; not when what follows is a discount (2,790円 ポイント300円分つかった→ -300).
// Offers on a line and the one an arrow says was taken: A社 33,000／B社 22,000 → B社に決定.
void ChosenAfterArrow(const TChars& c, std::size_t arrow, TLine& line)
{
    const TMoneyWords& m = Money();
    std::size_t from = arrow + 1;
    while (from < c.size() && IsBlankCode(c.code[from]))
        ++from;
    std::size_t to = from;
    while (to < c.size() && !IsBlankCode(c.code[to]) && !StartsWithAny(c, to, m.chosen))
        ++to;
    if (to == c.size() || to == from || to - from > 8 || !StartsWithAny(c, to, m.chosen))
        return;
    // The name of the offer taken: B社 of B社に決定.
    std::size_t nameEnd = to;
    if (nameEnd > from + 1 && (c.code[nameEnd - 1] == m.ni || c.code[nameEnd - 1] == m.de))
        --nameEnd;
    const TWord name(c.code.begin() + static_cast<std::ptrdiff_t>(from),
                     c.code.begin() + static_cast<std::ptrdiff_t>(nameEnd));
    std::vector<TToken*> offers;
    TToken* taken = nullptr;
    std::size_t segment = 0;
    for (TToken& t : line.tokens) {
        const std::size_t start = segment;
        segment = t.ce;
        if (t.decided || !t.parsed || t.cb > arrow)
            continue;
        offers.push_back(&t);
        if (Contains(c, start, t.cb, name)) {
            if (taken != nullptr)
                return;  // the name stands before two offers
            taken = &t;
        }
    }
    if (taken == nullptr || offers.size() < 2)
        return;
    for (TToken* t : offers)
        if (t != taken)
            t->Decide(TReading::Balance, TAmountRule::NotChosen);
}

void ArrowResults(const TChars& c, TLine& line)
{
    const TMoneyWords& m = Money();
    std::size_t arrow = SIZE_MAX;
    for (std::size_t q = 0; q < c.size(); ++q)
        if (c.code[q] > 0xFF && (std::find(m.arrows.begin(), m.arrows.end(), c.code[q]) != m.arrows.end() ||
                                 (c.code[q] == m.inEffect[0] && WordAt(c, q, m.inEffect))))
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
    if (before && last == nullptr) {
        ChosenAfterArrow(c, arrow, line);
        return;
    }
    if (!before || last == nullptr || last->label != TLabel::None || last->negative)
        return;
    // A total led to each one's share (合計 86,140円 → 1人 21,535円): the share is no amount of its own.
    const auto at = static_cast<std::size_t>(last - line.tokens.data());
    if (at > 0) {
        const TToken& one = line.tokens[at - 1];
        if (one.cb > arrow && one.parsed && one.value == TDecimal::Integer(1) && !one.yen &&
            StartsWithAny(c, one.ce, m.perPerson)) {
            last->Label(TLabel::Balance, TAmountRule::LabelBalance);
            return;
        }
    }
    for (TToken& t : line.tokens)
        if (!t.decided && t.parsed && &t != last)
            t.Decide(TReading::Working, TAmountRule::ArrowResult);
}

}  // namespace kelvoro

namespace kelvoro {

namespace {

// A line's numbers still open to be money, in text order, in a buffer kept
// from line to line: no allocation per line.
const std::vector<TToken*>& OpenNumbers(TLine& line)
{
    static thread_local std::vector<TToken*> open;
    open.clear();
    for (TToken& t : line.tokens)
        if ((!t.decided || t.rule == TAmountRule::CountBeforePrice) && t.parsed && t.label == TLabel::None)
            open.push_back(&t);
    return open;
}

// Whether the last of `ns` is the first less the others (price − fee −
// shipping = profit), or their sum.
bool LastIsResult(const std::vector<TToken*>& ns, bool less)
{
    TDecimal v = ns.front()->value;
    for (std::size_t k = 1; k + 1 < ns.size(); ++k)
        if (!v.Add(less ? ns[k]->value.Negated() : ns[k]->value))
            return false;
    return v == ns.back()->value && !v.IsZero();
}

// Rows whose last number is worked out from the others, on two lines or
// more of the list alike: the last is the amount, the others its working.
void RowResults(TList& list)
{
    for (const bool less : {true, false}) {
        std::vector<std::size_t> rows;
        for (std::size_t i = 0; i < list.used; ++i) {
            const std::vector<TToken*>& ns = OpenNumbers(list.lines[i]);
            if (ns.size() >= 3 && LastIsResult(ns, less))
                rows.push_back(i);
        }
        if (rows.size() < 2)
            continue;
        for (const std::size_t i : rows) {
            const std::vector<TToken*>& ns = OpenNumbers(list.lines[i]);
            for (std::size_t k = 0; k + 1 < ns.size(); ++k)
                ns[k]->Decide(TReading::Working, TAmountRule::RowResult);
        }
    }
}

// A running balance: the last number of each row is the last row's less
// (or plus) another number of its own, on two rows or more in a row.
void RunningBalances(TList& list)
{
    struct TStep {
        std::size_t line;
        TToken* moved;  // the row's amount
        bool in;        // the balance grew by it
    };
    std::vector<TStep> steps;
    TToken* previous = nullptr;
    std::size_t previousLine = 0;
    for (std::size_t i = 0; i < list.used; ++i) {
        const std::vector<TToken*>& ns = OpenNumbers(list.lines[i]);
        if (ns.empty())
            continue;
        TToken* balance = ns.back();
        for (std::size_t k = 0; previous != nullptr && k + 1 < ns.size(); ++k) {
            TDecimal less = previous->value, more = previous->value;
            less.Add(ns[k]->value.Negated());
            more.Add(ns[k]->value);
            if (less == balance->value || more == balance->value) {
                if (steps.empty() || steps.back().line != previousLine)
                    steps.push_back({previousLine, nullptr, false});
                steps.push_back({i, ns[k], more == balance->value && !(less == balance->value)});
                break;
            }
        }
        previous = balance;
        previousLine = i;
    }
    if (steps.size() < 3)
        return;
    for (const TStep& s : steps) {
        OpenNumbers(list.lines[s.line]).back()->Decide(TReading::Balance, TAmountRule::RunningBalance);
        if (s.moved != nullptr && s.in)
            s.moved->Decide(TReading::OtherColumn, TAmountRule::RunningPaidIn);
    }
}

// Whether b is a twelfth of a, as a month's share of a year's sum is written: rounded either way.
bool Twelfth(const TDecimal& a, const TDecimal& b)
{
    const long double year = a.Approx(), month = b.Approx();
    return month > 0 && std::fabs(year / 12 - month) < 1;
}

// A year's sum beside its month's share (either first), on two rows or more: the share is working.
void MonthlyShares(TList& list)
{
    std::vector<TToken*> shares;
    for (std::size_t i = 0; i < list.used; ++i) {
        const std::vector<TToken*>& ns = OpenNumbers(list.lines[i]);
        for (std::size_t k = 0; k + 1 < ns.size(); ++k) {
            TToken* share = Twelfth(ns[k]->value, ns[k + 1]->value)   ? ns[k + 1]
                            : Twelfth(ns[k + 1]->value, ns[k]->value) ? ns[k]
                                                                      : nullptr;
            if (share != nullptr) {
                shares.push_back(share);
                break;
            }
        }
    }
    if (shares.size() < 2)
        return;
    for (TToken* t : shares)
        t->Decide(TReading::Working, TAmountRule::MonthlyShare);
}

}  // namespace

// Lines numbered in turn without a mark (1 山田工務店 …, 2 のり弁 …, 3 …):
// the numbers are the rows', not money.
void RowNumbers(TList& list)
{
    const auto leading = [&list](std::size_t i) -> TToken* {
        TLine& line = list.lines[i];
        if (!line.leads || line.tokens.size() < 2)
            return nullptr;
        TToken& t = line.tokens[0];
        const bool open = !t.decided || t.reading == TReading::Count || t.reading == TReading::Amount;
        return t.parsed && open && !t.yen && !t.negative && t.de - t.db <= 3 && !t.value.Negative() ? &t : nullptr;
    };
    std::vector<TToken*> run;
    const auto finish = [&run] {
        if (run.size() >= 3)
            for (TToken* t : run)
                t->Decide(TReading::ListNumber, TAmountRule::ListNumber);
        run.clear();
    };
    for (std::size_t i = 0; i < list.used; ++i) {
        TToken* t = leading(i);
        TDecimal next = run.empty() ? TDecimal() : run.back()->value;
        if (t != nullptr && !run.empty() && next.Add(TDecimal::Integer(1)) && next == t->value) {
            run.push_back(t);
            continue;
        }
        finish();
        if (t != nullptr && t->value == TDecimal::Integer(1))
            run.push_back(t);
    }
    finish();
}

void ListRelations(TList& list)
{
    RowNumbers(list);
    RunningBalances(list);
    RowResults(list);
    MonthlyShares(list);
}

}  // namespace kelvoro
