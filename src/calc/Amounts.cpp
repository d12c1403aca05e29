#include "calc/Amounts.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <utility>

#include "calc/AmountStages.h"
#include "rtl/Codec.h"

namespace kelvoro {

// ---- Names -----------------------------------------------------------------

namespace {

struct TReadingName {
    std::string_view name, label;
};
constexpr std::array<TReadingName, 19> kReadingNames = {{
    {"amount", "金額"},
    {"product", "掛け算の金額"},
    {"discount", "値引"},
    {"tax", "外税"},
    {"date", "日付"},
    {"time", "時刻"},
    {"phone", "電話番号"},
    {"postal", "郵便番号"},
    {"address", "番地"},
    {"code", "番号"},
    {"count", "数量"},
    {"unit-price", "単価"},
    {"percent", "割合"},
    {"list-number", "項目の番号"},
    {"summary", "合計の行"},
    {"balance", "残高・参考の額"},
    {"working", "途中の数"},
    {"other-column", "ほかの列"},
    {"excluded", "手で外した数"},
}};

}  // namespace

std::string_view ReadingName(TReading r) { return kReadingNames[static_cast<std::size_t>(r)].name; }
std::string_view ReadingLabel(TReading r) { return kReadingNames[static_cast<std::size_t>(r)].label; }

namespace {

// Rules that weigh the lines around a number, whose reason says more than
// the reading's name: the tip gives their reason.
bool SpeaksForItself(TAmountRule r)
{
    switch (r) {
    case TAmountRule::Equation:
    case TAmountRule::RowResult:
    case TAmountRule::RunningBalance:
    case TAmountRule::RunningPaidIn:
    case TAmountRule::MonthlyShare:
    case TAmountRule::LeftOutWord:
    case TAmountRule::PlusSign:
    case TAmountRule::Limit:
    case TAmountRule::NotSpent:
    case TAmountRule::AboutAbove:
    case TAmountRule::StatedOut:
    case TAmountRule::StatedIn:
    case TAmountRule::StatedTaken:
    case TAmountRule::UnderStated:
    case TAmountRule::AfterTotal:
    case TAmountRule::IncomeSection:
    case TAmountRule::AsideHeading:
    case TAmountRule::CrossedOut:
    case TAmountRule::AskedPart:
    case TAmountRule::NotChosen:
    case TAmountRule::NotChosenOption:
    case TAmountRule::NamedOut:
    case TAmountRule::DiscountsAbove:
    case TAmountRule::DottedDate:
    case TAmountRule::CountAfter: return true;
    default: return false;
    }
}

}  // namespace

std::string ReadingNote(const TAmountNumber& n)
{
    const std::string why =
        SpeaksForItself(n.rule) ? std::string(kAmountRules[static_cast<std::size_t>(n.rule)].why) : "";
    switch (n.reading) {
    case TReading::Amount:
        if (n.rule == TAmountRule::HandCount)
            return "手で金額に入れました。金額 " + n.amount.Grouped() + " として数えています。";
        return (why.empty() ? "" : why + "、") + "金額 " + n.amount.Grouped() + " として数えています。";
    case TReading::Product:
        return Cp932ToUtf8(n.text) + "×" + n.factor.Text() + " = " + n.amount.Grouped() + " として数えています。";
    case TReading::Discount:
    case TReading::Tax:
        return std::string(ReadingLabel(n.reading)) + " " + n.amount.Grouped() + " として数えています。";
    case TReading::Excluded: return "手で金額から外しました。";
    default: {
        if (!why.empty())
            return why + "金額に入れていません。";
        // Change settles a receipt as its total does, but is no total.
        const std::string_view label = n.rule == TAmountRule::LabelChange ? "お預り・お釣り" : ReadingLabel(n.reading);
        return std::string(label) + "なので金額に入れていません。";
    }
    }
}

// ---- The stated totals -----------------------------------------------------

void TStatedCheck::AddList(const TDecimal& sum, const TDecimal& total, bool countedInPlace)
{
    TStatedCheck one;
    one.lists = 1;
    one.stated = total;
    one.by = sum;
    if (!one.by.Add(total.Negated()))
        return;  // past what an amount holds: the list's sum is no figure to weigh
    one.agree = one.by.IsZero() ? 1 : 0;
    one.taken = countedInPlace && one.agree == 0 ? 1 : 0;
    one.statedTaken = one.taken == 1;
    Add(one);
}

void TStatedCheck::Add(const TStatedCheck& later)
{
    if (later.lists == 0)
        return;
    if (agree == lists) {  // none differs yet: the later part's figure is the one to name
        stated = later.stated;
        by = later.by;
        statedTaken = later.statedTaken;
    }
    lists += later.lists;
    agree += later.agree;
    taken += later.taken;
}

// ---- The reader ------------------------------------------------------------

namespace {

// A list of no blank lines is settled after this many lines or bytes, so
// that any text is read in bounded memory; counted from the list's start, so
// that where it is cut depends on the text alone.
constexpr std::size_t kListLines = 1024;
constexpr std::size_t kListBytes = std::size_t{1} << 18;

// A line longer than this is read in pieces, so that a hostile line (many
// megabytes of `1 `) costs the memory of a piece, not a record per number
// of the whole line. Each piece reads as a line of its own: only a line no
// person writes can read otherwise than it would whole.
constexpr std::size_t kPieceBytes = std::size_t{1} << 16;

// Digits, and the commas and points between them, half- or full-width.
bool IsNumberAt(std::string_view text, std::size_t i, std::size_t width)
{
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    if (width == 1)
        return (b(0) >= '0' && b(0) <= '9') || b(0) == ',' || b(0) == '.';
    return (b(0) == 0x82 && b(1) >= 0x4F && b(1) <= 0x58) || (b(0) == 0x81 && (b(1) == 0x43 || b(1) == 0x44));
}

bool IsBlankAt(std::string_view text, std::size_t i, std::size_t width)
{
    return width == 1 ? text[i] == ' ' || text[i] == '\t' : text[i] == '\x81' && text[i + 1] == '\x40';  // 　
}

// Where the piece of `text` that starts at byte `from` ends, and its length
// in characters: after a blank once the piece is long enough, else outside
// a number, else anywhere, so that a number is cut only in a line that has
// no other place to cut.
std::pair<std::size_t, std::size_t> PieceEnd(std::string_view text, std::size_t from)
{
    std::size_t i = from, chars = 0;
    bool lastNumber = false, lastBlank = false;
    while (i < text.size()) {
        const std::size_t width = IsCp932LeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
        const bool number = IsNumberAt(text, i, width);
        const std::size_t length = i - from;
        if (length >= kPieceBytes &&
            (lastBlank || (length >= 2 * kPieceBytes && !(lastNumber && number)) || length >= 3 * kPieceBytes))
            break;
        lastNumber = number;
        lastBlank = IsBlankAt(text, i, width);
        i += width;
        ++chars;
    }
    return {i, chars};
}

}  // namespace

bool SameCarry(const TAmountCarry& a, const TAmountCarry& b) { return a == b; }

namespace {

// The mark a line opens with: ○ for done, × for not.
TLine::TTick TickOf(const TChars& c)
{
    const TMoneyWords& m = Money();
    std::size_t first = 0;
    while (first < c.size() && IsBlankCode(c.code[first]))
        ++first;
    const TCode x = c.at(first);
    if (std::find(m.doneTicks.begin(), m.doneTicks.end(), x) != m.doneTicks.end())
        return TLine::TTick::Done;
    if (std::find(m.notTicks.begin(), m.notTicks.end(), x) != m.notTicks.end())
        return TLine::TTick::Not;
    return TLine::TTick::None;
}

}  // namespace

struct TAmountReader::TState : TAmountCarry {
    TOnNumber onNumber;
    TCorrectionsOf corrections;
    TAmountTotals totals;
    TList list;
    std::size_t lineNumber = 0;
    const std::atomic<bool>* halt = nullptr;
    // Buffers kept from line to line: no allocation per line in the common case.
    TChars chars;
    TLine current;
    TTokenizer tokenizer;
    std::vector<std::uint8_t> depth;
    std::vector<std::size_t> screen;
    std::vector<TField> whole;  // a plain line's one range

    explicit TState(TOnNumber on) : onNumber(std::move(on)) {}

    void AddLine(std::string_view text);
    void Settle() { SettleList(list, *this, totals, onNumber); }

private:
    // Where a piece of a long line starts in it; a line read whole is one piece at 0.
    struct TPieceAt {
        std::size_t byte = 0, column = 0;
    };
    void ReadPiece(std::string_view text, const TLineCorrection* fix, TPieceAt at);
    void Sections(bool blank, bool hasDigit);
    void Asks();
    void Options(bool blank);
    bool NamesLeftOut(bool hasDigit);
    bool noteLine = false;
    bool ReadTableRow(std::string_view text, const TLineCorrection* fix, bool hasDigit, TPieceAt at);
    void ReadPlainLine();
    void Keep(std::string_view text, const TLineCorrection* fix, TPieceAt at);
    TLineContext Context() const { return TLineContext{counting, deductions, income, aside, title}; }
    bool title = false;
    // Which of the line's headings and questions it holds, found in one pass
    // when first asked of a line or piece.
    static const TWordGroup& LineGroup();
    std::uint64_t LineWords()
    {
        if (!lineWords)
            lineWords = LineGroup().Find(chars, 0, chars.size());
        return *lineWords;
    }
    std::optional<std::uint64_t> lineWords;
};

const TWordGroup& TAmountReader::TState::LineGroup()
{
    const TMoneyWords& m = Money();
    static const TWordGroup group({&m.onTop, &m.inside, &m.asks, &m.incomeSection, &m.spendingSection, &m.moneyHeadings,
                                   &m.leftOut, &m.asideHeadings, &m.undoneBelow, &m.countSection, &m.deductionSection,
                                   &m.paymentSection});
    return group;
}

// Headings without numbers open and close sections: a pay slip's 控除 and
// 勤怠, an account's 収入 and 支出.
void TAmountReader::TState::Sections(bool blank, bool hasDigit)
{
    const TMoneyWords& m = Money();
    const auto has = [&](const TWordList& words) {
        return LineGroup().Has(LineWords(), words, chars, 0, chars.size());
    };
    if (chars.japanese) {
        list.onTop = list.onTop || has(m.onTop);
        list.inside = list.inside || has(m.inside);
    }
    if (!hasDigit && !blank) {
        // A heading of money (【支出の部】, ■内訳) starts a part of its own: a
        // total above it closes nothing below; one of settling (【精算】) does not.
        std::size_t first = 0;
        while (first < chars.size() && IsBlankCode(chars.code[first]))
            ++first;
        const bool heading =
            std::find(m.headingMarks.begin(), m.headingMarks.end(), chars.at(first)) != m.headingMarks.end() ||
            Contains(chars, 0, chars.size(), m.section);
        partAhead = partAhead || (heading && has(m.moneyHeadings));
        if (heading)
            aside = has(m.leftOut) || has(m.asideHeadings);
        // A line that says what follows is no part of it: （以下は仕入ではないのでメモだけ）.
        else if (has(m.below) && (has(m.leftOut) || has(m.notPart)))
            aside = true;
        // A record's own note below its money that it was undone (返金済み).
        if (!heading && list.used > 0 && list.lines[list.used - 1].number + 1 == lineNumber && has(m.undoneBelow))
            for (TToken& t : list.lines[list.used - 1].tokens)
                if (t.parsed && !t.negative && (!t.decided || t.reading == TReading::Product))
                    t.Label(TLabel::Balance, TAmountRule::LeftOutWord);
        counting = has(m.countSection);
        // A line naming both sides (a table's あげた and もらった) opens neither.
        const bool in = has(m.incomeSection), out = has(m.spendingSection);
        if (in && !out)
            income = true, part = TPart::In;
        else if (out && !in)
            income = false, part = TPart::Out;
        if (has(m.deductionSection))
            deductions = true;
        else if (has(m.paymentSection))
            deductions = false;
    }
    if (blank) {
        deductions = counting = aside = false;
        ++blankRun;
    } else {
        blankRun = 0;
    }
}

// A heading that names an option (【Aプラン】, ■プランB（…）, ◆Aプラン 148,000円), and a
// line that says which option was taken, for the list to weigh when it settles.
void TAmountReader::TState::Options(bool blank)
{
    const TMoneyWords& m = Money();
    if (blank || !chars.japanese || chars.size() > 200)
        return;
    std::size_t first = 0;
    while (first < chars.size() && IsBlankCode(chars.code[first]))
        ++first;
    const TCode mark = chars.at(first);
    if (std::find(m.optionMarks.begin(), m.optionMarks.end(), mark) != m.optionMarks.end()) {
        std::size_t end = first + 1;
        while (end < chars.size() && !IsBlankCode(chars.code[end]) &&
               std::find(m.optionNameEnds.begin(), m.optionNameEnds.end(), chars.code[end]) == m.optionNameEnds.end())
            ++end;
        const std::size_t length = end - first - 1;
        const bool letter = length == 1 && IsAsciiLetter(chars.code[first + 1]);
        if (length > 0 && length <= 16 && (letter || ContainsAny(chars, first + 1, end, m.optionWords)))
            list.options.push_back({list.used, mark,
                                    TWord(chars.code.begin() + static_cast<std::ptrdiff_t>(first + 1),
                                          chars.code.begin() + static_cast<std::ptrdiff_t>(end))});
        return;
    }
    if (list.options.size() < 2)
        return;
    const auto said = [this](const TWord& w) {
        return std::search(chars.code.begin(), chars.code.end(), w.begin(), w.end()) != chars.code.end();
    };
    if (std::any_of(m.chosenOption.begin(), m.chosenOption.end(), said))
        list.choices.push_back({list.used, chars.code});
}

// A note that leaves out a thing by its name (干物は母が払ったので抜く,
// マイルは除く, 月額とは別に): the lines below that name it are no part of the sum.
bool TAmountReader::TState::NamesLeftOut(bool hasDigit)
{
    const TMoneyWords& m = Money();
    // A note or a question, not a row's remark (塾(夏期講習は別) beside its money).
    if (!chars.japanese || chars.size() > 200 ||
        (hasDigit && !LineGroup().Has(LineWords(), m.asks, chars, 0, chars.size())))
        return false;
    const auto isAny = [](const std::vector<TCode>& set, TCode x) {
        return std::find(set.begin(), set.end(), x) != set.end();
    };
    // The names that end at `end`, one or more joined by と: ワイパーゴムとエアコンフィルター.
    const auto namesBefore = [&](std::size_t end) {
        for (;;) {
            std::size_t from = end;
            while (from > 0 && end - from < 12 && !IsBlankCode(chars.code[from - 1]) &&
                   !isAny(m.nameEnds, chars.code[from - 1]) && chars.code[from - 1] > 0xFF &&
                   chars.code[from - 1] != m.andWord)
                --from;
            if (end - from >= 2 && !ContainsAny(chars, from, end, m.keptNames) &&
                !ContainsAny(chars, from, end, m.vagueNames))
                list.namedOut.emplace_back(chars.code.begin() + static_cast<std::ptrdiff_t>(from),
                                           chars.code.begin() + static_cast<std::ptrdiff_t>(end));
            if (from == 0 || chars.code[from - 1] != m.andWord)
                return;
            end = from - 1;
        }
    };
    const std::size_t before = list.namedOut.size();
    std::size_t sentence = 0;
    for (std::size_t q = 0; q < chars.size(); ++q) {
        if (isAny(m.sentenceEnds, chars.code[q])) {
            sentence = q + 1;
        } else if (WordAt(chars, q, m.apartWord) && chars.at(q + m.apartWord.size()) != m.apartToo[0]) {
            namesBefore(q > 0 && chars.code[q - 1] == m.andWord ? q - 1 : q);
        } else if (StartsWithAny(chars, q, m.leaveOutVerbs)) {
            // Each topic of the sentence the verb ends: ワイパーゴムは…、今回は外してください.
            for (std::size_t p = sentence + 1; p < q; ++p)
                if (isAny(m.topicMarks, chars.code[p]))
                    namesBefore(p);
        }
    }
    return list.namedOut.size() > before;
}

// A line's side: its own label (経費：…) or the heading's; and a question for one side.
void TAmountReader::TState::Asks()
{
    const TMoneyWords& m = Money();
    current.part = part;
    if (!chars.japanese)
        return;
    std::size_t colon = 0;
    while (colon < chars.size() && colon < 8 && chars.code[colon] != m.colon && chars.code[colon] != ':')
        ++colon;
    if (colon < chars.size() && colon < 8) {
        if (ContainsAny(chars, 0, colon, m.incomeSection))
            current.part = TPart::In;
        else if (ContainsAny(chars, 0, colon, m.spendingSection))
            current.part = TPart::Out;
    }
    // Every line passes here: the rare question word first, the sides only where one is asked.
    const auto has = [&](const TWordList& words) {
        return LineGroup().Has(LineWords(), words, chars, 0, chars.size());
    };
    if (!has(m.asks))
        return;
    // The side named last before the question (売上の合計だけ出したい！経費は別で…).
    std::size_t askAt = 0;
    while (askAt < chars.size() && !StartsWithAny(chars, askAt, m.asks))
        ++askAt;
    TPart side = TPart::None;
    for (std::size_t q = 0; q < askAt; ++q)
        if (StartsWithAny(chars, q, m.incomeSection))
            side = TPart::In;
        else if (StartsWithAny(chars, q, m.spendingSection))
            side = TPart::Out;
    if (side != TPart::None)
        list.asked = side;
}

// A row under a table's header; false when the line is no row and ends the table.
bool TAmountReader::TState::ReadTableRow(std::string_view text, const TLineCorrection* fix, bool hasDigit, TPieceAt at)
{
    const TMoneyWords& m = Money();
    if (!table.active || !hasDigit)
        return false;
    const std::vector<TField> fields = SplitFields(chars, table.sep);
    bool summary = ContainsAny(chars, 0, chars.size(), m.stated) || ContainsAny(chars, 0, chars.size(), m.rowTotals);
    for (std::size_t q = 0; q < chars.size() && !summary; ++q)
        summary = TotalKeiAt(chars, q);
    const bool fits = table.sep == ' ' ? fields.size() >= 2 : fields.size() + 1 >= table.columns.size();
    if (summary || !fits) {
        table.active = false;
        totalRow = summary;
        return false;
    }
    table.rows = true;
    tokenizer.Read(chars, fields, true, current);
    PlaceRow(chars, table, screen, fields.size(), current);
    ClassifyLine(chars, Context(), depth, current);
    DecideRow(totals.paidIn, current);
    // A row in an account's income, or one that says it is left out, is no spending.
    // A field that says it is left out takes out its own numbers (12月分58,000も同日入金→別管理),
    // or the whole row where it has none (決済エラー).
    int leftField = -1;
    bool ownNumbers = false;
    for (std::size_t f = 0; f < fields.size() && chars.japanese && leftField < 0; ++f)
        if (ContainsAny(chars, fields[f].from, fields[f].to, m.leftOut)) {
            leftField = static_cast<int>(f);
            ownNumbers = std::any_of(chars.code.begin() + static_cast<std::ptrdiff_t>(fields[f].from),
                                     chars.code.begin() + static_cast<std::ptrdiff_t>(fields[f].to), IsDigit);
        }
    const TAmountRule why = income  ? TAmountRule::IncomeSection
                            : aside ? TAmountRule::AsideHeading
                                    : TAmountRule::LeftOutWord;
    for (TToken& t : current.tokens) {
        const bool out = income || aside || (leftField >= 0 && (!ownNumbers || t.field == leftField));
        if (out && !t.decided && t.parsed && !t.negative)
            t.Label(TLabel::Balance, why);
    }
    if (onNumber) {
        if (list.headers.empty() || list.headers.back() != table.header)
            list.headers.push_back(table.header);
        current.header = static_cast<int>(list.headers.size() - 1);
    }
    Keep(text, fix, at);
    return true;
}

// A line that opens by saying it is a reference: 参考）相場 2,000円, （参考）5月分 6,412円.
bool ReferenceLine(const TChars& c)
{
    const TMoneyWords& m = Money();
    std::size_t q = 0;
    while (q < c.size() && (IsBlankCode(c.code[q]) || c.code[q] == '(' || c.code[q] == m.note))
        ++q;
    if (!c.japanese || !StartsWithAny(c, q, m.referenceWords))
        return false;
    const TWord& word = *std::find_if(m.referenceWords.begin(), m.referenceWords.end(),
                                      [&](const TWord& w) { return WordAt(c, q, w); });
    const TCode after = c.at(q + word.size());
    return after == ')' || after == ':' || after == m.colon;
}

void TAmountReader::TState::ReadPlainLine()
{
    whole.assign(1, TField{0, chars.size()});
    tokenizer.Read(chars, whole, false, current);
    ClassifyLine(chars, Context(), depth, current);
    if (ReferenceLine(chars))
        for (TToken& t : current.tokens)
            if (t.parsed && !t.decided)
                t.Label(TLabel::Balance, TAmountRule::AsideHeading);
    Equations(chars, current);
    Products(chars, current);
    if (totalRow) {
        for (TToken& t : current.tokens)
            if (!t.decided && t.label == TLabel::None)
                t.Label(TLabel::Summary, TAmountRule::TotalRow);
        totalRow = false;
    }
    ArrowResults(chars, current);
}

void TAmountReader::TState::AddLine(std::string_view text)
{
    // Asked once a line: a lookup may weigh the whole line's text.
    const TLineCorrection* fix = corrections ? corrections(lineNumber, text) : nullptr;
    if (text.size() <= kPieceBytes) {
        ReadPiece(text, fix, {});
        ++lineNumber;
        return;
    }
    for (TPieceAt at; at.byte < text.size();) {
        if (halt != nullptr && halt->load(std::memory_order_relaxed))
            break;  // the reading is no longer wanted: what it holds is dropped
        const auto [end, count] = PieceEnd(text, at.byte);
        ReadPiece(text.substr(at.byte, end - at.byte), fix, at);
        at = {end, at.column + count};
    }
    ++lineNumber;
}

// A line, or a piece of a long one starting at `at`.
void TAmountReader::TState::ReadPiece(std::string_view text, const TLineCorrection* fix, TPieceAt at)
{
    TLine& line = current;
    line.tokens.clear();
    line.labelled = false;
    line.opensPart = false;
    line.header = -1;
    line.number = lineNumber;
    DecodeLine(text, chars);
    lineWords.reset();
    line.tick = TickOf(chars);
    Asks();
    bool blank = true, hasDigit = false;
    for (std::size_t i = 0; i < chars.size() && (blank || !hasDigit); ++i) {
        blank = blank && IsBlankCode(chars.code[i]);
        hasDigit = hasDigit || IsDigit(chars.code[i]);
    }
    if (blank && at.byte > 0)
        return;  // blanks inside a line: no blank line
    Sections(blank, hasDigit);
    Options(blank);
    noteLine = !blank && NamesLeftOut(hasDigit);
    title = !blank && !titled;
    titled = titled || !blank;
    if (ReadHeader(chars, text, fix, table, screen)) {
        partAhead = true;  // a table starts a part of its own: what a total above settled is behind it
        Keep(text, fix, at);
        return;
    }
    if (ReadTableRow(text, fix, hasDigit, at))
        return;
    if (blank && table.active && table.rows)
        table.active = false;
    ReadPlainLine();
    Keep(text, fix, at);
    // Two blank lines end a list, and what a total closed in it.
    if (blank && blankRun == 2) {
        Settle();
        closed = false;
        titled = false;
        part = TPart::None;
    }
}

// Puts a line with numbers in the list, its numbers' bytes, texts and columns
// taken while its characters are at hand; settles a list grown too long.
void TAmountReader::TState::Keep(std::string_view text, const TLineCorrection* fix, TPieceAt piece)
{
    TLine& line = current;
    if (!noteLine && !list.namedOut.empty() && !line.tokens.empty()) {
        const bool named = std::any_of(list.namedOut.begin(), list.namedOut.end(), [this](const TWord& w) {
            return std::search(chars.code.begin(), chars.code.end(), w.begin(), w.end()) != chars.code.end();
        });
        for (TToken& t : line.tokens)
            if (named && t.parsed && (!t.decided || IsCounted(t.reading)))
                t.Decide(TReading::Balance, TAmountRule::NamedOut);
    }
    std::size_t column = 0, at = 0;
    for (TToken& t : line.tokens) {
        const std::size_t begin = chars.byte[t.cb];
        t.begin = piece.byte + begin;
        t.end = piece.byte + chars.byte[t.ce];
        if (!onNumber && fix == nullptr)
            continue;  // nobody asks where the numbers are
        if (onNumber) {
            t.text = list.text.size();
            list.text.append(text.substr(begin, t.end - t.begin));
        }
        for (; at < begin; ++column)
            at += IsCp932LeadByte(static_cast<unsigned char>(text[at])) && at + 1 < text.size() ? 2 : 1;
        t.at = piece.column + column;
        if (fix == nullptr)
            continue;
        t.hand = fix->leaveLine ? TToken::THand::Leave : TToken::THand::None;
        for (const auto& [col, count] : fix->numbers)
            if (col == column)
                t.hand = count ? TToken::THand::Count : TToken::THand::Leave;
    }
    if (!line.tokens.empty()) {
        line.opensPart = partAhead;
        partAhead = false;
        if (list.used == list.lines.size())
            list.lines.emplace_back();
        std::swap(list.lines[list.used++], line);
    }
    ++list.lineCount;
    list.bytes += text.size();
    if (list.lineCount >= kListLines || list.bytes >= kListBytes)
        Settle();
}

TAmountReader::TAmountReader(TOnNumber onNumber) : FState(std::make_unique<TState>(std::move(onNumber))) {}
TAmountReader::~TAmountReader() = default;
TAmountReader::TAmountReader(TAmountReader&&) noexcept = default;
TAmountReader& TAmountReader::operator=(TAmountReader&&) noexcept = default;

void TAmountReader::AddLine(std::string_view line) { FState->AddLine(line); }

const TAmountTotals& TAmountReader::Finish()
{
    FState->Settle();
    return FState->totals;
}

void TAmountReader::SetCorrections(TCorrectionsOf corrections) { FState->corrections = std::move(corrections); }

void TAmountReader::SetHalt(const std::atomic<bool>* halt) { FState->halt = halt; }

void TAmountReader::EndBlock() { FState->Settle(); }

bool TAmountReader::AtListEnd() const { return FState->list.lineCount == 0; }

std::shared_ptr<const TAmountCarry> TAmountReader::Carry() const
{
    return std::make_shared<const TAmountCarry>(static_cast<const TAmountCarry&>(*FState));
}

void TAmountReader::Resume(const TAmountCarry& carry, std::size_t line)
{
    static_cast<TAmountCarry&>(*FState) = carry;
    FState->lineNumber = line;
}

TAmountTotals TAmountReader::TakeTotals()
{
    TAmountTotals taken = FState->totals;
    FState->totals.total = TDecimal();
    FState->totals.paidIn.reset();
    FState->totals.toCheck = 0;
    FState->totals.overflow = false;
    FState->totals.check = TStatedCheck();
    return taken;
}

TAmountReading ReadAmounts(std::string_view text)
{
    TAmountReading reading;
    TAmountReader reader([&](const TAmountNumber& n) { reading.numbers.push_back(n); });
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\r' && text[i] != '\n')
            continue;
        reader.AddLine(text.substr(start, i - start));
        if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n')
            ++i;
        start = i + 1;
        if (i + 1 == text.size())
            break;  // a final break ends the last line; it opens none
    }
    reading.totals = reader.Finish();
    return reading;
}

}  // namespace kelvoro
