/*
 * Turns the hints and errors on a line's items into Japanese sentences and into edits of that
 * line. Positions remain byte offsets in the code page 932 line, while the sentences come out in
 * UTF-8. ItemNotes puts the reason of a failure first and then adds a note for each hint;
 * HintFixes returns the byte ranges to replace, and ItemNotes also asks it which operator was
 * typed. For a multiplication sign both consult the amount reading of the line, so that neither
 * advises a change where the result is already shown.
 */
#include "calc/HintTips.h"

#include <algorithm>
#include <optional>

#include "calc/Amounts.h"
#include "calc/WidthStep.h"
#include "rtl/Codec.h"
#include "rtl/FloatText.h"

namespace kelvoro {

namespace {

bool AllDigits(std::string_view t)
{
    return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An item's text as the input holds it.
std::string TypedText(std::string_view line, const TLineItem& item)
{
    return Cp932ToUtf8(line.substr(item.begin, item.end - item.begin));
}

// The normalised texts of a line's items, in order.
std::vector<std::string> NormalisedTexts(std::string_view line, const std::vector<TLineItem>& items)
{
    std::vector<std::string> texts;
    for (const TLineItem& item : items) {
        std::string text;
        const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
        // The loop moves by the bytes consumed, not by those written, as the two can differ. An
        // item that gives no text still gets its empty string, which keeps texts[k] in step with
        // items[k].
        for (std::size_t i = item.begin; i < item.end;) {
            if (bytes[i] < 0x80) {
                text += line[i++];
                continue;
            }
            const TWidthStep step = NormalizeNonAscii(bytes + i, item.end - i);
            text.append(reinterpret_cast<const char*>(step.bytes), step.count);
            i += step.consumed;
        }
        texts.push_back(std::move(text));
    }
    return texts;
}

// A value as a sentence shows it: no padding, no trailing zeros, a true minus.
std::string ShownValue(std::string_view text)
{
    Number value = 0;
    if (TryEvaluateExpression(text, value) != TEvalError::None)
        return {};
    std::string digits = FormatItemValue(value, ".");
    digits.erase(0, digits.find_first_not_of(' '));
    // Zeros are dropped only behind a point: 12.500 becomes 12.5, and 3.000 becomes "3." and then
    // 3, while 100 keeps its zeros.
    if (digits.find('.') != std::string::npos) {
        while (digits.back() == '0')
            digits.pop_back();
        if (digits.back() == '.')
            digits.pop_back();
    }
    return digits.starts_with('-') ? "−" + digits.substr(1) : digits;
}

// How the report counted an item: 03-1234-5678 as 03−1234−5678 = −6909.
std::string Counted(const std::string& typed, std::string_view text, TEvalError error)
{
    if (error != TEvalError::None)
        return typed + " は計算できないので、合計に入っていません。";
    if (AllDigits(text))
        return typed + " を数として足しています。";
    std::string shown;
    // Only the copy for display gets ÷, × and the true minus. The value is worked out from the
    // unchanged text, since the evaluator knows just the ASCII operators.
    for (const char ch : text) {
        if (ch == '/')
            shown += "÷";
        else if (ch == '*')
            shown += "×";
        else if (ch == '-')
            shown += "−";
        else
            shown += ch;
    }
    return typed + " を " + shown + " = " + ShownValue(text) + " として数えています。";
}

constexpr std::string_view kNotAnAmount = "金額でなければ、この数を消すか、状態欄の「注意を除く合計」を見てください。";

// Where the line already shows what N×M comes to (@280×2 ¥560, 128×3 = 384円),
// the × is working, not a sum to spell out: the reading's word, and the result.
std::optional<std::string> ShownResult(std::string_view line, const std::vector<TLineItem>& items, std::size_t a,
                                       const TWrittenOf& written = {})
{
    // Reads the line by itself and looks for a number read as Working that overlaps item a or the
    // next one. From then on the first counted number starting past item a is the result: 384 in
    // 128×3 = 384円. Returns nothing when no such factor is found, and an empty string when there
    // is one but no counted number follows.
    const TAmountReading reading = ReadAmounts(line);
    bool working = false;
    std::optional<std::string> result;
    for (const TAmountNumber& n : reading.numbers) {
        const bool beside = (n.begin < items[a].end && n.end > items[a].begin) ||
                            (a + 1 < items.size() && n.begin < items[a + 1].end && n.end > items[a + 1].begin);
        working = working || (beside && n.reading == TReading::Working);
        if (working && !result && n.begin >= items[a].end && IsCounted(n.reading))
            result = written ? written(n.begin, n.end) : Cp932ToUtf8(n.text);
    }
    return working ? std::optional(result.value_or("")) : std::nullopt;
}

// The digits a comma split, joined: 78 and 000 as 78000.
std::string Joined(std::string_view line, const std::vector<TLineItem>& items, const std::vector<std::string>& texts,
                   std::size_t k)
{
    std::size_t first = k, last = k;
    // Two items belong together when both carry the comma hint and a single comma, one-byte or
    // two-byte, is all that parts them. In 1,234,567, asked at 234, the walk goes left to 1 and
    // right to 567.
    const auto joined = [&](std::size_t a) {
        const std::string_view between = line.substr(items[a].end, items[a + 1].begin - items[a].end);
        return (items[a].hints & items[a + 1].hints & HintBit(THintKind::Comma)) != 0 &&
               (between == "," || between == "\x81\x43");
    };
    while (first > 0 && joined(first - 1))
        --first;
    while (last + 1 < items.size() && joined(last))
        ++last;
    std::string digits;
    for (std::size_t i = first; i <= last; ++i)
        digits += texts[i];
    return digits;
}

}  // namespace

std::string FailureReason(std::string_view item, TEvalError error)
{
    const auto with = [&](std::string_view reason) { return std::string(reason) + "。"; };
    switch (error) {
    case TEvalError::None: return {};
    case TEvalError::ZeroDivide: return with("0 で割っています");
    case TEvalError::InvalidOp: return with("0 を 0 で割っています");
    case TEvalError::Overflow: return with("数が大きすぎます");
    case TEvalError::Symbol: {
        // A point that does not follow the digits of a number, or a second one.
        bool inNumber = false, point = false;
        // A point is in place only after digits, once per number: 1.2.3 stops at its second point,
        // while in 1.2+3.4 the + ends the number and clears the flag.
        for (std::size_t i = 0; i < item.size(); ++i) {
            const char ch = item[i];
            if (ch == '.') {
                if (!inNumber)
                    return with(i > 0 && item[i - 1] == '.' ? "小数点が続いています" : "小数点の前に数字がありません");
                if (point)
                    return with("小数点が二つあります");
                point = true;
            } else {
                inNumber = ch >= '0' && ch <= '9';
                if (!inNumber)
                    point = false;
            }
        }
        return with("小数点の置き方が違います");
    }
    case TEvalError::Syntax: break;
    }
    // The parser has one code for every syntax error, so the cause is searched for again in the
    // text. The first check that matches is the one told, which makes their order matter.
    const auto isOp = [](char ch) { return ch == '+' || ch == '-' || ch == '*' || ch == '/'; };
    const auto isDigit = [](char ch) { return (ch >= '0' && ch <= '9') || ch == '.'; };
    // An empty item passes this test too and returns here, so front() and back() further down have
    // a character to look at.
    if (std::all_of(item.begin(), item.end(), [](char ch) { return ch == '+' || ch == '-'; }))
        return with("符号だけで数がありません");
    int depth = 0, deepest = 0;
    // The depth is tested at each character, not just at the end: )1( ends at 0 but has been below
    // it.
    for (const char ch : item) {
        depth += ch == '(' ? 1 : ch == ')' ? -1 : 0;
        if (depth < 0)
            return with("開き括弧がありません");
        deepest = std::max(deepest, depth);
    }
    if (deepest > kMaxNesting)
        return with("括弧が深すぎます");
    // Pairs are tried from the left: 2(3) and (1)2 lack an operator, and 2*-3 has two in a row,
    // because a sign may stand only where a sum begins.
    for (std::size_t i = 0; i + 1 < item.size(); ++i) {
        const char a = item[i], b = item[i + 1];
        if (a == '(' && b == ')')
            return with("括弧の中が空です");
        if ((isDigit(a) || a == ')') && (b == '(' || (a == ')' && isDigit(b))))
            return with("数と括弧の間に演算子がありません");
        // A sign may open a sum: after ( or at the start, + or - is one.
        if (isOp(a) && (isOp(b) || b == ')'))
            return with(b == ')' ? "括弧の前に数がありません" : "演算子が続いています");
        if (a == '(' && (b == '*' || b == '/'))
            return with("括弧の初めに数がありません");
    }
    if (item.front() == '*' || item.front() == '/')
        return with("初めに数がありません");
    // Tested before the open parentheses, so "(1+" is told as a missing number and not as a
    // missing closing parenthesis.
    if (isOp(item.back()))
        return with("最後の演算子の後に数がありません");
    if (depth > 0)
        return with("閉じ括弧がありません");
    return with("式の形になっていません");
}

std::string ItemNotes(std::string_view line, const std::vector<TLineItem>& items, std::size_t k,
                      const TWrittenOf& written)
{
    if (k >= items.size())
        return {};
    const TLineItem& item = items[k];
    const std::vector<std::string> texts = NormalisedTexts(line, items);
    const std::string typed = TypedText(line, item);
    std::string notes;
    const auto say = [&](const std::string& sentence) {
        if (!notes.empty())
            notes += '\n';
        notes += sentence;
    };
    if (item.error != TEvalError::None)
        say(FailureReason(texts[k], item.error));
    const std::string counted = Counted(typed, texts[k], item.error);
    // The notes follow the order of kHintRules, and an item with several hints gets one for each.
    for (const THintRule& rule : kHintRules) {
        if ((item.hints & HintBit(rule.kind)) == 0)
            continue;
        const std::string looks = std::string(rule.label) + "のようです。";
        switch (rule.kind) {
        case THintKind::Comma:
            say("カンマで数が分かれています。カンマを消すと " + Joined(line, items, texts, k) + " です。");
            break;
        case THintKind::Summary:
            say("ほかの行をまとめた行のようです。" + counted + "\nほかの行で数えた額をもう一度足しています。");
            break;
        case THintKind::Times: {
            // The left operand of the sign. A hinted item before this one means the sign stands
            // between them, so in 150×3 the tips of both 150 and 3 look at the same pair.
            const std::size_t a = k > 0 && (items[k - 1].hints & HintBit(THintKind::Times)) ? k - 1 : k;
            if (const auto result = ShownResult(line, items, a, written)) {
                say("× の結果" + (result->empty() ? std::string() : " " + *result) +
                    " がこの行にあります。× の式は途中の計算なので、直さなくて構いません。");
                break;
            }
            // The fixes are asked for only to learn which sign was typed: a replacement of / means
            // ÷. With no fix to offer, the sentence for × is used.
            const std::vector<TTextFix> fixes = HintFixes(line, items, k, THintKind::Times);
            const bool divide = !fixes.empty() && fixes.front().replacement == "/";
            say(divide ? "÷ は割り算になりません。/ を使います。" : "× は掛け算になりません。* を使います。");
            break;
        }
        case THintKind::Sign: {
            // The hinted item is either the sign or the number after it, and both lead to the same
            // pair. For -¥110 the note quotes 110 as the number added and offers -110.
            const std::size_t sign = texts[k] == "-" || texts[k] == "+" ? k : k - 1;
            const std::size_t amount = std::min(sign + 1, items.size() - 1);
            say("符号が数から離れています。" + TypedText(line, items[amount]) +
                " を正の数として足しています。\n符号を数字の前に付けると " + texts[sign] + texts[amount] + " です。");
            break;
        }
        default:
            // A failed item is not counted: nothing to take away.
            say(looks + counted + (item.error != TEvalError::None ? "" : "\n" + std::string(kNotAnAmount)));
            break;
        }
    }
    return notes;
}

std::vector<TTextFix> HintFixes(std::string_view line, const std::vector<TLineItem>& items, std::size_t k,
                                THintKind kind)
{
    std::vector<TTextFix> fixes;
    if (k >= items.size() || (items[k].hints & HintBit(kind)) == 0)
        return fixes;
    TChars chars;
    DecodeLine(line, chars);
    // Items are placed by byte and the gaps are examined by character. The binary search needs
    // chars.byte in ascending order.
    const auto charAt = [&](std::size_t byte) {
        return static_cast<std::size_t>(std::lower_bound(chars.byte.begin(), chars.byte.end(), byte) -
                                        chars.byte.begin());
    };
    // The characters between item a and the next.
    const auto gap = [&](std::size_t a) { return std::pair(charAt(items[a].end), charAt(items[a + 1].begin)); };
    const auto bytes = [&](std::size_t from, std::size_t to) { return TTextFix{chars.byte[from], chars.byte[to], {}}; };
    static const TCode times = Word("×")[0], divide = Word("÷")[0];
    switch (kind) {
    case THintKind::Comma:
        // The commas on either side that join this item to its neighbours.
        for (const std::size_t a : {k - 1, k}) {
            // For the first item k - 1 wraps to the largest size_t, which the first test rejects.
            // The second alone would let it through, as a + 1 wraps back to 0.
            if (a >= items.size() || a + 1 >= items.size())
                continue;
            const auto [from, to] = gap(a);
            // The gap must be one comma and nothing else. In 1,980,000 the middle item yields two
            // deletions, an outer one a single deletion.
            if (to == from + 1 && chars.code[from] == ',' && (items[a].hints & items[a + 1].hints & HintBit(kind)))
                fixes.push_back(bytes(from, to));
        }
        break;
    case THintKind::Times:
        for (const std::size_t a : {k - 1, k}) {
            // A sign whose result the line already shows gets no fix: with 128×3 = 384 turned into
            // 128*3, the report would add 384 twice.
            if (a >= items.size() || a + 1 >= items.size() ||
                (items[a].hints & items[a + 1].hints & HintBit(kind)) == 0 || ShownResult(line, items, a))
                continue;
            // The sign and the blanks around it, which would part the operands.
            // Only a gap that holds the sign: two items both beside one may have a blank between them.
            const auto [from, to] = gap(a);
            // The fix replaces the whole gap, so 150 × 3 becomes 150*3. With two signs in the gap
            // there is no single operator to put in its place, so none is offered.
            std::size_t signs = 0;
            TTextFix fix = bytes(from, to);
            for (std::size_t i = from; i < to; ++i) {
                const TCode op = chars.code[i];
                if (op == times || op == divide || op == 'x' || op == 'X') {
                    ++signs;
                    fix.replacement = op == divide ? "/" : "*";
                }
            }
            if (signs == 1)
                fixes.push_back(fix);
        }
        break;
    case THintKind::Sign: {
        // The sign moves next to its digits: -¥110 becomes ¥-110.
        const std::vector<std::string> texts = NormalisedTexts(line, items);
        const std::size_t sign = texts[k] == "-" || texts[k] == "+" ? k : k - 1;
        if (sign + 1 >= items.size())
            break;
        // One edit deletes the sign, the other inserts its normalised form at an empty range
        // before the digits. Both are offsets in the line as it stands: in -¥110 with one-byte
        // characters, byte 0 goes and the sign enters at byte 2. Applying the first edit first
        // would shift the second.
        fixes.push_back(TTextFix{items[sign].begin, items[sign].end, {}});
        fixes.push_back(TTextFix{items[sign + 1].begin, items[sign + 1].begin, texts[sign]});
        break;
    }
    default: break;
    }
    return fixes;
}

}  // namespace kelvoro
