/*
 * Finds the numbers in a folded line and makes tokens of them, with a value where one can be read.
 * Runs of digits and separators within the given ranges are gathered as shapes first, and the
 * hints judge all of them together. A shape taken for a date, a phone number or the like stays
 * whole as one token; any other is cut into plain numbers, each widened by 億, 万, 千 and the marks
 * beside it. In a token, db and de bound the number itself, cb and ce the marks as well; the
 * reading steps move these bounds, so their order matters.
 */
#include "calc/AmountStages.h"

namespace kelvoro {

// Returns at least one field, as the end of the line closes the last one: an empty line gives one
// empty field, and a separator at the very end gives an empty field after it. Quotes stay inside a
// field's bounds.
std::vector<TField> SplitFields(const TChars& c, char sep)
{
    std::vector<TField> fields;
    std::size_t start = 0;
    bool quoted = false;
    for (std::size_t i = 0; i <= c.size(); ++i) {
        const TCode x = c.at(i);
        if (i < c.size() && x == '"') {
            quoted = !quoted;
            continue;
        }
        // Separators within quotes do not cut. A quote left open holds to the end of the line,
        // where the last cut is still made.
        if (i < c.size() && quoted)
            continue;
        bool cut = i == c.size();
        std::size_t next = i + 1;
        if (!cut && sep != ' ' && x == static_cast<TCode>(sep))
            cut = true;
        // A full-width blank (read as a space) parts fields alone; ASCII blanks in twos.
        const bool wide = i < c.size() && c.byte[i + 1] - c.byte[i] >= 2;
        if (!cut && sep == ' ' && (x == '\t' || (x == ' ' && (wide || c.at(i + 1) == ' ')))) {
            cut = true;
            // The whole run of blanks is one cut, so three spaces leave no empty field between two
            // columns. A single ASCII space never gets here and stays inside its field.
            while (next < c.size() && IsBlankCode(c.code[next]))
                ++next;
        }
        if (cut) {
            fields.push_back(TField{start, i});
            start = next;
            i = next - 1;
        }
    }
    return fields;
}

// The shapes, digits with , . / : - between them as an item's, and
// (03)1234-5678: the hints' rules name what each is, all of a line at once.
void TTokenizer::FindShapes(const TChars& c, const std::vector<TField>& ranges, bool fields)
{
    // These lists are refilled for each line, and entry k of found, shapes and hints belongs to
    // the same shape. With no shape the hints keep their old content, which Read does not touch,
    // as it goes by found.
    found.clear();
    shapeTexts.clear();
    for (std::size_t r = 0; r < ranges.size(); ++r) {
        const std::size_t from = ranges[r].from, to = ranges[r].to;
        const auto at = [&](std::size_t i) -> TCode { return i < to ? c.code[i] : 0; };
        for (std::size_t i = from; i < to;) {
            if (!IsDigit(c.code[i])) {
                ++i;
                continue;
            }
            std::size_t s = i, e = i;
            if (s > from && c.code[s - 1] == '(') {
                std::size_t q = s;
                while (q < to && IsDigit(c.code[q]))
                    ++q;
                // For (03)1234-5678 the shape is widened back over the bracket and starts out past
                // ")"; the loop below then adds 1234-5678. Two to five digits must stand in the
                // brackets.
                if (at(q) == ')' && IsDigit(at(q + 1)) && q - s >= 2 && q - s <= 5)
                    --s, e = q + 1;
            }
            while (e < to) {
                const TCode x = c.code[e];
                // A separator counts only with a digit after it, so the point ending "1,200."
                // stays outside the shape.
                const bool sep = (x == ',' || x == '.' || x == '/' || x == ':' || x == '-') && IsDigit(at(e + 1));
                if (!IsDigit(x) && !sep)
                    break;
                ++e;
            }
            // All of a shape's characters are ASCII: its text is written once, into the line's texts.
            const std::size_t text = shapeTexts.size();
            for (std::size_t q = s; q < e; ++q)
                shapeTexts += static_cast<char>(c.code[q]);
            // The text is kept as an offset and a length, since shapeTexts may still move while it
            // grows. A field of -1 says the ranges are no table columns.
            found.push_back(TShapeAt{s, e, from, to, fields ? static_cast<int>(r) : -1, text, e - s});
            i = e;
        }
    }
    // The views are taken only now that shapeTexts is complete; one taken earlier could dangle
    // after a later append.
    shapes.clear();
    for (const TShapeAt& s : found)
        shapes.push_back(TNumberShape{s.begin, s.end, std::string_view(shapeTexts).substr(s.text, s.length)});
    if (!shapes.empty())
        ShapeHints(c, shapes, hints);
}

namespace {

// A shape's characters [from, to) as a line's range bounds them.
struct TRange {
    const TChars& c;
    std::size_t from, to;
    TCode at(std::size_t i) const { return i < to ? c.code[i] : 0; }
};

// The digits at t.db: digits, groups of exactly three after a comma, a fraction.
std::size_t ReadDigits(const TRange& r, std::size_t end, TToken& t)
{
    const TChars& c = r.c;
    std::string digits;
    std::size_t p = t.db;
    while (p < end && IsDigit(c.code[p]))
        digits += static_cast<char>(c.code[p++]);
    // Groups join only a head of up to three digits: 1,200,300 is one number, while 1200,300 stops
    // after 1200 and 1,2345 after 1. The caller goes on from there and reads the rest as a number
    // of its own.
    if (digits.size() <= 3) {
        while (p + 3 < end + 1 && c.code[p] == ',' && IsDigit(r.at(p + 1)) && IsDigit(r.at(p + 2)) &&
               IsDigit(r.at(p + 3)) && !IsDigit(r.at(p + 4))) {
            for (std::size_t q = 1; q <= 3; ++q)
                digits += static_cast<char>(c.code[p + q]);
            p += 4;
        }
    }
    if (p < end && c.code[p] == '.' && IsDigit(r.at(p + 1))) {
        std::size_t q = p + 1;
        std::string fraction = ".";
        while (q < end && IsDigit(c.code[q]))
            fraction += static_cast<char>(c.code[q++]);
        // A second point after the fraction means it is no decimal, so the fraction is dropped and
        // 1.2.3 gives just 1 here.
        if (q == end || c.code[q] != '.') {
            digits += fraction;
            p = q;
        }
    }
    // When the digits do not parse, the token still stands with its bounds but without a value;
    // DecideRow turns such a token in the money column into a code.
    if (const auto v = TDecimal::Parse(digits)) {
        t.value = *v;
        t.parsed = true;
    }
    return p;
}

// 億, with the 万 after it: 1億円, 1億2000万円.
void ReadHundredMillions(const TRange& r, TToken& t)
{
    const TMoneyWords& m = Money();
    if (!t.parsed || r.at(t.ce) != m.oku)
        return;
    const auto v = t.value.Times(TDecimal::Integer(100000000));
    if (!v)
        return;
    t.value = *v;
    t.ce = t.de = t.ce + 1;
    std::size_t q = t.ce;
    std::string more;
    while (q < r.to && IsDigit(r.c.code[q]))
        more += static_cast<char>(r.c.code[q++]);
    // Digits with no 万 after them are not part of this number: ce stays behind 億, and Read takes
    // them up as the next token. With it, 1億2000万 is 100,000,000 + 2000 × 10,000 = 120,000,000.
    if (more.empty() || r.at(q) != m.man)
        return;
    const auto extra = TDecimal::Parse(more);
    const auto tenThousands = extra ? extra->Times(TDecimal::Integer(10000)) : std::nullopt;
    if (tenThousands && t.value.Add(*tenThousands))
        t.ce = t.de = q + 1;
}

// 万 and 千: 3万, 1万2千, 1.5万円.
void ReadTenThousands(const TRange& r, TToken& t)
{
    const TMoneyWords& m = Money();
    ReadHundredMillions(r, t);
    if (!t.parsed || (r.at(t.ce) != m.man && r.at(t.ce) != m.sen))
        return;
    const bool man = r.at(t.ce) == m.man;
    const auto v = t.value.Times(TDecimal::Integer(man ? 10000 : 1000));
    if (!v)
        return;
    t.value = *v;
    t.ce += 1;
    std::size_t q = t.ce;
    std::string more;
    // Digits are taken on only after 万: 1万2千 is 10,000 + 2 × 1,000 = 12,000, and so is 1万2000, but
    // 3千500 stays 3,000 and a separate 500.
    while (man && q < r.to && IsDigit(r.c.code[q]))
        more += static_cast<char>(r.c.code[q++]);
    if (more.empty()) {
        t.de = t.ce;
        return;
    }
    auto extra = TDecimal::Parse(more);
    if (extra && r.at(q) == m.sen) {
        extra = extra->Times(TDecimal::Integer(1000));
        ++q;
    }
    if (extra && t.value.Add(*extra))
        t.ce = t.de = q;
}

// Marks before: ¥120, -¥120, ¥-120, ▲120, △ 120.
void ReadMarksBefore(const TRange& r, TToken& t)
{
    const TMoneyWords& m = Money();
    const TChars& c = r.c;
    const std::size_t from = r.from;
    std::size_t b = t.cb;
    if (b > from && IsCurrencyBefore(c.code[b - 1])) {
        // IsCurrencyBefore also accepts $ and kUnmappable, so yen set here means a currency mark,
        // not yen for certain.
        t.yen = true;
        --b;
    }
    if (b > from && IsSignCode(c.code[b - 1])) {
        const TCode sign = c.code[b - 1];
        const TCode before = b - 1 > from ? c.code[b - 2] : 0;
        // A minus after a closing bracket is the sign of what follows: （上限 3,000円）-3,000円.
        const bool glued = IsDigit(before) || IsAsciiLetter(before);
        // A digit or letter right before the sign makes it a joining dash: in A-100 the number
        // stays 100 without a sign.
        if (!glued) {
            t.negative = sign != '+';
            t.plus = sign == '+';
            --b;
            // The currency mark may stand on either side of the sign, so it is looked for again
            // here for ¥-120; -¥120 was met by the first test.
            if (b > from && IsCurrencyBefore(c.code[b - 1])) {
                t.yen = true;
                --b;
            }
        }
    } else if (b > from && c.code[b - 1] == m.longVowel && (b - 1 == from || IsBlankCode(c.code[b - 2]))) {
        t.negative = true;  // ー500 after a blank: no word's long vowel
        --b;
    } else if (b > from) {
        // ▲ and △ stand apart from their number at times.
        std::size_t q = b;
        while (q > from && IsBlankCode(c.code[q - 1]))
            --q;
        // Only the triangles may stand apart. A minus and a blank, as in "- 120", gives no sign.
        if (q > from && q < b && (c.code[q - 1] == m.triangle || c.code[q - 1] == m.whiteTriangle)) {
            t.negative = true;
            b = q - 1;
        }
    }
    t.cb = b;
}

// Marks after: 円, 円也, and the dash receipts end an amount with.
void ReadMarksAfter(const TRange& r, TToken& t)
{
    const TMoneyWords& m = Money();
    std::size_t a = t.ce;
    if (r.at(a) == m.yen) {
        t.yen = true;
        ++a;
    }
    // A dash with a digit after it joins two numbers, as in 100円-200円, and is left out of this
    // token.
    if ((r.at(a) == '-' || r.at(a) == m.minus) && !IsDigit(r.at(a + 1)) && (t.yen || a == t.de))
        ++a;
    t.ce = a;
}

// A date with a two-digit year and points, opening a line or after a blank: 25.12.03.
bool DottedDate(const TChars& c, std::size_t begin, std::size_t end)
{
    if (begin > 0 && !IsBlankCode(c.code[begin - 1]) && c.code[begin - 1] != ',' && c.code[begin - 1] != '"')
        return false;
    int groups[3] = {0, 0, 0}, digits[3] = {0, 0, 0}, g = 0;
    for (std::size_t q = begin; q < end; ++q) {
        if (c.code[q] == '.') {
            if (++g > 2)
                return false;
        } else if (IsDigit(c.code[q])) {
            // At most two digits a group, which keeps the sums small and turns away 2025.12.03;
            // month and day may have one digit, and must lie in 1 to 12 and 1 to 31.
            if (++digits[g] > 2)
                return false;
            groups[g] = groups[g] * 10 + (c.code[q] - '0');
        } else {
            return false;
        }
    }
    return g == 2 && digits[0] == 2 && digits[1] <= 2 && digits[2] <= 2 && digits[1] > 0 && digits[2] > 0 &&
           groups[1] >= 1 && groups[1] <= 12 && groups[2] >= 1 && groups[2] <= 31;
}

}  // namespace

// Expects `out` without tokens from another line, because new shapes are compared with the last
// token's position.
void TTokenizer::Read(const TChars& c, const std::vector<TField>& ranges, bool fields, TLine& out)
{
    FindShapes(c, ranges, fields);
    constexpr THints kShapes = HintBit(THintKind::Date) | HintBit(THintKind::Time) | HintBit(THintKind::Phone) |
                               HintBit(THintKind::Postal) | HintBit(THintKind::Address) | HintBit(THintKind::Code);
    for (std::size_t k = 0; k < found.size(); ++k) {
        const TShapeAt& s = found[k];
        if (!out.tokens.empty() && s.begin < out.tokens.back().ce)
            continue;  // taken by the number before: 1万2千
        const bool dotted = DottedDate(c, s.begin, s.end);
        if ((hints[k] & kShapes) != 0 || c.code[s.begin] == '(' || dotted) {
            // Kept whole, the token gets bounds and hints but no value, so it stays unparsed.
            TToken& t = out.tokens.emplace_back();
            t.field = s.field;
            t.cb = t.db = s.begin;
            t.ce = t.de = s.end;
            t.hints = hints[k];
            t.dottedDate = dotted;
            continue;
        }
        // Any other shape is cut into its plain numbers.
        const TRange range{c, s.from, s.to};
        for (std::size_t i = s.begin; i < s.end;) {
            if (!IsDigit(c.code[i])) {
                ++i;
                continue;
            }
            TToken& t = out.tokens.emplace_back();
            t.field = s.field;
            t.db = i;
            t.hints = hints[k];
            const std::size_t p = ReadDigits(range, s.end, t);
            t.de = p;
            // A fraction of a thing: 1/2, 小さじ1/2.
            t.fraction = (p < s.end && c.code[p] == '/') || (i > s.begin && c.code[i - 1] == '/');
            // ReadDigits has passed at least one digit, so the loop moves on. A 億 or 万 ends a
            // shape, so digits joined after one lie in a later shape, which the test on ce above
            // skips.
            i = p;
            t.cb = t.db;
            t.ce = t.de;
            // The large units come first, since 円 in 3万円 is found only once ce is past 万.
            ReadTenThousands(range, t);
            ReadMarksBefore(range, t);
            ReadMarksAfter(range, t);
            // The sign is applied last, to the finished sum: -1万2千 is -12,000, whereas negating
            // before the 2千 was added would give -8,000.
            if (t.negative && t.parsed)
                t.value = t.value.Negated();
        }
    }
}

}  // namespace kelvoro
