// The roles a list settles: a tax on top of the prices or inside them, the
// totals it states and the sums of what is above them, what a closed list's
// last lines say, and the user's corrections.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "calc/AmountStages.h"

namespace kelvoro {

namespace {

// What has been counted so far in the list, since its last total.
struct TRunning {
    TDecimal sum;
    std::size_t count = 0;
    bool less = false;  // something was taken off
    TDecimal off;       // what was taken off, and how many times
    std::size_t offCount = 0;
    TDecimal offBefore;  // the same above the last stated total
    std::size_t offBeforeCount = 0;
    void Add(const TDecimal& amount)
    {
        sum.Add(amount);
        ++count;
        less = less || amount.Negative();
        if (amount.Negative()) {
            off.Add(amount);
            ++offCount;
        }
    }
};

// Within a twentieth: an estimate of a sum (だいたい 4,900円 for 4,874).
bool Close(const TDecimal& estimate, const TDecimal& sum)
{
    const long double e = estimate.Approx(), s = sum.Approx();
    return s > 0 && std::fabs(e - s) <= s / 20;
}

std::size_t OpenMoney(const TLine& line)
{
    std::size_t money = 0;
    for (const TToken& t : line.tokens)
        money += !t.decided ? 1 : 0;
    return money;
}

// The total each line has stated below it, in its list.
void StatedBelow(const TList& list, std::vector<std::optional<TDecimal>>& statedFrom)
{
    statedFrom.assign(list.used + 1, std::nullopt);
    for (std::size_t i = list.used; i-- > 0;) {
        statedFrom[i] = statedFrom[i + 1];
        const TToken* only = nullptr;
        for (const TToken& t : list.lines[i].tokens)
            if (!t.decided)
                only = &t;
        if (OpenMoney(list.lines[i]) == 1 && only->label == TLabel::Stated)
            statedFrom[i] = only->value;
    }
}

// A receipt prints N×M on one line and its result alone on the next.
void ResultsBelow(TList& list)
{
    for (std::size_t i = 0; i + 1 < list.used; ++i) {
        TLine &line = list.lines[i], &next = list.lines[i + 1];
        if (next.number != line.number + 1)
            continue;
        // Alone on its line: a line with a date, a count or a price beside it is an item of its own.
        const TToken* lone = nullptr;
        std::size_t open = 0, parsed = 0;
        for (const TToken& t : next.tokens) {
            parsed += t.parsed ? 1 : 0;
            if (!t.decided && t.parsed)
                ++open, lone = &t;
        }
        if (open != 1 || parsed != 1)
            continue;
        for (TToken& t : line.tokens)
            if (t.decided && t.reading == TReading::Product && t.amount == lone->value)
                t.Decide(TReading::Working, TAmountRule::ResultBelow);
    }
}

// Where a list ticks its lines ○ and ×, the × lines were not bought or not sold.
void CrossedOut(TList& list)
{
    bool done = false, crossed = false;
    for (std::size_t i = 0; i < list.used; ++i) {
        done = done || list.lines[i].tick == TLine::TTick::Done;
        crossed = crossed || list.lines[i].tick == TLine::TTick::Not;
    }
    if (!done || !crossed)
        return;
    for (std::size_t i = 0; i < list.used; ++i)
        if (list.lines[i].tick == TLine::TTick::Not)
            for (TToken& t : list.lines[i].tokens)
                if (t.parsed && !t.decided)
                    t.Label(TLabel::Balance, TAmountRule::CrossedOut);
}

// Whether a line names an option: its heading's name (Aプラン, A案, A), the
// same turned about (プランA), or what comes before 場合 (自分でやる of 【自分でやる場合】).
bool NamesOption(const TWord& text, TWord name)
{
    const TMoneyWords& m = Money();
    if (name.size() > m.caseWord.size() && std::equal(m.caseWord.rbegin(), m.caseWord.rend(), name.rbegin())) {
        name.resize(name.size() - m.caseWord.size());
        if (name.size() > 1 && name.back() == m.no)
            name.pop_back();
    }
    std::vector<TWord> names = {name};
    const TWord& plan = m.planWord;
    if (name.size() > plan.size() && std::equal(plan.begin(), plan.end(), name.begin())) {
        TWord turned(name.begin() + static_cast<std::ptrdiff_t>(plan.size()), name.end());
        turned.insert(turned.end(), plan.begin(), plan.end());
        names.push_back(turned);
    } else if (name.size() > plan.size() && std::equal(plan.rbegin(), plan.rend(), name.rbegin())) {
        TWord turned(plan);
        turned.insert(turned.end(), name.begin(), name.end() - static_cast<std::ptrdiff_t>(plan.size()));
        names.push_back(turned);
    }
    const auto alone = [&text](std::size_t at) {
        return at >= text.size() || (!IsAsciiLetter(text[at]) && !IsDigit(text[at]));
    };
    for (const TWord& n : names)
        for (auto at = std::search(text.begin(), text.end(), n.begin(), n.end()); at != text.end();
             at = std::search(at + 1, text.end(), n.begin(), n.end())) {
            const auto i = static_cast<std::size_t>(at - text.begin());
            if (n.size() > 1 || ((i == 0 || alone(i - 1)) && alone(i + 1)))
                return true;
        }
    return false;
}

// Options under headings of one mark (【Aプラン】…【Bプラン】…) and a line
// below them that names the one taken (Bプランで申し込み): the others' money
// is no part of what was spent.
void NotChosenOptions(TList& list)
{
    for (const TList::TChoice& choice : list.choices) {
        const TList::TOption* taken = nullptr;
        int named = 0;
        for (const TList::TOption& o : list.options)
            if (o.line < choice.line && NamesOption(choice.text, o.name)) {
                taken = &o;
                ++named;
            }
        if (named != 1)
            continue;
        for (std::size_t k = 0; k < list.options.size(); ++k) {
            const TList::TOption& o = list.options[k];
            if (&o == taken || o.mark != taken->mark || o.line >= choice.line)
                continue;
            std::size_t end = choice.line;
            for (std::size_t after = k + 1; after < list.options.size(); ++after)
                if (list.options[after].mark == o.mark) {
                    end = std::min(end, list.options[after].line);
                    break;
                }
            for (std::size_t i = o.line; i < end && i < list.used; ++i)
                for (TToken& t : list.lines[i].tokens) {
                    if (!t.parsed)
                        continue;
                    if (!t.decided)
                        t.Label(TLabel::Balance, TAmountRule::NotChosenOption);
                    else if (t.reading == TReading::Product || t.reading == TReading::Amount)
                        t.Decide(TReading::Balance, TAmountRule::NotChosenOption);
                }
        }
        return;
    }
}

// A list written mostly with signs on both sides (収支: -1,000 stakes,
// +3,400 payouts) adds its + money in with the rest: it is no paid-in
// beside unsigned spending.
void SignedList(TList& list)
{
    std::size_t minus = 0, plus = 0, bare = 0;
    for (std::size_t i = 0; i < list.used; ++i)
        for (const TToken& t : list.lines[i].tokens) {
            if (!t.parsed || (t.decided && t.reading != TReading::Product) || t.column != TColumn::None)
                continue;
            minus += t.negative ? 1 : 0;
            plus += t.plus ? 1 : 0;
            bare += !t.negative && !t.plus && t.label == TLabel::None ? 1 : 0;
        }
    if (minus < 2 || plus == 0 || bare * 2 >= minus)
        return;
    for (std::size_t i = 0; i < list.used; ++i)
        for (TToken& t : list.lines[i].tokens)
            t.plus = false;
}

// Where a question asks for one side of an account, the other side's money is left out,
// and the income it asks for is no longer set aside as income.
void AskedPart(TList& list)
{
    if (list.asked == TPart::None)
        return;
    for (std::size_t i = 0; i < list.used; ++i) {
        TLine& line = list.lines[i];
        for (TToken& t : line.tokens) {
            if (!t.parsed)
                continue;
            if (line.part != TPart::None && line.part != list.asked &&
                (!t.decided || t.reading == TReading::Product || t.reading == TReading::Amount))
                t.Decide(TReading::Balance, TAmountRule::AskedPart);
            else if (line.part == list.asked && t.labelRule == TAmountRule::IncomeSection)
                t.Label(TLabel::None, TAmountRule::Amount);
        }
    }
}

// A tax is on top when the text says so, or when the total further down is
// the prices and it; inside when the total is the prices alone.
TAmountRule TaxRule(const TToken& t, const TRunning& running, bool taxOnTop, const std::optional<TDecimal>& statedAhead)
{
    bool top = taxOnTop;
    if (statedAhead) {
        TDecimal with = running.sum;
        with.Add(t.value);
        if (with == *statedAhead)
            top = true;
        else if (running.sum == *statedAhead)
            top = false;
    }
    return top ? TAmountRule::TaxOnTop : TAmountRule::TaxInside;
}

// The reading of an open number from its label.
std::pair<TReading, TAmountRule> FromLabel(const TToken& t, TAmountCarry& carry, const TRunning& running,
                                           std::size_t money, bool taxOnTop, const std::optional<TDecimal>& ahead)
{
    switch (t.label) {
    case TLabel::Discount: return {TReading::Discount, t.labelRule};
    case TLabel::Inside:
    case TLabel::Summary: return {TReading::Summary, t.labelRule};
    case TLabel::Stated:
        if (money >= 1) {
            // A total after another one sums them: it closes the list, however little came between.
            carry.closed = carry.closed || running.count > 1 || (carry.lastStated && running.count > 0);
            carry.lastStated = t.value;
        }
        return {TReading::Summary, TAmountRule::LabelStated};
    case TLabel::Balance: return {TReading::Balance, t.labelRule};
    case TLabel::Tax: {
        const TAmountRule rule = TaxRule(t, running, taxOnTop, ahead);
        return {rule == TAmountRule::TaxOnTop ? TReading::Tax : TReading::Summary, rule};
    }
    case TLabel::None: break;
    }
    return {TReading::Amount, t.rule};
}

void SettleLine(TLine& line, TAmountCarry& carry, TRunning& running, bool taxOnTop,
                const std::optional<TDecimal>& statedAhead)
{
    const std::size_t money = OpenMoney(line);
    for (TToken& t : line.tokens) {
        if (t.decided) {
            // A product under words that set its line's money aside (■収入, 予算) is set aside too.
            if (t.reading == TReading::Product && t.label == TLabel::Balance)
                t.Decide(TReading::Balance, t.labelRule);
            if (carry.closed && IsCounted(t.reading))
                t.Decide(TReading::Balance, TAmountRule::AfterTotal);
            if (IsCounted(t.reading) && !t.amount.IsZero())
                running.Add(t.amount);
            continue;
        }
        auto [r, rule] = FromLabel(t, carry, running, money, taxOnTop, statedAhead);
        // A number that repeats a stated total, or stands alone on a line
        // without words and sums what is above it.
        if (r == TReading::Amount && !t.negative) {
            if (carry.lastStated && t.value == *carry.lastStated)
                r = TReading::Summary, rule = TAmountRule::RepeatsStated;
            // Labelled, it is a net figure only after something was taken off
            // (受渡金額 after fees): round gifts add up to one another by chance.
            else if ((!line.labelled || running.less) && money == 1 && running.count >= 2 && t.value == running.sum)
                r = TReading::Summary, rule = TAmountRule::SumsAbove;
            else if (t.about && running.count >= 2 && Close(t.value, running.sum))
                r = TReading::Summary, rule = TAmountRule::AboutAbove;
        }
        // The day's discounts told again at the end (本日の値引額 179 after -79 and -100).
        if (r == TReading::Discount && !t.negative &&
            ((running.offCount >= 2 && t.value == running.off.Negated()) ||
             (running.offBeforeCount >= 2 && t.value == running.offBefore.Negated())))
            r = TReading::Summary, rule = TAmountRule::DiscountsAbove;
        if (r == TReading::Amount && t.plus && t.column == TColumn::None)
            r = TReading::OtherColumn, rule = TAmountRule::PlusSign;
        if (r == TReading::Amount && (t.negative || t.deduction))
            r = TReading::Discount, rule = t.negative ? TAmountRule::Negative : TAmountRule::Deduction;
        // A discount after the total still changes what is paid (ポイント利用).
        if (carry.closed && IsCounted(r) && r != TReading::Discount)
            r = TReading::Balance, rule = TAmountRule::AfterTotal;
        t.Decide(r, rule);
        if (IsCounted(r)) {
            t.amount = r == TReading::Discount && !t.value.Negative() ? t.value.Negated() : t.value;
            running.Add(t.amount);
        } else if (r == TReading::Summary && t.label == TLabel::Stated) {
            TRunning next;  // a subtotal leaves the list open: its tax is weighed against all of it
            next.offBefore = running.off;
            next.offBeforeCount = running.offCount;
            running = next;
        }
    }
}

void ApplyHand(TToken& t)
{
    if (t.hand == TToken::THand::Leave)
        t.Decide(TReading::Excluded, TAmountRule::HandLeave);
    else if (t.hand == TToken::THand::Count && t.parsed && !IsCounted(t.reading))
        t.Decide(TReading::Amount, TAmountRule::HandCount);
}

void Give(const TList& list, const TLine& line, const TToken& t, const TDecimal& amount,
          const TAmountReader::TOnNumber& onNumber, TAmountNumber& n)
{
    n.amount = amount;
    n.value = t.value;
    n.line = line.number;
    n.begin = t.begin;
    n.end = t.end;
    n.text.assign(list.text, t.text, t.end - t.begin);
    n.column = t.at;
    n.reading = t.reading;
    n.rule = t.rule;
    n.factor = t.factor;
    n.field = line.header >= 0 ? t.field : -1;
    if (line.header >= 0)
        n.header = list.headers[static_cast<std::size_t>(line.header)];
    else
        n.header.clear();
    onNumber(n);
}

// Corrected by the user, or by the text's own note (干物は抜く): what the
// reading then sums is no longer what a total stated above it sums.
bool Corrected(const TToken& t) { return t.hand != TToken::THand::None || t.rule == TAmountRule::NamedOut; }

// What a number adds to the total as it is read now.
TDecimal Adds(const TToken& t)
{
    if (!IsCounted(t.reading))
        return TDecimal();
    return t.reading == TReading::Product || t.reading == TReading::Discount ? t.amount : t.value;
}

// A number whose reading could be the other way: counted, or left out for
// its words or the lines around it; never one the user corrected.
bool Doubtful(const TToken& t)
{
    if (Corrected(t) || !t.parsed || t.rule == TAmountRule::LabelStated)
        return false;
    return IsCounted(t.reading) || (IsJudged(t.reading) && !t.value.Negative() && !t.value.IsZero());
}

// The one choice among `scope` of one number, else of two, whose changes
// add up to `needed`; none where there is no such choice or more than one.
std::vector<std::size_t> OnlyChoice(const std::vector<TDecimal>& change, const TDecimal& needed)
{
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < change.size(); ++i)
        if (change[i] == needed)
            found.push_back(i);
    if (!found.empty())
        return found.size() == 1 ? found : std::vector<std::size_t>();
    // Pairs by what the first leaves for the second: one pass, not one per pair.
    // Keyed near enough to find, and then weighed exactly.
    const auto key = [](const TDecimal& d) { return std::llround(d.Approx() * 100); };
    // Sorted by key, then place: a list's pairs in one buffer kept from list to list.
    static thread_local std::vector<std::pair<long long, std::size_t>> byChange;
    byChange.clear();
    for (std::size_t i = 0; i < change.size(); ++i)
        byChange.emplace_back(key(change[i]), i);
    std::sort(byChange.begin(), byChange.end());
    for (std::size_t i = 0; i < change.size(); ++i) {
        TDecimal rest = needed;
        if (!rest.Add(change[i].Negated()))
            continue;
        const long long wanted = key(rest);
        for (auto at = std::lower_bound(byChange.begin(), byChange.end(), std::make_pair(wanted, std::size_t{0}));
             at != byChange.end() && at->first == wanted; ++at) {
            const std::size_t j = at->second;
            if (j <= i || !(change[j] == rest))
                continue;
            if (!found.empty())
                return {};
            found = {i, j};
        }
    }
    return found;
}

// Where the text states its total and the numbers above it add up to
// another, the fewest of their doubtful readings whose change makes the two
// agree: one, else two; changed only when no other choice of as few would.
bool Reconcile(std::vector<TToken*>& scope, const TDecimal& sum, const TDecimal& stated)
{
    constexpr std::size_t kMostWeighed = 256;
    if (scope.size() > kMostWeighed)
        return false;
    TDecimal needed = stated;
    needed.Add(sum.Negated());
    std::vector<TDecimal> change;  // what changing each does to the sum
    change.reserve(scope.size());
    for (const TToken* t : scope)
        change.push_back(IsCounted(t->reading) ? Adds(*t).Negated() : t->value);
    const std::vector<std::size_t> choice = OnlyChoice(change, needed);
    for (const std::size_t i : choice) {
        TToken& t = *scope[i];
        if (IsCounted(t.reading)) {
            t.Decide(TReading::Balance, TAmountRule::StatedOut);
        } else {
            t.Decide(TReading::Amount, TAmountRule::StatedIn);
            t.amount = t.value;
        }
    }
    return !choice.empty();
}

// A stated total on a line of its own: not one column of a table's total
// row (whose other figures make an equation with it), nor beside other
// money than an estimate or its working.
bool StandsAlone(const TLine& line, const TToken& stated)
{
    if (line.header >= 0)
        return false;
    for (const TToken& t : line.tokens)
        if (&t != &stated && !t.about && (t.reading != TReading::Working || t.rule == TAmountRule::Equation) &&
            (IsCounted(t.reading) || t.reading >= TReading::Summary))
            return false;
    return true;
}

// A stated total that sums only a part of the numbers above it (the
// deductions alone, or the money in before money out) or carries on a total stated before it (差引
// after 控除合計) is one of the text's own steps, not a total they miss.
bool SumsAPart(const std::vector<TToken*>& scope, const TDecimal& stated, const std::optional<TDecimal>& before)
{
    TDecimal tail, plus, minus;
    for (auto it = scope.rbegin(); it != scope.rend(); ++it) {
        if (!IsCounted((*it)->reading))
            continue;
        const TDecimal adds = Adds(**it);
        tail.Add(adds);
        (adds.Negative() ? minus : plus).Add(adds);
        if (tail.Negated() == stated)
            return true;
    }
    if (plus == stated || minus.Negated() == stated)
        return true;
    if (before) {
        TDecimal carried = *before;
        carried.Add(tail);
        return carried == stated;
    }
    return false;
}

// The side of an account the counted numbers stand in, where they name one.
bool OtherSide(const std::vector<const TLine*>& lines, const TLine& stated)
{
    if (stated.part == TPart::None)
        return false;
    for (const TLine* line : lines)
        if (line->part != TPart::None && line->part != stated.part)
            return true;
    return false;
}

// Where no such choice exists, the text knows what it sums better than the
// reading does: the stated total counts in place of the numbers above it.
// Not for an estimate, a total of one side where the text asks for the
// other, or a total the user has corrected either way.
bool MayTake(const TToken& stated, const TLine& line, const TList& list)
{
    return !stated.about && stated.hand == TToken::THand::None && !stated.value.Negative() &&
           StandsAlone(line, stated) && list.asked == TPart::None;
}

// Takes the stated total in place of the counted numbers of `scope` and `unsettled`.
void TakeStated(const std::vector<TToken*>& scope, std::vector<TToken*>& unsettled, TToken& stated)
{
    unsettled.insert(unsettled.end(), scope.begin(), scope.end());
    for (TToken* t : unsettled)
        if (IsCounted(t->reading))
            t->Decide(TReading::Summary, TAmountRule::UnderStated);
    unsettled.clear();
    stated.Decide(TReading::Amount, TAmountRule::StatedTaken);
    stated.amount = stated.value;
}

// Each stated total against the numbers above it, since the last one.
void CheckStated(TList& list)
{
    std::vector<TToken*> scope;
    std::vector<const TLine*> lines;  // of the counted numbers in `scope`
    // Counted numbers above earlier totals that they did not add up to: the
    // working of a notice (収入, 控除) that a total taken further down sums too.
    std::vector<TToken*> unsettled;
    TDecimal sum;
    std::optional<TDecimal> before;
    bool byHand = false;  // a correction in the scope: the user reads it, not the text's total
    for (std::size_t i = 0; i < list.used; ++i)
        for (TToken& t : list.lines[i].tokens) {
            if (t.rule == TAmountRule::LabelStated && t.parsed) {
                // A total with nothing counted since the last (a second column's, 差引) settles nothing.
                if (lines.empty()) {
                    before = t.value;
                    continue;
                }
                const bool agrees = sum == t.value || (lines.size() >= 2 && Reconcile(scope, sum, t.value));
                if (!agrees && lines.size() + unsettled.size() >= 2 && !byHand && MayTake(t, list.lines[i], list) &&
                    !SumsAPart(scope, t.value, before) && !OtherSide(lines, list.lines[i]))
                    TakeStated(scope, unsettled, t);
                if (agrees)
                    unsettled.clear();
                else if (t.rule != TAmountRule::StatedTaken)
                    for (TToken* u : scope)
                        if (IsCounted(u->reading))
                            unsettled.push_back(u);
                before = t.value;
                scope.clear();
                lines.clear();
                sum = TDecimal();
                byHand = false;
            } else if (Doubtful(t)) {
                scope.push_back(&t);
                if (IsCounted(t.reading)) {
                    sum.Add(Adds(t));
                    lines.push_back(&list.lines[i]);
                }
            } else {
                byHand = byHand || Corrected(t);
                // A number the user counts is in the sum, or another would be counted to make up for it.
                if (t.hand == TToken::THand::Count && t.parsed) {
                    sum.Add(IsCounted(t.reading) ? Adds(t) : t.value);
                    lines.push_back(&list.lines[i]);
                }
            }
        }
}

// The list's last stated total against all the numbers above it, as the
// check weighs them: a figure above an earlier total (保険金額 above 総額)
// may be the one that keeps them apart.
void CheckList(TList& list)
{
    static thread_local std::vector<TToken*> scope;
    scope.clear();
    std::size_t above = 0;
    TDecimal sum, sumAbove;
    const TLine* statedLine = nullptr;
    TToken* stated = nullptr;
    for (std::size_t i = 0; i < list.used; ++i)
        for (TToken& t : list.lines[i].tokens) {
            if (Corrected(t) || t.rule == TAmountRule::StatedTaken)
                return;
            if (t.rule == TAmountRule::LabelStated && t.parsed) {
                stated = &t;
                statedLine = &list.lines[i];
                above = scope.size();
                sumAbove = sum;
            } else if (Doubtful(t)) {
                scope.push_back(&t);
            }
            if (IsCounted(t.reading))
                sum.Add(Adds(t));
        }
    if (stated != nullptr && StandsAlone(*statedLine, *stated) && !(sumAbove == stated->value)) {
        scope.resize(above);
        Reconcile(scope, sumAbove, stated->value);
    }
}

}  // namespace

void SettleList(TList& list, TAmountCarry& carry, TAmountTotals& totals, const TAmountReader::TOnNumber& onNumber)
{
    static thread_local std::vector<std::optional<TDecimal>> statedFrom;
    ListRelations(list);
    StatedBelow(list, statedFrom);
    ResultsBelow(list);
    CrossedOut(list);
    NotChosenOptions(list);
    AskedPart(list);
    SignedList(list);
    const bool taxOnTop = list.onTop || !list.inside;
    TRunning running;
    TAmountNumber n;
    for (std::size_t i = 0; i < list.used; ++i) {
        TLine& line = list.lines[i];
        // A total stated further down makes the lines above it a document
        // of their own, not the settling of the total before them.
        carry.closed = carry.closed && !line.opensPart && !statedFrom[i + 1];
        SettleLine(line, carry, running, taxOnTop, statedFrom[i + 1]);
    }
    CheckStated(list);
    CheckList(list);
    TDecimal sum;  // the list's own as read, weighed against the total it states
    bool fits = true;
    bool taken = false;
    std::optional<TDecimal> stated;
    for (std::size_t i = 0; i < list.used; ++i) {
        TLine& line = list.lines[i];
        for (TToken& t : line.tokens) {
            ApplyHand(t);
            const TDecimal amount = Adds(t);
            // What is not counted adds a zero of no places: nothing to add, and no way to overflow.
            const bool counted = IsCounted(t.reading);
            totals.toCheck += ToCheck(t.reading, t.rule) ? 1 : 0;
            if (counted)
                totals.overflow = !totals.total.Add(amount) || totals.overflow;
            const bool isTaken = t.rule == TAmountRule::StatedTaken;
            if (t.rule == TAmountRule::UnderStated)
                fits = sum.Add(t.amount) && fits;
            else if (!isTaken && counted)
                fits = sum.Add(amount) && fits;
            if ((t.rule == TAmountRule::LabelStated || isTaken) && t.parsed)
                stated = t.value;
            taken = taken || isTaken;
            if (onNumber)
                Give(list, line, t, amount, onNumber, n);
        }
    }
    if (stated && fits)
        totals.check.AddList(sum, *stated, taken);
    if (carry.lastStated)
        totals.stated = carry.lastStated;
    list.Clear();
}

}  // namespace kelvoro
