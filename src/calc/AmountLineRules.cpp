// The rules one line decides: a number's shape, the characters and words
// next to it, brackets. Each rule names itself (kAmountRules); a number no
// rule decides is money, labelled by the words before it for its list to settle.
#include <algorithm>
#include <optional>
#include <string>

#include "calc/AmountStages.h"

namespace kelvoro {

namespace {

struct TDecision {
    TReading reading;
    TAmountRule rule;
};
using TVerdict = std::optional<TDecision>;

// The line around the token being decided.
struct TLineView {
    const TChars& c;
    const TLineContext& context;
    const std::vector<std::uint8_t>& depth;  // how deep in brackets each character stands
    const std::vector<TToken>& tokens;
    std::size_t firstChar = 0, lastChar = 0;  // the first and past the last that is no blank
    bool aside = false;                       // the whole line is in brackets: a remark
    bool addressLine = false;
    std::size_t from = 0;  // where the label before the token starts
    bool moneyBefore = false;
    TCode before(const TToken& t) const { return t.cb > 0 ? c.code[t.cb - 1] : 0; }
    TCode after(const TToken& t) const { return c.at(t.ce); }
};

TVerdict ByShape(const TToken& t)
{
    const auto hint = [&](THintKind kind) { return (t.hints & HintBit(kind)) != 0; };
    if (hint(THintKind::Phone))
        return TDecision{TReading::Phone, TAmountRule::ShapePhone};
    if (hint(THintKind::Postal))
        return TDecision{TReading::Postal, TAmountRule::ShapePostal};
    if (hint(THintKind::Date))
        return TDecision{TReading::Date, TAmountRule::ShapeDate};
    if (t.dottedDate)
        return TDecision{TReading::Date, TAmountRule::DottedDate};
    if (hint(THintKind::Time))
        return TDecision{TReading::Time, TAmountRule::ShapeTime};
    if (hint(THintKind::Address))
        return TDecision{TReading::Address, TAmountRule::ShapeAddress};
    if (hint(THintKind::Percent))
        return TDecision{TReading::Percent, TAmountRule::ShapePercent};
    if (hint(THintKind::Code))
        return TDecision{TReading::Code, TAmountRule::ShapeCode};
    if (!t.parsed)
        return TDecision{TReading::Code, TAmountRule::TooLong};
    return std::nullopt;
}

// A date written as eight digits, opening a line or a field: 20261216.
TVerdict ByEightDigits(const TLineView& v, const TToken& t)
{
    if (t.de - t.db != 8 || t.yen)
        return std::nullopt;
    const auto digitsFrom = [&](std::size_t at, std::size_t count) {
        int n = 0;
        for (std::size_t q = t.db + at; q < t.db + at + count; ++q) {
            if (!IsDigit(v.c.code[q]))
                return -1;  // a point or a separator among them makes no date
            n = n * 10 + static_cast<int>(v.c.code[q] - '0');
        }
        return n;
    };
    const int y = digitsFrom(0, 4), mo = digitsFrom(4, 2), dd = digitsFrom(6, 2);
    const TCode b = v.before(t);
    const bool opens = t.cb == v.firstChar || (t.field >= 0 && (t.cb == 0 || b == ',' || b == '"' || b == '\t'));
    if (y >= 1900 && y <= 2199 && mo >= 1 && mo <= 12 && dd >= 1 && dd <= 31 && opens)
        return TDecision{TReading::Date, TAmountRule::DateDigits};
    return std::nullopt;
}

// Whether an English month's name ends just before `at`, blanks and a point apart: Nov 2024.
bool AfterEnglishMonth(const TChars& c, std::size_t at)
{
    while (at > 0 && (IsBlankCode(c.code[at - 1]) || c.code[at - 1] == '.' || c.code[at - 1] == ','))
        --at;
    std::size_t from = at;
    while (from > 0 && IsAsciiLetter(c.code[from - 1]))
        --from;
    if (at - from < 3 || at - from > 9)
        return false;
    std::string head;
    for (std::size_t q = from; q < from + 3; ++q)
        head += static_cast<char>(c.code[q] | 0x20);
    static constexpr std::string_view kMonths = "jan feb mar apr may jun jul aug sep oct nov dec";
    return kMonths.find(head) != std::string_view::npos;
}

// Codes, postal codes and years by their digits alone: 0042, 167-0051, 2025.2.
TVerdict ByDigits(const TLineView& v, const TToken& t)
{
    const TChars& c = v.c;
    if (t.yen || t.negative || !t.parsed)
        return std::nullopt;
    std::size_t digits = 0, point = 0;
    bool grouped = false;
    for (std::size_t q = t.db; q < t.de; ++q) {
        const TCode x = c.code[q];
        if (IsDigit(x))
            ++digits;
        else if (x == '.')
            point = q;
        else
            grouped = true;
    }
    if (grouped)
        return std::nullopt;
    // Hours and minutes the shapes did not take whole: 9:00-14:00.
    const auto twoDigits = [&](std::size_t q) {
        return IsDigit(c.at(q)) && IsDigit(c.at(q + 1)) && !IsDigit(c.at(q + 2));
    };
    if (point == 0 && ((digits <= 2 && c.at(t.de) == ':' && twoDigits(t.de + 1)) ||
                       (digits == 2 && t.db >= 2 && c.code[t.db - 1] == ':' && IsDigit(c.code[t.db - 2]))))
        return TDecision{TReading::Time, TAmountRule::ShapeTime};
    const auto dash = [&](TCode x) {
        return x == '-' || std::find(Money().dashes.begin(), Money().dashes.end(), x) != Money().dashes.end();
    };
    const auto plainEnd = [&](std::size_t q) {
        const TCode x = c.at(q);
        return !IsDigit(x) && x != Money().yen && !((x == ',' || x == '.') && IsDigit(c.at(q + 1)));
    };
    if (point == 0 && digits == 3 && dash(c.at(t.de)) && t.de + 5 <= c.size() && plainEnd(t.de + 5) &&
        std::all_of(c.code.begin() + static_cast<std::ptrdiff_t>(t.de) + 1,
                    c.code.begin() + static_cast<std::ptrdiff_t>(t.de) + 5, IsDigit))
        return TDecision{TReading::Postal, TAmountRule::PostalDigits};
    if (point == 0 && digits == 4 && t.db >= 4 && dash(c.code[t.db - 1]) && plainEnd(t.de) &&
        (t.db == 4 || !IsDigit(c.code[t.db - 5])) &&
        std::all_of(c.code.begin() + static_cast<std::ptrdiff_t>(t.db) - 4,
                    c.code.begin() + static_cast<std::ptrdiff_t>(t.db) - 1, IsDigit))
        return TDecision{TReading::Postal, TAmountRule::PostalDigits};
    if (point == 0 && digits >= 2 && c.code[t.db] == '0')
        return TDecision{TReading::Code, TAmountRule::LeadingZero};
    // A year: the title's (2024 お歳暮リスト), a month after it (2025.2), an English month before it.
    const std::size_t whole = point == 0 ? digits : point - t.db;
    int year = 0;
    for (std::size_t q = t.db; q < t.db + whole && whole == 4; ++q)
        year = year * 10 + static_cast<int>(c.code[q] - '0');
    if (year < 1950 || year > 2099)
        return std::nullopt;
    int month = 0;
    for (std::size_t q = point + 1; point != 0 && q < t.de; ++q)
        month = month * 10 + static_cast<int>(c.code[q] - '0');
    const bool withMonth = point != 0 && t.de - point <= 3 && month >= 1 && month <= 12;
    bool wordsAfter = false;
    for (std::size_t q = t.ce; q < v.lastChar && !wordsAfter; ++q)
        wordsAfter = c.code[q] > 0xFF && !IsBlankCode(c.code[q]);
    const bool title = v.context.title && point == 0 && wordsAfter && c.at(t.ce) != Money().yen;
    // A folder's name: 総務/2025/懇親会.
    const bool path = point == 0 && ((c.at(t.ce) == '/' && !IsDigit(c.at(t.ce + 1)) && c.at(t.ce + 1) != 0) ||
                                     (t.cb >= 2 && c.code[t.cb - 1] == '/' && !IsDigit(c.code[t.cb - 2])));
    if (withMonth || title || path || (point == 0 && AfterEnglishMonth(c, t.cb)))
        return TDecision{TReading::Date, TAmountRule::YearShape};
    return std::nullopt;
}

// The length of the longest unit at `at`: kWh over k.
std::size_t UnitLength(const TChars& c, std::size_t at)
{
    std::size_t longest = 0;
    for (const TWord& w : Money().unitsAfter)
        if (w.size() > longest && WordAt(c, at, w))
            longest = w.size();
    return longest;
}

// Digits glued to letters are a code (AB-120K, A4, #12), but a unit makes a count (3個).
// A number plate's class number: 品川500 あ 12-34, a kana and the serial after it.
bool PlateClass(const TLineView& v, const TToken& t)
{
    const TChars& c = v.c;
    const auto hiragana = [](TCode x) { return x >= 0x829F && x <= 0x82F1; };
    const std::size_t q = t.ce;
    return t.de - t.db >= 2 && t.de - t.db <= 3 && IsBlankCode(c.at(q)) && hiragana(c.at(q + 1)) &&
           IsBlankCode(c.at(q + 2)) && IsDigit(c.at(q + 3));
}

TVerdict ByLetters(const TLineView& v, const TToken& t)
{
    if (t.yen)
        return std::nullopt;
    if (PlateClass(v, t))
        return TDecision{TReading::Code, TAmountRule::Plate};
    const TCode b = v.before(t);
    if (IsAsciiLetter(b) || (b == '-' && t.cb >= 2 && IsAsciiLetter(v.c.code[t.cb - 2])) || b == '#')
        return TDecision{TReading::Code, TAmountRule::GluedToLetters};
    if ((t.hints & HintBit(THintKind::Quantity)) != 0)
        return TDecision{TReading::Count, TAmountRule::Quantity};
    if (StartsWithAny(v.c, t.ce, Money().unitsAfter) && !IsAsciiLetter(v.c.at(t.ce + UnitLength(v.c, t.ce))))
        return TDecision{TReading::Count, TAmountRule::Quantity};
    // Points (-4,500P, 120pt) are money of a kind: their label says what they do.
    const bool points = (v.after(t) == 'P' && !IsAsciiLetter(v.c.at(t.ce + 1))) ||
                        (v.after(t) == 'p' && v.c.at(t.ce + 1) == 't' && !IsAsciiLetter(v.c.at(t.ce + 2)));
    if (IsAsciiLetter(v.after(t)) && !points)
        return TDecision{TReading::Code, TAmountRule::GluedToLetters};
    return std::nullopt;
}

// The label right before it names a code or a count: 会員番号 123, 使用量 400.
TVerdict ByLabelBefore(const TLineView& v, const TToken& t, std::size_t k)
{
    if (t.yen)
        return std::nullopt;
    const TMoneyWords& m = Money();
    const TChars& c = v.c;
    std::size_t end = t.cb;
    // Back over blanks and marks to the label, but not into a table's field before.
    while (end > v.from && (IsBlankCode(c.code[end - 1]) || c.code[end - 1] == ':' || c.code[end - 1] == m.colon ||
                            c.code[end - 1] == '.' || c.code[end - 1] == '"' || c.code[end - 1] == ',')) {
        if (c.code[end - 1] == ',' && t.field >= 0)
            break;
        --end;
    }
    if (EndsWithAny(c, end, m.codeLabels))
        return TDecision{TReading::Code, TAmountRule::CodeLabel};
    std::size_t stars = t.cb;
    while (stars > 0 && IsBlankCode(c.code[stars - 1]))
        --stars;
    if (stars >= 2 && c.code[stars - 1] == '*' && c.code[stars - 2] == '*')  // ****1234, **** 1234, not ＊151
        return TDecision{TReading::Code, TAmountRule::MaskedDigits};
    // The rest of a code: 03-0011-2233, 03 0011 2233.
    const TToken* last = k > 0 ? &v.tokens[k - 1] : nullptr;
    if (last != nullptr && last->reading == TReading::Code && last->de + 1 == t.cb &&
        (c.code[t.cb - 1] == '-' || IsBlankCode(c.code[t.cb - 1])))
        return TDecision{TReading::Code, TAmountRule::CodeRest};
    if (EndsWithAny(c, end, m.countLabelEnds) || EndsWithAny(c, end, m.countLabels))
        return TDecision{TReading::Count, TAmountRule::CountLabel};
    return std::nullopt;
}

// Counts and names by what is written next to the digits.
TVerdict ByWordNext(const TLineView& v, const TToken& t)
{
    const TMoneyWords& m = Money();
    if (t.fraction)
        return TDecision{TReading::Count, TAmountRule::Fraction};
    if (v.context.counting)
        return TDecision{TReading::Count, TAmountRule::CountSection};
    // 2年 (years, a school year) when no date; 100均: a name.
    if (!t.yen && v.after(t) == m.year)
        return TDecision{TReading::Count, TAmountRule::Years};
    if (!t.yen && (v.after(t) == m.kin || StartsWithAny(v.c, t.ce, m.nameAfter)))
        return TDecision{TReading::Code, TAmountRule::NameDigits};
    if (!t.yen && StartsWithAny(v.c, t.ce, m.countAfter))
        return TDecision{TReading::Count, TAmountRule::CountAfter};
    // On an address line, a number without a money mark is part of it (a room number).
    if (!t.yen && !t.negative && v.addressLine)
        return TDecision{TReading::Address, TAmountRule::AddressLine};
    // A measure before it: 大さじ2; an ordinal: 第3回.
    if (v.before(t) == m.dai || EndsWithAny(v.c, t.cb, m.measuresBefore))
        return TDecision{TReading::Count, TAmountRule::Measure};
    return std::nullopt;
}

// List numbers: 1. 2) (3) [4] at the start of a line.
TVerdict ByListMark(const TLineView& v, const TToken& t)
{
    const TMoneyWords& m = Money();
    const TChars& c = v.c;
    if (t.cb == v.firstChar && !t.yen && !t.negative && t.de - t.db <= 2) {
        const TCode next = c.at(t.ce);
        if ((next == '.' || next == ')' || next == m.comma || next == m.point) && !IsDigit(c.at(t.ce + 1)) &&
            t.ce + 1 < c.size())
            return TDecision{TReading::ListNumber, TAmountRule::ListNumber};
    }
    const TCode open = t.cb > 0 ? c.code[t.cb - 1] : 0;
    if (t.cb > v.firstChar && t.cb - 1 == v.firstChar &&
        ((open == '(' && v.after(t) == ')') || (open == '[' && v.after(t) == ']')) && t.ce + 1 < c.size())
        return TDecision{TReading::ListNumber, TAmountRule::ListNumber};
    return std::nullopt;
}

// A price for one of a thing, or a rate for one of a currency, the 1 right
// before it: 1人あたり 150円, 1泊につき 8,000円, 1人1,500円ずつ, 1 USD = 152.00 JPY.
// 1泊 9,800 alone is what one night cost.
bool PerOne(const TLineView& v, const TToken& one, const TToken& t)
{
    const TMoneyWords& m = Money();
    const TChars& c = v.c;
    if (!one.parsed || one.de - one.db != 1 || c.code[one.db] != '1' || one.yen || t.cb > one.ce + 12)
        return false;
    std::size_t q = one.ce;
    while (q < t.cb && IsBlankCode(c.code[q]))
        ++q;
    const bool currency = StartsWithAny(c, q, m.currencies);
    if (!currency && !StartsWithAny(c, q, m.perOne))
        return false;
    while (q < t.cb && !IsBlankCode(c.code[q]) && c.code[q] != '=' && c.code[q] != m.colon && c.code[q] != ':')
        ++q;
    bool each = WordAt(c, t.ce, m.each), equals = false;
    for (std::size_t p = one.ce; p < q; ++p)
        each = each || WordAt(c, p, m.perUnit) || WordAt(c, p, m.perUnit2) || WordAt(c, p, m.perUnit3) ||
               WordAt(c, p, m.perOneWord);
    for (; q < t.cb; ++q) {
        const TCode x = c.code[q];
        equals = equals || x == '=';
        if (!IsBlankCode(x) && x != '=' && x != ':' && x != m.colon && x != m.yenSign)
            return false;
    }
    return currency ? equals : each;
}

// What points are worth: 10pt＝1円, 1ポイント = 1円.
bool PointRate(const TLineView& v, const TToken& points, const TToken& t)
{
    const TMoneyWords& m = Money();
    const TChars& c = v.c;
    std::size_t q = points.ce;
    const auto unit =
        std::find_if(m.pointUnits.begin(), m.pointUnits.end(), [&](const TWord& w) { return WordAt(c, q, w); });
    if (!points.parsed || points.yen || unit == m.pointUnits.end())
        return false;
    q += unit->size();
    bool equals = false;
    for (; q < t.cb; ++q) {
        equals = equals || c.code[q] == '=';
        if (!IsBlankCode(c.code[q]) && c.code[q] != '=' && c.code[q] != m.yenSign)
            return false;
    }
    return equals;
}

// Unit prices: @248, 単158, 100gあたり (the 100 is a count), 248円/個, 1泊 10,000円.
TVerdict ByUnitMark(const TLineView& v, const TToken& t, std::size_t k)
{
    const TMoneyWords& m = Money();
    const TChars& c = v.c;
    if (k > 0 && PerOne(v, v.tokens[k - 1], t))
        return TDecision{TReading::UnitPrice, TAmountRule::UnitPrice};
    if (k > 0 && PointRate(v, v.tokens[k - 1], t))
        return TDecision{TReading::UnitPrice, TAmountRule::PointRate};
    // The one a price is for: 1 USD = 152.00 JPY, 1泊 10,000円.
    if (k + 1 < v.tokens.size() && PerOne(v, t, v.tokens[k + 1]))
        return TDecision{TReading::Count, TAmountRule::Quantity};
    const TCode b = v.before(t);
    const bool at = b == m.at || (t.cb >= 2 && b == m.yenSign && c.code[t.cb - 2] == m.at);
    const bool word =
        EndsWithAny(c, t.cb, m.unitPriceBefore) || EndsWithAny(c, t.cb > 0 ? t.cb - 1 : 0, m.unitPriceBefore);
    const bool per =
        WordAt(c, t.ce, m.perUnit) || WordAt(c, t.ce, m.perUnit2) || WordAt(c, t.ce, m.perUnit3) ||
        (v.after(t) == '/' && (StartsWithAny(c, t.ce + 1, m.perCounters) || StartsWithAny(c, t.ce + 1, m.unitsAfter)));
    if (at || word || per)
        return TDecision{TReading::UnitPrice, TAmountRule::UnitPrice};
    // Glued by × to a name rather than to a price, and written without a
    // price's commas, or with them where the price follows in yen: how many
    // (ジュエル×6480, ジェム×1,200 ¥2,440).
    const bool priceBefore = k > 0 && v.tokens[k - 1].ce + 2 >= t.cb;
    const bool commas = std::find(c.code.begin() + static_cast<std::ptrdiff_t>(t.db),
                                  c.code.begin() + static_cast<std::ptrdiff_t>(t.de),
                                  TCode{','}) != c.code.begin() + static_cast<std::ptrdiff_t>(t.de);
    const bool yenAfter = std::any_of(v.tokens.begin() + static_cast<std::ptrdiff_t>(k) + 1, v.tokens.end(),
                                      [](const TToken& u) { return u.yen; });
    if (!t.yen && !t.negative && (!commas || yenAfter) && t.cb >= 2 && c.code[t.cb - 1] == m.times && !priceBefore &&
        !IsDigit(c.code[t.cb - 2]) && !IsBlankCode(c.code[t.cb - 2]) && c.code[t.cb - 2] != m.yen)
        return TDecision{TReading::Count, TAmountRule::NameTimes};
    return std::nullopt;
}

// Whether a multiplication sign stands right before or after the number, blanks apart.
bool BesideTimes(const TLineView& v, const TToken& t)
{
    const TMoneyWords& m = Money();
    const auto times = [&](TCode x) { return x == m.times || x == '*'; };
    std::size_t a = t.ce, b = t.cb;
    while (a < v.c.size() && IsBlankCode(v.c.code[a]))
        ++a;
    while (b > 0 && IsBlankCode(v.c.code[b - 1]))
        --b;
    return times(v.c.at(a)) || (b > 0 && times(v.c.code[b - 1]));
}

// Four digits or more, with no money's marks or commas, that fill the
// brackets glued to a name are its code: トヨタ自動車（7203）.
bool FillsBracketsAfterName(const TLineView& v, const TToken& t)
{
    const TMoneyWords& m = Money();
    const TChars& c = v.c;
    if (t.yen || t.negative || !t.parsed || t.de - t.db < 4 || t.cb < 2 || t.cb != t.db || t.ce != t.de)
        return false;
    for (std::size_t q = t.db; q < t.de; ++q)
        if (!IsDigit(c.code[q]))
            return false;
    const TCode open = c.code[t.cb - 1], before = c.code[t.cb - 2];
    return (open == '(' || open == m.openLens) && (c.at(t.ce) == ')' || c.at(t.ce) == m.closeLens) &&
           !IsBlankCode(before) && !IsDigit(before);
}

// In brackets: a small number is how many (（小3）, (4人分)); after an amount
// of the line, that amount's working (36,900（コース4,500×7 + ドリンク 5,400）);
// a line all in brackets is a remark.
std::pair<TLabel, TAmountRule> LabelAtDepth(const TChars& c, const std::vector<std::uint8_t>& depth, std::size_t from,
                                            std::size_t to, std::uint8_t d);

TVerdict ByBrackets(const TLineView& v, const TToken& t)
{
    if (v.depth[t.cb] == 0)
        return std::nullopt;
    if (FillsBracketsAfterName(v, t))
        return TDecision{TReading::Code, TAmountRule::BracketCode};
    if (!t.yen && !t.negative && t.de - t.db <= 2 && t.parsed && v.after(t) != Money().yen && v.c.at(t.ce) != '.')
        return TDecision{TReading::Count, TAmountRule::BracketCount};
    if (v.aside)
        return TDecision{TReading::Balance, TAmountRule::Aside};
    // A discount signed in brackets takes off from the amount before it: 3,480円（クーポン-500円）.
    if (t.negative && LabelAtDepth(v.c, v.depth, v.from, t.cb, v.depth[t.cb]).first == TLabel::Discount)
        return std::nullopt;
    // A product in brackets is for the line's arithmetic to weigh: the
    // working of the amount before it, or an amount of its own ((990円×2)).
    if (v.moneyBefore && !BesideTimes(v, t))
        return TDecision{TReading::Working, TAmountRule::BracketWorking};
    return std::nullopt;
}

// A line that opens with a price list's name and a colon (価格：シャツ
// 4,180円／パンツ 2,530円) lists what things cost, not what was spent.
void PriceList(const TChars& c, TLine& line)
{
    const TMoneyWords& m = Money();
    std::size_t colon = 0;
    while (colon < c.size() && colon < 16 && c.code[colon] != m.colon && c.code[colon] != ':')
        ++colon;
    if (colon >= c.size() || colon >= 16 || !c.japanese || !ContainsAny(c, 0, colon, m.priceLists))
        return;
    std::size_t money = 0;
    for (const TToken& t : line.tokens)
        money += t.parsed && !t.decided && t.cb > colon ? 1 : 0;
    if (money < 2)
        return;
    for (TToken& t : line.tokens)
        if (t.parsed && !t.decided && t.cb > colon)
            t.Decide(TReading::UnitPrice, TAmountRule::PriceList);
}

// The rules in the order they are tried: the first that decides, decides.
TVerdict Decide(const TLineView& v, const TToken& t, std::size_t k)
{
    // Each rule is weighed only when those before it have not decided.
    if (auto r = ByShape(t))
        return r;
    if (auto r = ByEightDigits(v, t))
        return r;
    if (auto r = ByDigits(v, t))
        return r;
    if (auto r = ByLetters(v, t))
        return r;
    if (auto r = ByLabelBefore(v, t, k))
        return r;
    if (auto r = ByWordNext(v, t))
        return r;
    if (auto r = ByListMark(v, t))
        return r;
    return ByUnitMark(v, t, k);
}

int Rank(TLabel l)
{
    switch (l) {
    case TLabel::Discount: return 0;
    case TLabel::Inside: return 1;
    case TLabel::Balance: return 2;
    case TLabel::Stated: return 3;
    case TLabel::Summary: return 4;
    default: return 5;
    }
}

// What the words in [from, to) say of the money after them.
std::pair<TLabel, TAmountRule> LabelOf(const TChars& c, std::size_t from, std::size_t to)
{
    const TMoneyWords& m = Money();
    // Every label's lists in one pass; weighed in the order below.
    static const TWordGroup kLabels(
        {&m.discounts, &m.insideTax, &m.balances, &m.stated, &m.change, &m.summaries, &m.periodTotals, &m.taxes});
    const std::uint64_t found = kLabels.Find(c, from, to);
    const auto has = [&](const TWordList& ws) { return kLabels.Has(found, ws, c, from, to); };
    // What is left of a coupon or of points (クーポン残高) is no discount.
    if (has(m.discounts))
        return has(m.heldBalances) ? std::pair{TLabel::Balance, TAmountRule::LabelBalance}
                                   : std::pair{TLabel::Discount, TAmountRule::LabelDiscount};
    if (has(m.insideTax))
        return {TLabel::Inside, TAmountRule::InsideTax};
    if (has(m.balances) && !has(m.papers))
        return {TLabel::Balance, TAmountRule::LabelBalance};
    if (has(m.stated))
        return {TLabel::Stated, TAmountRule::LabelStated};
    if (has(m.change))
        return {TLabel::Summary, TAmountRule::LabelChange};
    if (has(m.summaries) || has(m.periodTotals))
        return {TLabel::Summary, TAmountRule::LabelSummary};
    if (has(m.taxes))
        return {TLabel::Tax, TAmountRule::TaxOnTop};
    // 計 ending a label (計, 支給額計, 月計) and 税 alone: not 時計, 計算 or 所得税.
    std::pair<TLabel, TAmountRule> label{TLabel::None, TAmountRule::Amount};
    for (std::size_t q = from; q < to; ++q) {
        const bool ends = c.at(q + 1) <= 0xFF || IsBlankCode(c.at(q + 1)) || c.at(q + 1) == m.colon;
        const bool alone = q == 0 || c.code[q - 1] <= 0xFF || IsBlankCode(c.code[q - 1]);
        if (TotalKeiAt(c, q))
            label = {TLabel::Summary, TAmountRule::LabelSummary};
        else if (c.code[q] == m.zei && ends && alone)
            label = {TLabel::Tax, TAmountRule::TaxOnTop};
    }
    return label;
}

// The label of [from, to) from its words at depth `d` or less: words in
// brackets the number is not in are a remark (諸経費（小計の5%）), not its label.
std::pair<TLabel, TAmountRule> LabelAtDepth(const TChars& c, const std::vector<std::uint8_t>& depth, std::size_t from,
                                            std::size_t to, std::uint8_t d)
{
    std::pair<TLabel, TAmountRule> best{TLabel::None, TAmountRule::Amount};
    for (std::size_t a = from; a < to;) {
        if (depth[a] > d) {
            ++a;
            continue;
        }
        std::size_t b = a;
        while (b < to && depth[b] <= d)
            ++b;
        const auto label = LabelOf(c, a, b);
        // The labels rank as LabelOf looks for them.
        if (label.first != TLabel::None && (best.first == TLabel::None || Rank(label.first) < Rank(best.first)))
            best = label;
        a = b;
    }
    return best;
}

// Receipts abroad, and some at home, label their lines in English: TOTAL, Subtotal, Tax, Change.
std::pair<TLabel, TAmountRule> LabelInEnglish(const TChars& c, std::size_t from, std::size_t to)
{
    std::pair<TLabel, TAmountRule> label{TLabel::None, TAmountRule::Amount};
    std::string word;
    for (std::size_t q = from; q <= to; ++q) {
        const TCode x = q < to ? c.code[q] : ' ';
        if (IsAsciiLetter(x)) {
            word += static_cast<char>(x | 0x20);
            continue;
        }
        if (word == "total")
            label = {TLabel::Stated, TAmountRule::LabelStated};
        else if (word == "subtotal")
            label = {TLabel::Summary, TAmountRule::LabelSummary};
        else if (word == "change" || word == "cash")
            label = {TLabel::Summary, TAmountRule::LabelChange};
        else if (word == "tax")
            label = {TLabel::Tax, TAmountRule::TaxOnTop};
        else if (word == "discount" || word == "coupon")
            label = {TLabel::Discount, TAmountRule::LabelDiscount};
        else if (word == "balance")
            label = {TLabel::Balance, TAmountRule::LabelBalance};
        word.clear();
    }
    return label;
}

// Brackets: how deep each character stands.
void Depths(const TChars& c, std::vector<std::uint8_t>& depth)
{
    const TMoneyWords& m = Money();
    depth.assign(c.size() + 1, 0);
    int d = 0;
    for (std::size_t q = 0; q < c.size(); ++q) {
        const TCode x = c.code[q];
        if (x == ')' || x == m.closeLens || x == m.closeQuote)
            d = std::max(0, d - 1);
        depth[q] = static_cast<std::uint8_t>(std::min(d, 255));
        if (x == '(' || x == m.openLens || x == m.openQuote)
            d += 1;
    }
}

// The money's label: the words before it, 300円引き after it, an estimate (4,500円くらい).
void LabelMoney(const TLineView& v, TToken& t, std::pair<TLabel, TAmountRule> label,
                std::pair<TLabel, TAmountRule>& pending, bool& firstMoney, std::pair<TLabel, TAmountRule>& shared)
{
    const TMoneyWords& m = Money();
    const TChars& c = v.c;
    std::size_t q = t.ce;
    while (q < c.size() && IsBlankCode(c.code[q]))
        ++q;
    t.about = StartsWithAny(c, q, m.aboutAfter) || ContainsAny(c, v.from, t.cb, m.aboutBefore);
    // + on a surcharge adds to the price: ご飯大盛 +50円.
    if (t.plus && ContainsAny(c, v.firstChar, t.cb, m.surcharges))
        t.plus = false;
    if (StartsWithAny(c, q, m.approximateAfter))
        t.Label(TLabel::Balance, TAmountRule::Approximate);
    else if (StartsWithAny(c, q, m.limitAfter))
        t.Label(TLabel::Balance, TAmountRule::Limit);
    else if (StartsWithAny(c, q, m.notSpentAfter))
        t.Label(TLabel::Balance, TAmountRule::NotSpent);
    if (WordAt(c, t.ce, m.hiki) && label.first == TLabel::None && pending.first == TLabel::None)
        t.Label(TLabel::Discount, TAmountRule::DiscountAfter);
    // The money the line is about: the first amount after a label takes its role.
    if (firstMoney || label.first != TLabel::None) {
        const auto& own = label.first != TLabel::None ? label : pending;
        if (t.label == TLabel::None)
            t.Label(own.first, own.second);
        pending = {TLabel::None, TAmountRule::Amount};
    }
    // Money the line's limit or balance names, one after another apart by slashes: ショッピング 500,000円／キャッシング
    // 100,000円.
    if (!firstMoney && t.label == TLabel::None && shared.first == TLabel::Balance &&
        std::find(v.c.code.begin() + static_cast<std::ptrdiff_t>(v.from),
                  v.c.code.begin() + static_cast<std::ptrdiff_t>(t.cb),
                  TCode{'/'}) != v.c.code.begin() + static_cast<std::ptrdiff_t>(t.cb))
        t.Label(shared.first, shared.second);
    if (firstMoney)
        shared = {t.label, t.labelRule};
    firstMoney = false;
    t.deduction = v.context.deductions;
    if (v.context.income && t.label == TLabel::None)
        t.Label(TLabel::Balance, TAmountRule::IncomeSection);
    if (v.context.aside && !t.negative && t.label != TLabel::Balance)
        t.Label(TLabel::Balance, TAmountRule::AsideHeading);
}

// A line that ends with what a discount takes off, signed (-¥100, ▲2,000):
// the money before it names or explains that discount (アプリクーポン ¥100引,
// クーポン（残高 3,000円 → 1,000円）) and is no figure of its own.
void DiscountDetails(const std::vector<std::uint8_t>& depth, TLine& out)
{
    TToken* last = nullptr;
    for (TToken& t : out.tokens)
        if (t.parsed && (!t.decided || IsCounted(t.reading)))
            last = &t;
    if (last == nullptr || !last->negative || depth[last->cb] != 0 || last->label == TLabel::Balance)
        return;
    for (TToken& t : out.tokens) {
        if (&t == last)
            break;
        const bool named = t.label == TLabel::Discount || depth[t.cb] > 0;
        if (t.parsed && !t.negative && named && t.label != TLabel::Balance && (!t.decided || IsCounted(t.reading)))
            t.Decide(TReading::Working, TAmountRule::DiscountDetail);
    }
}

}  // namespace

void ClassifyLine(const TChars& c, const TLineContext& context, std::vector<std::uint8_t>& depth, TLine& out)
{
    Depths(c, depth);
    TLineView v{c, context, depth, out.tokens};
    v.firstChar = 0;
    while (v.firstChar < c.size() && IsBlankCode(c.code[v.firstChar]))
        ++v.firstChar;
    v.lastChar = c.size();
    while (v.lastChar > v.firstChar && IsBlankCode(c.code[v.lastChar - 1]))
        --v.lastChar;
    for (const TToken& t : out.tokens)
        v.addressLine = v.addressLine || (t.hints & (HintBit(THintKind::Postal) | HintBit(THintKind::Address))) != 0;
    v.aside =
        v.firstChar < c.size() && c.code[v.firstChar] == '(' && v.lastChar > 0 && c.code[v.lastChar - 1] == ')' &&
        std::all_of(depth.begin() + static_cast<std::ptrdiff_t>(v.firstChar) + 1,
                    depth.begin() + static_cast<std::ptrdiff_t>(v.lastChar) - 1, [](std::uint8_t x) { return x > 0; });
    std::pair<TLabel, TAmountRule> pending{TLabel::None, TAmountRule::Amount};
    bool firstMoney = true;
    std::pair<TLabel, TAmountRule> shared{TLabel::None, TAmountRule::Amount};
    std::optional<bool> leftOut;  // looked for once a number is money
    std::size_t segment = 0;
    for (std::size_t k = 0; k < out.tokens.size(); ++k) {
        TToken& t = out.tokens[k];
        v.from = segment;
        segment = t.ce;
        // Every label is written in Japanese: a segment of ASCII has none.
        bool japanese = false;
        for (std::size_t q = v.from; q < t.cb && !japanese; ++q)
            japanese = c.code[q] > 0xFF;
        // A number's label is in words as deep as it or less; the line's
        // pending label, in words outside brackets alone.
        std::pair<TLabel, TAmountRule> label{TLabel::None, TAmountRule::Amount}, outer = label;
        if (!japanese)
            label = outer = LabelInEnglish(c, v.from, t.cb);
        if (japanese) {
            label = LabelAtDepth(c, depth, v.from, t.cb, depth[t.cb]);
            outer = depth[t.cb] == 0 ? label : LabelAtDepth(c, depth, v.from, t.cb, 0);
            out.labelled = out.labelled || std::any_of(c.code.begin() + static_cast<std::ptrdiff_t>(v.from),
                                                       c.code.begin() + static_cast<std::ptrdiff_t>(t.cb),
                                                       [](TCode x) { return x > 0xFF && !IsBlankCode(x); });
        }
        if (outer.first != TLabel::None)
            pending = outer;
        if (const TVerdict d = Decide(v, t, k)) {
            t.Decide(d->reading, d->rule);
            continue;
        }
        // An estimate is labelled before the brackets are weighed, as the words come.
        if (const TVerdict d = ByBrackets(v, t)) {
            t.Decide(d->reading, d->rule);
            continue;
        }
        LabelMoney(v, t, label, pending, firstMoney, shared);
        if (!leftOut)
            leftOut = c.japanese && ContainsAny(c, 0, c.size(), Money().leftOut);
        if (*leftOut && !t.negative)
            t.Label(TLabel::Balance, TAmountRule::LeftOutWord);
        v.moneyBefore = v.moneyBefore || depth[t.cb] == 0;
    }
    PriceList(c, out);
    DiscountDetails(depth, out);
    out.leads = !out.tokens.empty() && out.tokens[0].cb == v.firstChar;
}

}  // namespace kelvoro
