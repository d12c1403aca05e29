#include "calc/Amounts.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <climits>
#include <utility>

#include "calc/Hints.h"
#include "calc/LineItems.h"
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

std::string ReadingNote(const TAmountNumber& n)
{
    switch (n.reading) {
    case TReading::Amount: return "金額 " + n.amount.Grouped() + " として数えています。";
    case TReading::Product:
        return Cp932ToUtf8(n.text) + "×" + n.factor.Text() + " = " + n.amount.Grouped() + " として数えています。";
    case TReading::Discount:
    case TReading::Tax:
        return std::string(ReadingLabel(n.reading)) + " " + n.amount.Grouped() + " として数えています。";
    case TReading::Excluded: return "金額に入れないよう直してあります。";
    default: return std::string(ReadingLabel(n.reading)) + "なので金額に入れていません。";
    }
}

// ---- Decimal ---------------------------------------------------------------

namespace {
constexpr int kMaxIntegerDigits = 18, kMaxFractionDigits = 6;
}

std::optional<TDecimal> TDecimal::Parse(std::string_view digits)
{
    TDecimal d;
    int integer = 0, fraction = 0;
    bool point = false;
    for (const char c : digits) {
        if (c == '.') {
            if (point)
                return std::nullopt;
            point = true;
            continue;
        }
        if (c < '0' || c > '9')
            return std::nullopt;
        if (point)
            ++fraction;
        else if (integer > 0 || c != '0')
            ++integer;
        // Counted before the digit is taken: a longer run would overflow.
        if (integer > kMaxIntegerDigits || fraction > kMaxFractionDigits)
            return std::nullopt;
        d.FUnits = d.FUnits * 10 + (c - '0');
    }
    d.FScale = fraction;
    return d;
}

TDecimal TDecimal::Integer(long long v)
{
    TDecimal d;
    d.FUnits = v;
    return d;
}

TDecimal TDecimal::Negated() const
{
    TDecimal d = *this;
    d.FUnits = -d.FUnits;
    return d;
}

bool TDecimal::Rescale(TUnits& units, int from, int to)
{
    for (; from < to; ++from)
        if (__builtin_mul_overflow(units, TUnits{10}, &units))
            return false;
    return true;
}

bool TDecimal::Add(const TDecimal& other)
{
    const int scale = std::max(FScale, other.FScale);
    TUnits a = FUnits, b = other.FUnits, sum = 0;
    if (!Rescale(a, FScale, scale) || !Rescale(b, other.FScale, scale) || __builtin_add_overflow(a, b, &sum))
        return false;
    FUnits = sum;
    FScale = scale;
    return true;
}

std::optional<TDecimal> TDecimal::Times(const TDecimal& other) const
{
    TDecimal d;
    d.FScale = FScale + other.FScale;
    if (d.FScale > kMaxScale || __builtin_mul_overflow(FUnits, other.FUnits, &d.FUnits))
        return std::nullopt;
    return d;
}

bool TDecimal::operator==(const TDecimal& other) const
{
    const int scale = std::max(FScale, other.FScale);
    TUnits a = FUnits, b = other.FUnits;
    return Rescale(a, FScale, scale) && Rescale(b, other.FScale, scale) && a == b;
}

std::string TDecimal::Grouped() const
{
    std::string plain = Text();
    const std::size_t digits = plain.find_first_of("0123456789");
    const std::size_t point = std::min(plain.find('.'), plain.size());
    for (std::size_t at = point; at > digits + 3; at -= 3)
        plain.insert(at - 3, 1, ',');
    return plain;
}

std::string TDecimal::Text() const
{
    // Written backwards, last digit first.
    TUnits u = FUnits < 0 ? -FUnits : FUnits;
    std::string out;
    bool any = false;  // a fraction digit kept: the trailing zeros are dropped
    for (int place = 0; place <= FScale || u > 0; ++place) {
        if (place == FScale && place > 0 && any)
            out += '.';
        const char digit = static_cast<char>('0' + static_cast<int>(u % 10));
        u /= 10;
        if (place < FScale) {
            any = any || digit != '0';
            if (any)
                out += digit;
        } else {
            out += digit;
        }
    }
    if (FUnits < 0 && out != "0")
        out += '-';
    std::reverse(out.begin(), out.end());
    return out;
}

// ---- The reading -------------------------------------------------------------

namespace {

// Lines read before a block's roles are settled: a receipt or a statement is
// one block; a long text is read in pieces of this many lines or bytes.
constexpr std::size_t kBlockLines = 4096;
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

bool IsDigit(TCode c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(TCode c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Words and the set of their first characters, which most characters are not in.
struct TWordList {
    std::vector<TWord> words;
    std::bitset<65536> first, last;
    TWordList(std::initializer_list<std::string_view> utf8) : words(Words(utf8))
    {
        for (const TWord& w : words) {
            first.set(w[0]);
            last.set(w.back());
        }
    }
    auto begin() const { return words.begin(); }
    auto end() const { return words.end(); }
    std::size_t size() const { return words.size(); }
    const TWord& operator[](std::size_t i) const { return words[i]; }
};

// The words a person reads money by, folded as the line is.
struct TMoneyWords {
    TCode yenSign = '\\', dollar = '$', yen = Word("円")[0], man = Word("万")[0], sen = Word("千")[0];
    TCode triangle = Word("▲")[0], whiteTriangle = Word("△")[0], minus = Word("−")[0];
    TCode times = Word("×")[0], divide = Word("÷")[0], at = '@', ideoSpace = Word("　")[0];
    TCode dai = Word("第")[0];
    TWord perUnit = Word("あたり"), perUnit2 = Word("当たり"), perUnit3 = Word("当り");
    TWord hiki = Word("引");
    TWordList unitPriceBefore = TWordList({"単価", "単", "時給", "日給"});
    TWordList measuresBefore = TWordList({"大さじ", "小さじ", "大匙", "小匙"});
    // A label's role for the amount right after it, looked for in this order.
    TWordList discounts = TWordList({"値引", "割引", "クーポン", "ポイント利用", "ポイント値引", "ポイント充当",
                                     "ポイント使用", "返金", "返品", "おまとめ値引"});
    TWordList insideTax = TWordList({"内税", "内消費税", "(内", "内訳", "税込合計", "うち消費税"});
    TWordList stated =
        TWordList({"合計",         "総額",         "見積金額",   "見積額",     "現計",         "お買上額",
                   "お買上金額",   "手取り",       "差引支給額", "お会計",     "請求予定金額", "請求予定額",
                   "お支払予定額", "ご請求金額",   "ご請求額",   "請求金額",   "お支払金額",   "お支払額",
                   "お支払い金額", "お支払い合計", "お買上計",   "お買上げ計", "お買上合計"});
    TWordList summaries =
        TWordList({"小計",   "総計",     "総額", "現計",   "総支給額", "差引支給額", "控除合計", "支給合計", "控除計",
                   "お預り", "お預かり", "預り", "預かり", "お釣",     "おつり",     "釣銭",     "釣り銭",   "対象",
                   "税込計", "純額",     "差引", "受け取", "受取",     "合わせると", "合わせて", "全部で",   "しめて"});
    TWordList balances =
        TWordList({"残高", "累計",   "ポイント",   "予算",   "上限",   "利用可能", "前回",   "先月", "前月", "一人",
                   "1人",  "ひとり", "一人あたり", "あたり", "当たり", "ずつ",     "各自",   "うち", "繰越", "限度",
                   "目標", "見込",   "残り",       "貯金額", "積立額", "だいたい", "およそ", "概算", "残額", "残金",
                   "未払", "差額",   "入金額",     "ご入金", "次回",   "マイル",   "昨年",   "前年", "去年"});
    TWordList periodTotals = TWordList({"月計", "週計", "日計", "年計"});
    TWordList taxes = TWordList({"消費税", "外税", "税額"});
    // Labels a code follows, and labels of counts: 会員番号 123, 使用量 400.
    TWordList codeLabels = TWordList({"番号", "No",       "NO",     "no",     "№",    "口座", "普通", "当座", "店番",
                                      "会員", "ID",       "記号",   "コード", "伝票", "レジ", "品番", "型番", "注文",
                                      "登録", "お客さま", "お客様", "契約",   "郵便", "TEL",  "Tel",  "FAX",  "電話",
                                      "卓番", "テーブル", "席",     "取引",   "POS",  "部屋", "号室", "担当"});
    TWordList countLabelEnds = TWordList({"数", "量", "指示", "指針", "検針", "人数", "日数", "件数", "点数"});
    TWordList approximateAfter = TWordList({"前後", "～", "〜", "~", "から"});
    TWordList countSection = TWordList({"勤怠", "勤務"});
    // An account's income side: the money a person means is what was spent.
    TWordList incomeSection = TWordList({"収入"});
    TWordList spendingSection = TWordList({"支出"});
    TCode year = Word("年")[0], kin = Word("均")[0];
    TWordList rowTotals = TWordList({"小計", "総計", "消費税", "月計", "計"});
    TWordList notTotals = TWordList({"時", "設", "集", "統", "家", "会", "合"});  // 時計 設計 ...: words, not totals
    TWordList countLabels = TWordList({"大人", "子ども", "子供", "小人", "幼児", "男性", "女性"});
    std::vector<TCode> arrows = Word("→⇒");
    TWordList onTop = TWordList({"外税", "税抜", "税別", "本体価格"});
    TWordList inside = TWordList({"内税", "税込", "内消費税"});
    TWordList deductionSection = TWordList({"控除"});
    TWordList paymentSection = TWordList({"支給"});
    TCode kei = Word("計")[0], zei = Word("税")[0];
    TCode closeLens = Word("】")[0], closeQuote = Word("」")[0], openLens = Word("【")[0], openQuote = Word("「")[0];
    TCode colon = Word("：")[0], comma = Word("、")[0], point = Word("．")[0];
    TWord inOut = Word("入出金");

    // Table headers.
    TWordList sumHeaders =
        TWordList({"今回お支払額", "今回ご請求額", "実績",         "実費",       "実際",     "実支出",   "支出",
                   "決算",         "お支払金額",   "お支払い金額", "ご利用金額", "利用金額", "お引出し", "お引出",
                   "引出",         "出金",         "支払金額",     "支払額",     "ご請求額", "入出金",   "金額"});
    TWordList paidInHeaders = TWordList({"入金", "お預入れ", "お預入", "預入"});
    TWordList balanceHeaders = TWordList({"残高", "累計", "差引残高", "予算", "差額", "差異", "見積"});
    TWordList countHeaders = TWordList({"数量", "個数", "回数", "数"});
    TWordList unitPriceHeaders = TWordList({"単価"});
    TWordList dateHeaders = TWordList({"日付", "年月日", "取引日", "ご利用日", "利用日", "お取引日", "日"});
    TWordList otherHeaders = TWordList({"摘要", "内容", "品名", "品目", "商品名", "項目", "備考", "店名", "ご利用店名",
                                        "利用店名", "支払区分", "税率", "お取引内容", "取引内容", "ご利用先"});
};

const TMoneyWords& Money()
{
    static const TMoneyWords words;
    return words;
}

bool WordAt(const TChars& c, std::size_t at, const TWord& w)
{
    if (at + w.size() > c.size())
        return false;
    return std::equal(w.begin(), w.end(), c.code.begin() + static_cast<std::ptrdiff_t>(at));
}
bool IsBlankCode(TCode c);

bool IsKana(TCode c) { return (c >= 0x829F && c <= 0x82F1) || (c >= 0x8340 && c <= 0x8396); }

// Whether a word stands in [from, to), blanks inside it passed over, as a
// receipt read by OCR spaces its labels out: お預 り. A word in hiragana
// (but for the polite お and ご) starts a word of its own: うち is not the
// うち of ちょうちん.
bool Contains(const TChars& c, std::size_t from, std::size_t to, const TWord& w)
{
    static const TCode o = Word("お")[0], go = Word("ご")[0];
    const bool own = w[0] >= 0x829F && w[0] <= 0x82F1 && w[0] != o && w[0] != go;
    for (std::size_t i = from; i < to; ++i) {
        if (c.code[i] != w[0] || (own && i > 0 && IsKana(c.code[i - 1])))
            continue;
        std::size_t q = i, k = 0;
        while (q < to && k < w.size()) {
            if (c.code[q] == w[k])
                ++k, ++q;
            else if (k > 0 && (c.code[q] == ' ' || c.code[q] == 0x8140))
                ++q;
            else
                break;
        }
        if (k == w.size())
            return true;
    }
    return false;
}
bool ContainsAny(const TChars& c, std::size_t from, std::size_t to, const TWordList& words)
{
    // Most segments hold no character a word starts with.
    bool any = false;
    for (std::size_t i = from; i < to && !any; ++i)
        any = words.first[c.code[i]];
    return any && std::any_of(words.begin(), words.end(), [&](const TWord& w) { return Contains(c, from, to, w); });
}
bool EndsWith(const TChars& c, std::size_t end, const TWord& w)
{
    return end >= w.size() && WordAt(c, end - w.size(), w);
}

bool IsBlankCode(TCode c) { return c == ' ' || c == '\t' || c == Money().ideoSpace; }

// Where each character starts on screen, one of two bytes (full-width, even
// when folded to ASCII) taking two columns and a tab reaching the next
// multiple of eight: how a table's columns line up.
void ScreenColumns(const TChars& c, std::vector<std::size_t>& at)
{
    at.resize(c.size() + 1);
    std::size_t x = 0;
    for (std::size_t i = 0; i < c.size(); ++i) {
        at[i] = x;
        x = c.code[i] == '\t' ? (x / 8 + 1) * 8 : x + (c.byte[i + 1] - c.byte[i] >= 2 ? 2 : 1);
    }
    at[c.size()] = x;
}
bool IsSignCode(TCode c)
{
    const TMoneyWords& m = Money();
    return c == '-' || c == '+' || c == m.minus || c == m.triangle || c == m.whiteTriangle;
}
// ¥ has no code page 932 form: text read from UTF-8 holds kUnmappable in its place.
bool IsCurrencyBefore(TCode c) { return c == Money().yenSign || c == Money().dollar || c == TCode{kUnmappable}; }

// A field of a table row: characters [from, to).
struct TField {
    std::size_t from, to;
};

enum class TColumn : std::uint8_t { None, Sum, PaidIn, Balance, Count, UnitPrice, Date, Other, Working };

struct TToken {
    std::size_t cb = 0, ce = 0;  // characters, with sign and marks
    std::size_t db = 0, de = 0;  // characters of the digits
    TDecimal value;              // signed
    bool parsed = false;         // a value was read
    bool yen = false, negative = false;
    THints hints = 0;
    TReading reading = TReading::Amount;
    bool decided = false;  // a reading other than an amount's is settled
    TDecimal amount;
    TDecimal factor;  // a product's other factor
    int field = -1;
    TColumn column = TColumn::None;
    enum class TLabel : std::uint8_t { None, Discount, Inside, Stated, Summary, Balance, Tax } label = TLabel::None;
    bool deduction = false;
    bool fraction = false;
    enum class THand : std::uint8_t { None, Count, Leave } hand = THand::None;  // the user's correction
    std::size_t begin = 0, end = 0, at = 0;  // bytes of the line, and its first character's column
    std::size_t text = 0;                    // where its bytes are in the block's text
};

// A line with numbers, kept until its block is settled.
struct TLine {
    std::size_t number = 0;
    std::vector<TToken> tokens;
    bool labelled = false;  // words beside its numbers
    int header = -1;        // a table row's header, among the block's
};

}  // namespace

// What a reading carries from line to line.
struct TAmountCarry {
    // A table being read: its columns and how its rows are cut.
    struct TTable {
        bool active = false;
        char sep = 0;  // ',' '\t' or ' ' for blanks
        std::vector<TColumn> columns;
        std::vector<std::size_t> starts, ends;  // each column's screen columns in the header
        bool rows = false;                      // a row was read under the header
        std::string header;                     // its header line, which a column pick names
        bool operator==(const TTable&) const = default;
    } table;
    bool deductions = false;  // inside a pay slip's 控除 section
    bool income = false;      // inside an account's 収入 section
    bool counting = false;    // inside a section of counts (a pay slip's 勤怠)
    // A stated total closes the list above it: what follows settles it
    // (お預り, 一人あたり, who pays whom), until two blank lines.
    bool closed = false;
    std::size_t blankRun = 0;
    bool totalRow = false;  // the row that closes a table: all its numbers are totals

    // Roles settled across lines, in text order.
    TDecimal running;  // counted since the last total
    std::size_t runningCount = 0;
    std::optional<TDecimal> lastStated;
    bool operator==(const TAmountCarry&) const = default;
};

bool SameCarry(const TAmountCarry& a, const TAmountCarry& b) { return a == b; }

struct TAmountReader::TState : TAmountCarry {
    TOnNumber onNumber;
    TCorrectionsOf corrections;
    TAmountTotals totals;
    std::vector<TLine> block;
    std::size_t blockBytes = 0, lineNumber = 0;
    TChars chars;

    explicit TState(TOnNumber on) : onNumber(std::move(on)) {}

    void AddLine(std::string_view line);
    void Flush();
    void Keep(std::string_view text, const TLineCorrection* fix);
    std::vector<std::string> blockHeaders;  // the headers of the block's table rows
    TLine current;
    std::string blockText;      // the texts of the block's numbers
    std::size_t blockUsed = 0;  // lines of `block` in use; the rest keep their buffers
    std::size_t blockLines = 0;
    bool blockOnTop = false, blockInside = false;  // the block says its prices are without tax, or with it

private:
    std::vector<TField> SplitFields(const TChars& c, char sep) const;
    bool ReadHeader(const TChars& c, std::string_view text, const TLineCorrection* fix);
    void Tokenize(const TChars& c, const std::vector<TField>& ranges, bool fields, TLine& out);
    // Tokenize's buffers, kept from line to line.
    struct TShapeAt {
        std::size_t begin, end, from, to;
        int field;
        std::size_t text, length;  // in shapeTexts
    };
    std::vector<TShapeAt> found;
    std::string shapeText, shapeTexts;
    std::vector<TNumberShape> shapes;
    std::vector<THints> hints;
    void ClassifyLine(const TChars& c, TLine& out);
    std::vector<std::uint8_t> depthOf;
    std::vector<std::size_t> screen;
    std::vector<std::optional<TDecimal>> statedOfLines;  // the total stated below each line of the block
    void Products(const TChars& c, TLine& out);
    void Settle(TLine& line, bool taxOnTop, const std::optional<TDecimal>& statedAhead);
};

std::vector<TField> TAmountReader::TState::SplitFields(const TChars& c, char sep) const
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

// A header row: two or more fields that name columns, money among them.
bool TAmountReader::TState::ReadHeader(const TChars& c, std::string_view text, const TLineCorrection* fix)
{
    const TMoneyWords& m = Money();
    for (const TCode x : c.code)
        if (IsDigit(x))
            return false;
    char sep = ' ';
    for (const TCode x : c.code) {
        if (x == ',') {
            sep = ',';
            break;
        }
        if (x == '\t')
            sep = '\t';
    }
    const std::vector<TField> fields = SplitFields(c, sep);
    if (fields.size() < 2)
        return false;
    std::vector<TColumn> columns;
    int named = 0, money = 0, sumRank = 1000, sumAt = -1;
    for (std::size_t f = 0; f < fields.size(); ++f) {
        const std::size_t from = fields[f].from, to = fields[f].to;
        TColumn col = TColumn::None;
        const auto has = [&](const TWordList& ws) { return ContainsAny(c, from, to, ws); };
        if (has(m.balanceHeaders)) {
            col = TColumn::Balance;
        } else if (has(m.unitPriceHeaders)) {
            col = TColumn::UnitPrice;
        } else if (has(m.paidInHeaders) && !Contains(c, from, to, m.inOut)) {
            col = TColumn::PaidIn;
        } else {
            for (std::size_t r = 0; r < m.sumHeaders.size(); ++r) {
                if (Contains(c, from, to, m.sumHeaders[r])) {
                    col = TColumn::Sum;
                    if (static_cast<int>(r) < sumRank) {
                        sumRank = static_cast<int>(r);
                        sumAt = static_cast<int>(f);
                    }
                    break;
                }
            }
        }
        if (col == TColumn::None && has(m.countHeaders))
            col = TColumn::Count;
        if (col == TColumn::None && has(m.dateHeaders))
            col = TColumn::Date;
        if (col == TColumn::None && has(m.otherHeaders))
            col = TColumn::Other;
        named += col != TColumn::None ? 1 : 0;
        money += col == TColumn::Sum || col == TColumn::PaidIn || col == TColumn::Balance ? 1 : 0;
        columns.push_back(col);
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
    // A table starts a list of its own: what a total above settled is behind it.
    closed = false;
    return true;
}

// The numbers of the ranges of a line (its fields, or the whole line).
void TAmountReader::TState::Tokenize(const TChars& c, const std::vector<TField>& ranges, bool fields, TLine& out)
{
    const TMoneyWords& m = Money();
    // First the shapes, digits with , . / : - between them as an item's, and
    // (03)1234-5678; the rules name what each is, all of a line at once.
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
            std::string& text = shapeText;
            text.clear();
            if (s > from && c.code[s - 1] == '(') {
                std::size_t q = s;
                while (q < to && IsDigit(c.code[q]))
                    ++q;
                if (at(q) == ')' && IsDigit(at(q + 1)) && q - s >= 2 && q - s <= 5)
                    --s, e = q + 1;
            }
            for (std::size_t q = s; q < e; ++q)
                text += static_cast<char>(c.code[q]);
            while (e < to) {
                const TCode x = c.code[e];
                const bool sep = (x == ',' || x == '.' || x == '/' || x == ':' || x == '-') && IsDigit(at(e + 1));
                if (!IsDigit(x) && !sep)
                    break;
                text += static_cast<char>(x);
                ++e;
            }
            found.push_back(
                TShapeAt{s, e, from, to, fields ? static_cast<int>(r) : -1, shapeTexts.size(), text.size()});
            shapeTexts += text;
            i = e;
        }
    }
    shapes.clear();
    for (const TShapeAt& s : found)
        shapes.push_back(TNumberShape{s.begin, s.end, std::string_view(shapeTexts).substr(s.text, s.length)});
    if (!shapes.empty())
        ShapeHints(c, shapes, hints);
    for (std::size_t k = 0; k < found.size(); ++k) {
        const TShapeAt& s = found[k];
        if (!out.tokens.empty() && s.begin < out.tokens.back().ce)
            continue;  // taken by the number before: 1万2千
        const std::size_t from = s.from, to = s.to;
        const auto at = [&](std::size_t i) -> TCode { return i < to ? c.code[i] : 0; };
        constexpr THints kShapes = HintBit(THintKind::Date) | HintBit(THintKind::Time) | HintBit(THintKind::Phone) |
                                   HintBit(THintKind::Postal) | HintBit(THintKind::Address) | HintBit(THintKind::Code);
        if ((hints[k] & kShapes) != 0 || c.code[s.begin] == '(') {
            TToken t;
            t.field = s.field;
            t.cb = t.db = s.begin;
            t.ce = t.de = s.end;
            t.hints = hints[k];
            out.tokens.push_back(t);
            continue;
        }
        // Any other shape is cut into its plain numbers: digits, groups of
        // exactly three after a comma, a fraction.
        for (std::size_t i = s.begin; i < s.end;) {
            if (!IsDigit(c.code[i])) {
                ++i;
                continue;
            }
            TToken t;
            t.field = s.field;
            t.db = i;
            t.hints = hints[k];
            std::string digits;
            std::size_t p = i;
            while (p < s.end && IsDigit(c.code[p]))
                digits += static_cast<char>(c.code[p++]);
            if (digits.size() <= 3) {
                while (p + 3 < s.end + 1 && c.code[p] == ',' && IsDigit(at(p + 1)) && IsDigit(at(p + 2)) &&
                       IsDigit(at(p + 3)) && !IsDigit(at(p + 4))) {
                    for (std::size_t q = 1; q <= 3; ++q)
                        digits += static_cast<char>(c.code[p + q]);
                    p += 4;
                }
            }
            if (p < s.end && c.code[p] == '.' && IsDigit(at(p + 1))) {
                std::size_t q = p + 1;
                std::string fraction = ".";
                while (q < s.end && IsDigit(c.code[q]))
                    fraction += static_cast<char>(c.code[q++]);
                if (q == s.end || c.code[q] != '.') {
                    digits += fraction;
                    p = q;
                }
            }
            t.de = p;
            if (const auto v = TDecimal::Parse(digits)) {
                t.value = *v;
                t.parsed = true;
            }
            // A fraction of a thing: 1/2, 小さじ1/2.
            t.fraction = (p < s.end && c.code[p] == '/') || (i > s.begin && c.code[i - 1] == '/');
            i = p;
            t.cb = t.db;
            t.ce = t.de;
            // 万 and 千: 3万, 1万2千, 1.5万円.
            if (t.parsed && (at(t.ce) == m.man || at(t.ce) == m.sen)) {
                const bool man = at(t.ce) == m.man;
                if (const auto v = t.value.Times(TDecimal::Integer(man ? 10000 : 1000))) {
                    t.value = *v;
                    t.ce += 1;
                    std::size_t q = t.ce;
                    std::string more;
                    while (man && q < to && IsDigit(c.code[q]))
                        more += static_cast<char>(c.code[q++]);
                    if (!more.empty()) {
                        auto extra = TDecimal::Parse(more);
                        if (extra && at(q) == m.sen) {
                            extra = extra->Times(TDecimal::Integer(1000));
                            ++q;
                        }
                        if (extra && t.value.Add(*extra))
                            t.ce = t.de = q;
                    } else {
                        t.de = t.ce;
                    }
                }
            }
            // Marks before: ¥120, -¥120, ¥-120, ▲120, △ 120.
            std::size_t b = t.cb;
            if (b > from && IsCurrencyBefore(c.code[b - 1])) {
                t.yen = true;
                --b;
            }
            if (b > from && IsSignCode(c.code[b - 1])) {
                const TCode sign = c.code[b - 1];
                const TCode before = b - 1 > from ? c.code[b - 2] : 0;
                const bool glued = IsDigit(before) || IsAsciiLetter(before) || before == ')';
                if (!glued) {
                    t.negative = sign != '+';
                    --b;
                    if (b > from && IsCurrencyBefore(c.code[b - 1])) {
                        t.yen = true;
                        --b;
                    }
                }
            } else if (b > from) {
                // ▲ and △ stand apart from their number at times.
                std::size_t q = b;
                while (q > from && IsBlankCode(c.code[q - 1]))
                    --q;
                if (q > from && q < b && (c.code[q - 1] == m.triangle || c.code[q - 1] == m.whiteTriangle)) {
                    t.negative = true;
                    b = q - 1;
                }
            }
            t.cb = b;
            // Marks after: 円, 円也, and the dash receipts end an amount with.
            std::size_t a = t.ce;
            if (at(a) == m.yen) {
                t.yen = true;
                ++a;
            }
            if ((at(a) == '-' || at(a) == m.minus) && !IsDigit(at(a + 1)) && (t.yen || a == t.de))
                ++a;
            t.ce = a;
            if (t.negative && t.parsed)
                t.value = t.value.Negated();
            out.tokens.push_back(t);
        }
    }
}

void TAmountReader::TState::ClassifyLine(const TChars& c, TLine& out)
{
    const TMoneyWords& m = Money();
    const std::size_t n = c.size();
    std::size_t firstChar = 0;
    while (firstChar < n && IsBlankCode(c.code[firstChar]))
        ++firstChar;
    using TLabel = TToken::TLabel;
    TLabel pending = TLabel::None;
    std::size_t segment = 0;
    bool firstMoney = true, moneyBefore = false, addressLine = false;
    for (const TToken& t : out.tokens)
        addressLine = addressLine || (t.hints & (HintBit(THintKind::Postal) | HintBit(THintKind::Address))) != 0;
    // Brackets: how deep each character stands, and whether the whole line is in them.
    std::vector<std::uint8_t>& depth = depthOf;
    depth.assign(n + 1, 0);
    {
        int d = 0;
        for (std::size_t q = 0; q < n; ++q) {
            const TCode x = c.code[q];
            if (x == ')' || x == m.closeLens || x == m.closeQuote)
                d = std::max(0, d - 1);
            depth[q] = static_cast<std::uint8_t>(std::min(d, 255));
            if (x == '(' || x == m.openLens || x == m.openQuote)
                d += 1;
        }
    }
    std::size_t lastChar = n;
    while (lastChar > firstChar && IsBlankCode(c.code[lastChar - 1]))
        --lastChar;
    const bool aside =
        firstChar < n && c.code[firstChar] == '(' && lastChar > 0 && c.code[lastChar - 1] == ')' &&
        std::all_of(depth.begin() + static_cast<std::ptrdiff_t>(firstChar) + 1,
                    depth.begin() + static_cast<std::ptrdiff_t>(lastChar) - 1, [](std::uint8_t x) { return x > 0; });
    for (std::size_t k = 0; k < out.tokens.size(); ++k) {
        TToken& t = out.tokens[k];
        // The label before it, from the last number on.
        const std::size_t from = segment, to = t.cb;
        segment = t.ce;
        // Every label is written in Japanese: a segment of ASCII has none.
        bool japanese = false;
        for (std::size_t q = from; q < to && !japanese; ++q)
            japanese = c.code[q] > 0xFF;
        const auto has = [&](const TWordList& ws) { return japanese && ContainsAny(c, from, to, ws); };
        TLabel label = TLabel::None;
        if (has(m.discounts))
            label = TLabel::Discount;
        else if (has(m.insideTax))
            label = TLabel::Inside;
        else if (has(m.balances))
            label = TLabel::Balance;
        else if (has(m.stated))
            label = TLabel::Stated;
        else if (has(m.summaries) || has(m.periodTotals))
            label = TLabel::Summary;
        else if (has(m.taxes))
            label = TLabel::Tax;
        else if (japanese) {
            // 計 ending a label (計, 支給額計, 月計) and 税 alone: not 時計, 計算 or 所得税.
            for (std::size_t q = from; q < to; ++q) {
                const bool ends = c.at(q + 1) <= 0xFF || IsBlankCode(c.at(q + 1)) || c.at(q + 1) == m.colon;
                const bool alone = q == 0 || c.code[q - 1] <= 0xFF || IsBlankCode(c.code[q - 1]);
                if (c.code[q] == m.kei && ends && (alone || !m.notTotals.first[c.code[q - 1]]))
                    label = TLabel::Summary;
                else if (c.code[q] == m.zei && ends && alone)
                    label = TLabel::Tax;
            }
        }
        if (label != TLabel::None)
            pending = label;
        for (std::size_t q = from; q < to && !out.labelled && japanese; ++q)
            out.labelled = c.code[q] > 0xFF && !IsBlankCode(c.code[q]);

        const auto decide = [&](TReading r) {
            t.reading = r;
            t.decided = true;
        };
        const TCode after = c.at(t.ce), before = t.cb > 0 ? c.code[t.cb - 1] : 0;
        const THints h = t.hints;
        const auto hint = [&](THintKind kind) { return (h & HintBit(kind)) != 0; };
        if (hint(THintKind::Phone))
            decide(TReading::Phone);
        else if (hint(THintKind::Postal))
            decide(TReading::Postal);
        else if (hint(THintKind::Date))
            decide(TReading::Date);
        else if (hint(THintKind::Time))
            decide(TReading::Time);
        else if (hint(THintKind::Address))
            decide(TReading::Address);
        else if (hint(THintKind::Percent))
            decide(TReading::Percent);
        else if (hint(THintKind::Code) || !t.parsed)
            decide(TReading::Code);  // or too long for an amount, or a shape no rule names
        if (t.decided)
            continue;
        // A date written as eight digits, opening a line or a field.
        const auto digitsFrom = [&](std::size_t at, std::size_t count) {
            int v = 0;
            for (std::size_t q = t.db + at; q < t.db + at + count; ++q) {
                if (!IsDigit(c.code[q]))
                    return -1;
                v = v * 10 + static_cast<int>(c.code[q] - '0');
            }
            return v;
        };
        if (t.de - t.db == 8 && !t.yen) {
            // Digits alone: a point or a separator among them makes no date (and no negative part).
            const int y = digitsFrom(0, 4), mo = digitsFrom(4, 2), dd = digitsFrom(6, 2);
            const bool opens =
                t.cb == firstChar || (t.field >= 0 && (t.cb == 0 || c.code[t.cb - 1] == ',' ||
                                                       c.code[t.cb - 1] == '"' || c.code[t.cb - 1] == '\t'));
            if (y >= 1900 && y <= 2199 && mo >= 1 && mo <= 12 && dd >= 1 && dd <= 31 && opens) {
                decide(TReading::Date);
                continue;
            }
        }
        // Digits glued to letters: a code (AB-120K, A4), but a unit is a count.
        if (!t.yen && (IsAsciiLetter(before) || (before == '-' && t.cb >= 2 && IsAsciiLetter(c.code[t.cb - 2])) ||
                       before == '#')) {
            decide(TReading::Code);
            continue;
        }
        if (hint(THintKind::Quantity) && !t.yen) {
            decide(TReading::Count);
            continue;
        }
        if (IsAsciiLetter(after) && !t.yen) {
            decide(TReading::Code);
            continue;
        }
        // The label right before it names a code or a count: 会員番号 123, 使用量 400.
        {
            std::size_t end = t.cb;
            while (end > from &&
                   (IsBlankCode(c.code[end - 1]) || c.code[end - 1] == ':' || c.code[end - 1] == m.colon ||
                    c.code[end - 1] == '.' || c.code[end - 1] == '"' || c.code[end - 1] == ','))
                --end;
            const auto endsWith = [&](const TWordList& ws) {
                return end > 0 && ws.last[c.code[end - 1]] &&
                       std::any_of(ws.begin(), ws.end(), [&](const TWord& w) { return EndsWith(c, end, w); });
            };
            const bool masked = before == '*' && t.cb >= 2 && c.code[t.cb - 2] == '*';  // ****1234, not ＊151
            // The rest of a code: 03-0011-2233, 03 0011 2233.
            const bool sameShape = k > 0 && out.tokens[k - 1].reading == TReading::Code &&
                                   out.tokens[k - 1].de + 1 == t.cb &&
                                   (c.code[t.cb - 1] == '-' || IsBlankCode(c.code[t.cb - 1]));
            if (!t.yen && (endsWith(m.codeLabels) || masked || sameShape)) {
                decide(TReading::Code);
                continue;
            }
            if (!t.yen && (endsWith(m.countLabelEnds) || endsWith(m.countLabels))) {
                decide(TReading::Count);
                continue;
            }
        }
        if (t.fraction || counting) {
            decide(TReading::Count);
            continue;
        }
        // 2年 (years, a school year) when no date: a count; 100均: a name.
        if (!t.yen && after == m.year) {
            decide(TReading::Count);
            continue;
        }
        if (!t.yen && after == m.kin) {
            decide(TReading::Code);
            continue;
        }
        // On an address line, a number without a money mark is part of it (a room number).
        if (!t.yen && !t.negative && addressLine) {
            decide(TReading::Address);
            continue;
        }
        // A measure before it: 大さじ2; an ordinal: 第3回.
        if (before == m.dai || std::any_of(m.measuresBefore.begin(), m.measuresBefore.end(),
                                           [&](const TWord& w) { return EndsWith(c, t.cb, w); })) {
            decide(TReading::Count);
            continue;
        }
        // List numbers: 1. 2) (3) at the start of a line.
        if (t.cb == firstChar && !t.yen && !t.negative && t.de - t.db <= 2) {
            const TCode next = c.at(t.ce);
            const bool marker = (next == '.' || next == ')' || next == m.comma || next == m.point) &&
                                !IsDigit(c.at(t.ce + 1)) && t.ce + 1 < n;
            if (marker) {
                decide(TReading::ListNumber);
                continue;
            }
        }
        if (t.cb > firstChar && t.cb - 1 == firstChar && c.code[firstChar] == '(' && after == ')' && t.ce + 1 < n) {
            decide(TReading::ListNumber);
            continue;
        }
        // Unit prices: @248, 単158, 100gあたり (the 100 is a count), 248円/個.
        if (before == m.at || (t.cb >= 2 && c.code[t.cb - 1] == m.yenSign && c.code[t.cb - 2] == m.at) ||
            std::any_of(
                m.unitPriceBefore.begin(), m.unitPriceBefore.end(),
                [&](const TWord& w) { return EndsWith(c, t.cb, w) || EndsWith(c, t.cb > 0 ? t.cb - 1 : 0, w); }) ||
            WordAt(c, t.ce, m.perUnit) || WordAt(c, t.ce, m.perUnit2) || WordAt(c, t.ce, m.perUnit3) ||
            (after == '/' && c.at(t.ce + 1) > 0xFF)) {
            decide(TReading::UnitPrice);
            continue;
        }
        // An estimate: 4,500円くらい.
        {
            std::size_t q = t.ce;
            while (q < n && IsBlankCode(c.code[q]))
                ++q;
            if (std::any_of(m.approximateAfter.begin(), m.approximateAfter.end(),
                            [&](const TWord& w) { return WordAt(c, q, w); }))
                t.label = TLabel::Balance;
        }
        // In brackets after an amount of the line, it is that amount's
        // working: 36,900（コース4,500×7 + ドリンク 5,400）; a line all in
        // brackets is a remark.
        // A small number in brackets is how many: （小3）, (4人分).
        if (depth[t.cb] > 0 && !t.yen && !t.negative && t.de - t.db <= 2 && t.parsed && after != m.yen &&
            c.at(t.ce) != '.') {
            decide(TReading::Count);
            continue;
        }
        if (depth[t.cb] > 0 && (aside || moneyBefore)) {
            decide(aside ? TReading::Balance : TReading::Working);
            continue;
        }
        // 300円引き: a discount written after.
        if (WordAt(c, t.ce, m.hiki) && label == TLabel::None && pending == TLabel::None)
            t.label = TLabel::Discount;
        // The money the line is about: the first amount after a label takes its role.
        if (firstMoney || label != TLabel::None) {
            if (t.label == TLabel::None)
                t.label = pending;
            pending = TLabel::None;
        }
        firstMoney = false;
        moneyBefore = moneyBefore || depth[t.cb] == 0;
        t.deduction = deductions;
        if (income && t.label == TLabel::None)
            t.label = TLabel::Balance;
    }
}

// N×M: 150円×3, 600×5, 12,800円×2名, @280×2, 3本 ×128円. When the line shows
// the result after them, the result is the amount and the factors are working.
void TAmountReader::TState::Products(const TChars& c, TLine& out)
{
    const TMoneyWords& m = Money();
    auto& ts = out.tokens;
    const auto factor = [](const TToken& t) {
        return t.parsed && (!t.decided || t.reading == TReading::Count || t.reading == TReading::UnitPrice);
    };
    for (std::size_t k = 0; k + 1 < ts.size(); ++k) {
        TToken &a = ts[k], &b = ts[k + 1];
        if (!factor(a) || !factor(b))
            continue;
        // Between them: a counter or 円, blanks, one sign of multiplication.
        std::size_t ops = 0, q = a.ce;
        bool ok = true;
        for (; q < b.cb && ok; ++q) {
            const TCode x = c.code[q];
            if (x == m.times || x == '*' || ((x == 'x' || x == 'X') && !IsAsciiLetter(c.at(q + 1))))
                ++ops;
            else if (!IsBlankCode(x) && !(x > 0xFF && ops == 0 && q - a.ce < 3) &&
                     !(IsAsciiLetter(x) && ops == 0 && q - a.ce < 4) && !(x == '(' && ops == 1))
                ok = false;
        }
        if (!ok || ops != 1)
            continue;
        // A size, not a sum: 100×200cm, or ラグ 185×185 beside its price in 円.
        bool priced = false;
        for (const TToken& other : ts)
            priced = priced || (&other != &a && &other != &b && other.yen && other.parsed);
        const bool size = (IsAsciiLetter(c.at(b.ce)) && !a.yen && !b.yen) ||
                          (priced && !a.yen && !b.yen && a.cb > 0 && c.code[a.cb - 1] != m.at);
        if (size) {
            a.reading = b.reading = TReading::Count;
            a.decided = b.decided = true;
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
        // A result on the line: its last number, after them, when it is
        // no operand itself (= 384円, a price at the end; not 10 ÷ 4).
        const std::size_t r = ts.size() - 1;
        std::size_t back = ts[r].cb;
        while (back > 0 && IsBlankCode(c.code[back - 1]))
            --back;
        const TCode op = back > 0 ? c.code[back - 1] : 0;
        const bool operand = op == m.times || op == m.divide || op == '*' || op == '/' || op == 'x' || op == 'X';
        // It is what N×M comes to, to the yen, or stands after =.
        bool equals = false;
        for (std::size_t e = std::max(b.ce, ts[r].cb > 8 ? ts[r].cb - 8 : 0); e < ts[r].cb && !equals; ++e)
            equals = c.code[e] == '=';
        TDecimal off = *product;
        off.Add(ts[r].value.Negated());
        if (off.Negative())
            off = off.Negated();
        TDecimal one = TDecimal::Integer(1);
        one.Add(off.Negated());
        const bool near = !one.Negative();
        if (r > k + 1 && ts[r].parsed && (!ts[r].decided || ts[r].reading == TReading::UnitPrice) && !operand &&
            (near || equals)) {
            a.reading = b.reading = TReading::Working;
            a.decided = b.decided = true;
            k = r - 1;
            continue;
        }
        price->reading = TReading::Product;
        price->decided = true;
        price->amount = *product;
        price->factor = count->value;
        count->reading = TReading::Count;
        count->decided = true;
        k += 1;
    }
    // A purchase line whose last amount is two earlier numbers multiplied:
    // りんご 3 120 360. A count and a unit price with no result make one.
    std::vector<std::size_t> open;
    for (std::size_t k = 0; k < ts.size(); ++k)
        if (ts[k].parsed && !ts[k].negative &&
            (!ts[k].decided || ts[k].reading == TReading::Count || ts[k].reading == TReading::UnitPrice))
            open.push_back(k);
    // Tried on a purchase line's few numbers only: every pair is multiplied.
    if (open.size() >= 3 && open.size() <= 6 && !ts[open.back()].decided) {
        TToken& result = ts[open.back()];
        for (std::size_t i = 0; i + 1 < open.size(); ++i)
            for (std::size_t j = i + 1; j + 1 < open.size(); ++j) {
                const auto p = ts[open[i]].value.Times(ts[open[j]].value);
                if (p && *p == result.value && !result.value.IsZero()) {
                    for (const std::size_t f : {open[i], open[j]}) {
                        ts[f].reading = TReading::Working;
                        ts[f].decided = true;
                    }
                    i = j = open.size();
                }
            }
    }
    // A purchase line counts one amount, its price: a small whole number
    // before a larger one is how many (ヨーグルト 2 316, ビール 7 3,850).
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
                &t < last) {
                t.reading = TReading::Count;
                t.decided = true;
            }
        }
    }
    std::size_t units = 0, counts = 0, free = 0;
    TToken *unit = nullptr, *count = nullptr;
    for (TToken& t : ts) {
        if (t.decided && t.reading == TReading::UnitPrice && t.parsed)
            ++units, unit = &t;
        else if (t.decided && t.reading == TReading::Count && t.parsed)
            ++counts, count = &t;
        else if (!t.decided && t.parsed)
            ++free;
    }
    if (units == 1 && counts == 1 && free == 0 && out.tokens.size() == 2) {
        if (const auto p = unit->value.Times(count->value)) {
            unit->reading = TReading::Product;
            unit->amount = *p;
            unit->factor = count->value;
        }
    }
}

void TAmountReader::TState::AddLine(std::string_view text)
{
    const TMoneyWords& m = Money();
    // Lines and their tokens are reused from block to block: no allocation per line.
    TLine& line = current;
    line.tokens.clear();
    line.labelled = false;
    line.header = -1;
    line.number = lineNumber++;
    DecodeLine(text, chars);
    bool blank = true, hasDigit = false;
    for (const TCode x : chars.code) {
        blank = blank && IsBlankCode(x);
        hasDigit = hasDigit || IsDigit(x);
    }
    if (chars.japanese) {
        blockOnTop = blockOnTop || ContainsAny(chars, 0, chars.size(), m.onTop);
        blockInside = blockInside || ContainsAny(chars, 0, chars.size(), m.inside);
    }

    // Sections of a pay slip: deductions count against the pay.
    if (!hasDigit && !blank) {
        counting = ContainsAny(chars, 0, chars.size(), m.countSection);
        if (ContainsAny(chars, 0, chars.size(), m.incomeSection))
            income = true;
        else if (ContainsAny(chars, 0, chars.size(), m.spendingSection))
            income = false;
        if (ContainsAny(chars, 0, chars.size(), m.deductionSection))
            deductions = true;
        else if (ContainsAny(chars, 0, chars.size(), m.paymentSection))
            deductions = false;
    }
    if (blank) {
        deductions = counting = false;
        if (++blankRun >= 2)
            closed = false;
    } else {
        blankRun = 0;
    }

    const TLineCorrection* fix = corrections ? corrections(line.number, text) : nullptr;
    if (ReadHeader(chars, text, fix)) {
        // A header has no numbers to read.
    } else if (table.active && hasDigit) {
        const std::vector<TField> fields = SplitFields(chars, table.sep);
        const bool summary =
            ContainsAny(chars, 0, chars.size(), m.stated) || ContainsAny(chars, 0, chars.size(), m.rowTotals);
        const bool fits = table.sep == ' ' ? fields.size() >= 2 : fields.size() + 1 >= table.columns.size();
        if (summary || !fits) {
            table.active = false;
            totalRow = summary;
        } else {
            table.rows = true;
            // Blanks cut a row by runs of two or more; when they cut it into
            // another count of fields, a number is in the column it stands
            // under most, or nearest to.
            const bool aligned = table.sep != ' ' || fields.size() == table.columns.size();
            Tokenize(chars, fields, true, line);
            if (!aligned) {
                ScreenColumns(chars, screen);
                for (TToken& tk : line.tokens) {
                    const long left = static_cast<long>(screen[tk.db]), right = static_cast<long>(screen[tk.de]);
                    long best = LONG_MIN;
                    for (std::size_t col = 0; col < table.starts.size(); ++col) {
                        const long from = static_cast<long>(table.starts[col]), to = static_cast<long>(table.ends[col]);
                        // The overlap, or minus the gap between them.
                        const long fit = std::min(right, to) - std::max(left, from);
                        if (fit > best) {
                            best = fit;
                            tk.field = static_cast<int>(col);
                        }
                    }
                }
            }
            for (TToken& t : line.tokens) {
                const TColumn col = t.field >= 0 && static_cast<std::size_t>(t.field) < table.columns.size()
                                        ? table.columns[static_cast<std::size_t>(t.field)]
                                        : TColumn::Other;
                t.column = col;
            }
            ClassifyLine(chars, line);
            // A row of one number (値引, 送料) is an amount whatever column it stands under.
            std::size_t parsed = 0;
            for (const TToken& t : line.tokens)
                parsed += t.parsed ? 1 : 0;
            if (parsed == 1)
                for (TToken& t : line.tokens)
                    if (t.parsed && !t.decided && t.column != TColumn::Balance && t.column != TColumn::PaidIn &&
                        (t.label == TToken::TLabel::None || t.label == TToken::TLabel::Discount))
                        t.column = TColumn::Sum;
            // Two numbers in the money column (260×2 520): the last is the amount.
            TToken* lastSum = nullptr;
            for (TToken& t : line.tokens)
                if (t.column == TColumn::Sum && t.parsed)
                    lastSum = &t;
            for (TToken& t : line.tokens)
                if (t.column == TColumn::Sum && &t != lastSum)
                    t.column = TColumn::Working;
            for (TToken& t : line.tokens) {
                if (t.decided && t.reading != TReading::Count && t.reading != TReading::UnitPrice &&
                    t.reading != TReading::Code)
                    continue;  // a date, a phone number: what it is, whatever its column
                t.decided = true;
                switch (t.column) {
                case TColumn::Sum:
                    t.decided = !t.parsed;
                    t.reading = t.parsed ? TReading::Amount : TReading::Code;
                    t.label = TToken::TLabel::None;
                    break;
                case TColumn::PaidIn:
                    t.reading = TReading::OtherColumn;
                    if (t.parsed) {
                        if (!totals.paidIn)
                            totals.paidIn = TDecimal();
                        totals.paidIn->Add(t.value);
                    }
                    break;
                case TColumn::Balance: t.reading = TReading::Balance; break;
                case TColumn::Count: t.reading = TReading::Count; break;
                case TColumn::UnitPrice: t.reading = TReading::UnitPrice; break;
                case TColumn::Date: t.reading = TReading::Date; break;
                case TColumn::Working: t.reading = TReading::Working; break;
                default:
                    t.reading = t.decided && t.reading != TReading::Amount ? t.reading : TReading::OtherColumn;
                    break;
                }
            }
            if (onNumber) {
                if (blockHeaders.empty() || blockHeaders.back() != table.header)
                    blockHeaders.push_back(table.header);
                line.header = static_cast<int>(blockHeaders.size() - 1);
            }
            Keep(text, fix);
            return;
        }
    }
    if (blank && table.active && table.rows)
        table.active = false;
    Tokenize(chars, {TField{0, chars.size()}}, false, line);
    ClassifyLine(chars, line);
    Products(chars, line);
    if (totalRow) {
        for (TToken& t : line.tokens)
            if (!t.decided && t.label == TToken::TLabel::None)
                t.label = TToken::TLabel::Summary;
        totalRow = false;
    }
    // 2,904 → クーポン-200で 2,704: what the arrow leads to is the amount, the rest its working.
    {
        std::size_t arrow = SIZE_MAX;
        for (std::size_t q = 0; q < chars.size(); ++q)
            if (std::find(m.arrows.begin(), m.arrows.end(), chars.code[q]) != m.arrows.end())
                arrow = q;
        TToken* last = nullptr;
        bool before = false;
        for (TToken& t : line.tokens) {
            if (t.decided || !t.parsed)
                continue;
            before = before || t.ce <= arrow;
            if (t.cb > arrow)
                last = &t;
        }
        // Not when what follows is a discount: 2,790円 ポイント300円分つかった→ -300.
        if (arrow != SIZE_MAX && before && last != nullptr && last->label == TToken::TLabel::None && !last->negative)
            for (TToken& t : line.tokens)
                if (!t.decided && t.parsed && &t != last) {
                    t.reading = TReading::Working;
                    t.decided = true;
                }
    }
    Keep(text, fix);
}

// Puts a line with numbers in the block, its numbers' bytes, texts and columns
// taken while its characters are at hand; reads the block when it is full.
void TAmountReader::TState::Keep(std::string_view text, const TLineCorrection* fix)
{
    TLine& line = current;
    std::size_t column = 0, at = 0;
    for (TToken& t : line.tokens) {
        t.begin = chars.byte[t.cb];
        t.end = chars.byte[t.ce];
        if (!onNumber && fix == nullptr)
            continue;  // nobody asks where the numbers are
        if (onNumber) {
            t.text = blockText.size();
            blockText.append(text.substr(t.begin, t.end - t.begin));
        }
        for (; at < t.begin; ++column)
            at += IsCp932LeadByte(static_cast<unsigned char>(text[at])) && at + 1 < text.size() ? 2 : 1;
        t.at = column;
        if (fix == nullptr)
            continue;
        t.hand = fix->leaveLine ? TToken::THand::Leave : TToken::THand::None;
        for (const auto& [col, count] : fix->numbers)
            if (col == column)
                t.hand = count ? TToken::THand::Count : TToken::THand::Leave;
    }
    if (!line.tokens.empty()) {
        if (blockUsed == block.size())
            block.emplace_back();
        std::swap(block[blockUsed++], line);
    }
    ++blockLines;
    blockBytes += text.size();
    if (blockLines >= kBlockLines || blockBytes >= kBlockBytes)
        Flush();
}

// The roles that need the lines around: a tax on top, totals, sums.
void TAmountReader::TState::Settle(TLine& line, bool taxOnTop, const std::optional<TDecimal>& statedAhead)
{
    using TLabel = TToken::TLabel;
    std::size_t money = 0;
    for (const TToken& t : line.tokens)
        money += !t.decided ? 1 : 0;
    for (TToken& t : line.tokens) {
        if (t.decided) {
            if (closed && IsCounted(t.reading))
                t.reading = TReading::Balance;
            if (IsCounted(t.reading) && !t.amount.IsZero()) {
                running.Add(t.amount);
                ++runningCount;
            }
            continue;
        }
        TReading r = TReading::Amount;
        switch (t.label) {
        case TLabel::Discount: r = TReading::Discount; break;
        case TLabel::Inside:
        case TLabel::Summary: r = TReading::Summary; break;
        case TLabel::Stated:
            r = TReading::Summary;
            if (money >= 1) {
                lastStated = t.value;
                closed = closed || runningCount > 1;
            }
            break;
        case TLabel::Balance: r = TReading::Balance; break;
        case TLabel::Tax: {
            // On top when the text says so, or when the total further down is
            // the prices and it; inside when the total is the prices alone.
            bool top = taxOnTop;
            if (statedAhead) {
                TDecimal with = running;
                with.Add(t.value);
                if (with == *statedAhead)
                    top = true;
                else if (running == *statedAhead)
                    top = false;
            }
            r = top ? TReading::Tax : TReading::Summary;
            break;
        }
        case TLabel::None: break;
        }
        // A number that repeats a stated total, or stands alone on a line without
        // words and sums what is above it.
        if (r == TReading::Amount && !t.negative) {
            if ((lastStated && t.value == *lastStated) ||
                (!line.labelled && money == 1 && runningCount >= 2 && t.value == running))
                r = TReading::Summary;
        }
        if (r == TReading::Amount && (t.negative || t.deduction))
            r = TReading::Discount;
        // A discount after the total still changes what is paid (ポイント利用).
        if (closed && IsCounted(r) && r != TReading::Discount)
            r = TReading::Balance;
        t.reading = r;
        if (IsCounted(r)) {
            t.amount = t.value;
            if (r == TReading::Discount && !t.value.Negative())
                t.amount = t.value.Negated();
            running.Add(t.amount);
            ++runningCount;
        } else if (r == TReading::Summary && t.label == TLabel::Stated) {
            // A subtotal leaves the list open: its tax is weighed against all of it.
            running = TDecimal();
            runningCount = 0;
        }
    }
}

void TAmountReader::TState::Flush()
{
    // What the block says of its tax, and the totals it states, looked at ahead of the lines.
    std::vector<std::optional<TDecimal>>& statedFrom = statedOfLines;
    statedFrom.assign(blockUsed + 1, std::nullopt);
    for (std::size_t i = blockUsed; i-- > 0;) {
        statedFrom[i] = statedFrom[i + 1];
        TLine& line = block[i];
        std::size_t money = 0;
        const TToken* only = nullptr;
        for (const TToken& t : line.tokens)
            if (!t.decided)
                ++money, only = &t;
        if (money == 1 && only->label == TToken::TLabel::Stated)
            statedFrom[i] = only->value;
    }
    // A receipt prints N×M on one line and its result alone on the next.
    for (std::size_t i = 0; i + 1 < blockUsed; ++i) {
        TLine &line = block[i], &next = block[i + 1];
        if (next.number != line.number + 1)
            continue;
        TToken* lone = nullptr;
        std::size_t open = 0;
        for (TToken& t : next.tokens)
            if (!t.decided && t.parsed)
                ++open, lone = &t;
        if (open != 1)
            continue;
        for (TToken& t : line.tokens)
            if (t.decided && t.reading == TReading::Product && t.amount == lone->value)
                t.reading = TReading::Working;
    }
    const bool taxOnTop = blockOnTop || !blockInside;
    TAmountNumber n;
    for (std::size_t i = 0; i < blockUsed; ++i) {
        TLine& line = block[i];
        Settle(line, taxOnTop, statedFrom[i + 1]);
        for (TToken& t : line.tokens) {
            if (t.hand == TToken::THand::Leave) {
                t.reading = TReading::Excluded;
            } else if (t.hand == TToken::THand::Count && t.parsed && !IsCounted(t.reading)) {
                t.reading = TReading::Amount;
            }
            n.amount = TDecimal();
            if (IsCounted(t.reading)) {
                n.amount = t.reading == TReading::Product || t.reading == TReading::Discount ? t.amount : t.value;
                totals.total.Add(n.amount);
            }
            if (!onNumber)
                continue;  // the total alone is asked for
            n.line = line.number;
            n.begin = t.begin;
            n.end = t.end;
            n.text.assign(blockText, t.text, t.end - t.begin);
            n.column = t.at;
            n.reading = t.reading;
            n.factor = t.factor;
            n.field = line.header >= 0 ? t.field : -1;
            if (line.header >= 0)
                n.header = blockHeaders[static_cast<std::size_t>(line.header)];
            else
                n.header.clear();
            onNumber(n);
        }
    }
    if (lastStated)
        totals.stated = lastStated;
    blockUsed = blockBytes = blockLines = 0;
    blockText.clear();
    blockHeaders.clear();
    // A sum checked against the lines above stays within its block, so that
    // a block reads the same however the blocks before it changed.
    running = TDecimal();
    runningCount = 0;
    blockOnTop = blockInside = false;
}

TAmountReader::TAmountReader(TOnNumber onNumber) : FState(std::make_unique<TState>(std::move(onNumber))) {}
TAmountReader::~TAmountReader() = default;
TAmountReader::TAmountReader(TAmountReader&&) noexcept = default;
TAmountReader& TAmountReader::operator=(TAmountReader&&) noexcept = default;

void TAmountReader::AddLine(std::string_view line) { FState->AddLine(line); }

const TAmountTotals& TAmountReader::Finish()
{
    FState->Flush();
    return FState->totals;
}

void TAmountReader::SetCorrections(TCorrectionsOf corrections) { FState->corrections = std::move(corrections); }

void TAmountReader::EndBlock() { FState->Flush(); }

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
