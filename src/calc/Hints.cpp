#include "calc/Hints.h"

#include <algorithm>
#include <bitset>
#include <initializer_list>

#include "calc/WidthStep.h"
#include "rtl/Codec.h"

namespace kelvoro {

const std::array<THintRule, kHintKinds> kHintRules = {{
    {THintKind::Comma,
     "comma",
     "カンマ",
     "a single comma between the digits of two items: digit grouping the report reads as two numbers",
     {"家賃 【78】,000", "1,【980】円", "【１２】，８００", "", "", ""},
     {"1, 2", "78000", "a,1", ""}},
    {THintKind::Date,
     "date",
     "日付",
     "year/month/day with - / or . (year 1900-2199), month/day with two digits each or a weekday after, "
     "the numbers of 年 月 日 and of an era (令和8年, R8.12.16)",
     {"【2026/12/16】 18:42", "【２０２６－１２－１６】", "【12/16】", "2026年【12】月16日", "令和【8】年12月16日",
      "R【8.12.16】"},
     {"1/2", "12.5*(3-1)/4", "3/15", ""}},
    {THintKind::Time,
     "time",
     "時刻",
     "hours:minutes(:seconds) with two-digit minutes, and the numbers of 時 分 秒 (not 時間)",
     {"【18】:42", "18:【42】:05", "【18】時42分", "18時【42】分", "", ""},
     {"2:3", "2時間 600", "", ""}},
    {THintKind::Phone,
     "phone",
     "電話番号",
     "0 and 9 or 10 more digits in three groups with hyphens or brackets, or a number starting with 0 after "
     "電話, TEL or ℡",
     {"【03-1234-5678】", "【090-1234-5678】", "【0120-123-456】", "【(03)1234-5678】", "TEL 【0312345678】",
      "電話：【03-1234-5678】"},
     {"1000-200-300", "03-12", "300-150", ""}},
    {THintKind::Postal,
     "postal",
     "郵便番号",
     "three digits, a hyphen and four digits (or seven digits) after 〒 or 郵便番号",
     {"〒【160-0022】", "郵便番号 【160-0022】", "〒 【1600022】", "", "", ""},
     {"160-0022", "500-300", "", ""}},
    {THintKind::Percent,
     "percent",
     "割合",
     "a number followed by %, ％ or 割",
     {"【8】%", "【10】％引き", "【3】割引", "消費税【(8】%)", "", ""},
     {"8", "80円", "", ""}},
    {THintKind::Summary,
     "summary",
     "合計の行",
     "the numbers after a label that sums or settles other lines: 小計, 合計, 総計, 計, 税, 消費税, 内税, 外税, "
     "対象, お預り, 預り, お釣り, 釣銭, 現計, 値引, 割引 and their usual spellings",
     {"小計 【3000】", "合計 ￥【3300】", "お預り 【5000】", "お釣り 【1700】", "消費税 【300】", "計 【1200】"},
     {"時計 12000", "計算 5", "税込 500", ""}},
    {THintKind::Code,
     "code",
     "番号",
     "10 or more digits, or a number after No., №, 番号, レジ, 伝票 or 責",
     {"【12345678901】", "No. 【1234】", "レジ【2】", "伝票番号 【4567】", "責【105】", ""},
     {"123456789", "Note 5", "番号なし 500", ""}},
    {THintKind::Address,
     "address",
     "番地",
     "1-2, 1-2-3 after a place name (都 道 府 県 区 市 町 村 丁目) or on a line with 〒 or 郵便番号, and a number "
     "before 丁目 or 番地",
     {"東京都新宿区西新宿【2-8-1】", "新宿区【１－２－３】", "〒160-0022 新宿【1-2-3】", "【2】丁目", "", ""},
     {"1-2-3", "10-3", "", ""}},
    {THintKind::Quantity,
     "quantity",
     "数量",
     "a number followed by a counter or a unit (個 本 枚 袋 箱 点 人 回 件 冊 杯 泊, ml L g kg cm mm m km), "
     "or after × or x with no number before it",
     {"りんご 【3】個", "牛乳 【1】L", "【500】ml", "食パン 【6】枚切", "コーヒー ×【2】", ""},
     {"3LDK 80000", "500円", "本 1200", ""}},
    {THintKind::Times,
     "times",
     "掛け算・割り算の記号",
     "two numbers with ×, x or ÷ between them, which the report does not take as operators",
     {"【120】×3", "120×【3】", "【4】 x 2", "【10】÷4", "", ""},
     {"120*3", "Box 2", "×2", ""}},
    {THintKind::Sign,
     "sign",
     "離れた符号",
     "a minus or plus standing alone before a number, parted from it by ¥, ￥, $ (or any character code page 932 "
     "lacks), or by blanks at the start of a line",
     {"【-】¥110", "-￥【110】", "【+】$5", "【-】 300", "", ""},
     {"¥-110", "昼食 - 850", "-110", ""}},
}};

const std::array<std::string_view, 10> kPlainLines = {
    "昼食 850",    "電車 ２３０円", "家賃 78000", "12.5*(3-1)/4", "コーヒー ¥500",
    "書籍 1580円", "￥3000",        "-500",       "本 1200",      "交通費 (230+230)*2",
};

namespace {

using TCode = std::uint16_t;

// A line read character by character, full-width forms folded to ASCII as
// the report folds them: an ASCII character is its byte, any other the two
// bytes of its code page 932 form.
struct TChars {
    std::vector<TCode> code;
    std::vector<std::uint32_t> byte;    // where each starts; one more for the end
    std::vector<std::uint32_t> charAt;  // for each byte, the character it belongs to; one more for the end
    bool japanese = false;              // a character beyond ASCII and half-width kana
    std::size_t size() const { return code.size(); }
    TCode at(std::size_t i) const { return i < code.size() ? code[i] : 0; }
};

void Decode(std::string_view line, TChars& out)
{
    // Written by index into buffers kept from line to line: every line of a
    // loaded text comes here.
    const std::size_t size = line.size();
    out.code.resize(size);
    out.byte.resize(size + 1);
    out.charAt.resize(size + 1);
    out.japanese = false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
    std::size_t n = 0;
    for (std::size_t i = 0; i < size; ++n) {
        out.byte[n] = static_cast<std::uint32_t>(i);
        if (bytes[i] < 0x80) {
            out.code[n] = bytes[i];
            out.charAt[i++] = static_cast<std::uint32_t>(n);
            continue;
        }
        const TWidthStep step = NormalizeNonAscii(bytes + i, size - i);
        const TCode code =
            step.count == 1 ? TCode{step.bytes[0]} : static_cast<TCode>((step.bytes[0] << 8) | step.bytes[1]);
        out.code[n] = code;
        out.japanese = out.japanese || code > 0xFF;
        for (std::size_t k = 0; k < step.consumed; ++k)
            out.charAt[i + k] = static_cast<std::uint32_t>(n);
        i += step.consumed;
    }
    out.code.resize(n);
    out.byte[n] = static_cast<std::uint32_t>(size);
    out.byte.resize(n + 1);
    out.charAt[size] = static_cast<std::uint32_t>(n);
}

using TWord = std::vector<TCode>;

TWord Word(std::string_view utf8)
{
    TChars chars;
    Decode(Utf8ToCp932(utf8), chars);
    return chars.code;
}

std::vector<TWord> Words(std::initializer_list<std::string_view> utf8)
{
    std::vector<TWord> words;
    for (const std::string_view w : utf8)
        words.push_back(Word(w));
    return words;
}

// The characters and words the rules look for, in their folded form.
struct TCodes {
    TCode year = Word("年")[0], month = Word("月")[0], day = Word("日")[0];
    TCode hour = Word("時")[0], minute = Word("分")[0], second = Word("秒")[0], between = Word("間")[0];
    TCode postalMark = Word("〒")[0], wari = Word("割")[0];
    TCode times = Word("×")[0], divide = Word("÷")[0];
    std::vector<TCode> weekdays = Word("月火水木金土日");
    std::vector<TWord> eras = Words({"令和", "平成", "昭和"});
    TWord postalLabel = Word("郵便番号");
    std::vector<TWord> phoneLabels = Words({"電話", "TEL", "Tel", "tel", "℡"});
    std::vector<TWord> codeLabels = Words({"No", "NO", "no", "№", "番号", "レジ", "伝票", "責"});
    std::vector<TCode> places = Word("都道府県区市町村");
    TWord chome = Word("丁目"), banchi = Word("番地");
    std::vector<TWord> summaries =
        Words({"小計", "合計", "総計", "現計", "お会計", "消費税", "内税", "外税", "税額", "対象", "預り", "預かり",
               "お釣", "釣銭", "釣り銭", "おつり", "値引", "割引"});
    // Labels that are summaries only as words of their own: 時計 or 税込 are not.
    std::vector<TCode> summaryAlone = Word("計税");
    std::vector<TCode> counters = Word("個本枚袋箱点人回件冊杯泊");
    std::vector<std::string_view> units = {"ml", "mL", "L", "l", "g", "kg", "mg", "cm", "mm", "m", "km"};

    // Sets of characters, looked up once per character or item instead of
    // going through the lists above: the first characters of the summary
    // labels, of place names and postal marks, the last ones of the labels a
    // code follows, the counters.
    using TSet = std::bitset<65536>;
    static TSet SetOf(const std::vector<TCode>& codes, const std::vector<TWord>& words = {}, bool last = false)
    {
        TSet set;
        for (const TCode c : codes)
            set.set(c);
        for (const TWord& w : words)
            set.set(last ? w.back() : w.front());
        return set;
    }
    TSet summaryFirst = SetOf(summaryAlone, summaries);
    TSet placeStart = SetOf(places, {TWord{postalMark}, chome, postalLabel});
    TSet codeLabelEnd = SetOf({}, codeLabels, true);
    TSet counterSet = SetOf(counters);
    TSet lineMark = summaryFirst | placeStart;
};

const TCodes& Codes()
{
    static const TCodes codes;
    return codes;
}

bool IsDigit(TCode c) { return c >= '0' && c <= '9'; }
bool IsLetter(TCode c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsBlank(TCode c) { return c == ' ' || c == '\t'; }
bool Contains(const std::vector<TCode>& set, TCode c) { return std::find(set.begin(), set.end(), c) != set.end(); }

bool AllDigits(std::string_view t)
{
    return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The value of a run of at most nine digits.
int Value(std::string_view digits)
{
    int v = 0;
    for (const char c : digits.substr(0, 9))
        v = v * 10 + (c - '0');
    return v;
}

// The digit groups of `t` between `sep` characters, at most five; none when
// anything else is in it, a group is empty or there are more. Found for
// every item of a text being loaded, so kept off the heap.
struct TGroups {
    std::array<std::string_view, 5> g;
    std::size_t size = 0;
    std::string_view operator[](std::size_t i) const { return g[i]; }
    std::size_t Digits() const
    {
        std::size_t n = 0;
        for (std::size_t i = 0; i < size; ++i)
            n += g[i].size();
        return n;
    }
};

TGroups Groups(std::string_view t, char sep)
{
    TGroups groups;
    for (std::size_t start = 0;;) {
        const std::size_t end = std::min(t.find(sep, start), t.size());
        const std::string_view g = t.substr(start, end - start);
        if (!AllDigits(g) || groups.size == groups.g.size())
            return {};
        groups.g[groups.size++] = g;
        if (end == t.size())
            return groups;
        start = end + 1;
    }
}

bool IsMonth(std::string_view g) { return g.size() <= 2 && Value(g) >= 1 && Value(g) <= 12; }
bool IsDay(std::string_view g) { return g.size() <= 2 && Value(g) >= 1 && Value(g) <= 31; }

// The items as the rules see them.
struct TItem {
    std::size_t begin, end;  // characters
    std::string_view text;   // as the report reads it
    bool digits;             // nothing but digits, as most items are
    char sep;                // its first character that is no digit; 0 for none
};

class THintFinder {
public:
    THintFinder(const TChars& chars, const std::vector<TItem>& FItems, std::vector<THints>& hints)
        : FChars(chars), FItems(FItems), FCodes(Codes()), FHints(hints)
    {
        FHints.assign(FItems.size(), 0);
    }

    void Run()
    {
        ReadLine();
        for (std::size_t k = 0; k < FItems.size(); ++k)
            Item(k);
        for (std::size_t k = 0; k + 1 < FItems.size(); ++k)
            Pair(k);
        Clock();
        Times();
    }

private:
    const TChars& FChars;
    const std::vector<TItem>& FItems;
    const TCodes& FCodes;
    std::vector<THints>& FHints;
    std::size_t FSummaryFrom = SIZE_MAX;  // items from this character on are a summary's
    std::size_t FFirstPlace = SIZE_MAX, FPostalLabel = SIZE_MAX;

    void Add(std::size_t k, THintKind kind) { FHints[k] |= HintBit(kind); }
    TCode Before(std::size_t k, std::size_t back = 1) const
    {
        return FItems[k].begin >= back ? FChars.at(FItems[k].begin - back) : 0;
    }
    TCode After(std::size_t k, std::size_t ahead = 0) const { return FChars.at(FItems[k].end + ahead); }

    bool WordAt(std::size_t at, const TWord& word) const
    {
        if (at + word.size() > FChars.size() || FChars.code[at] != word[0])
            return false;
        return std::equal(word.begin(), word.end(), FChars.code.begin() + static_cast<std::ptrdiff_t>(at));
    }
    // The label a number follows: one of `words` ending where blanks, colons,
    // # and points before item k end.
    bool LabelBefore(std::size_t k, const std::vector<TWord>& words) const
    {
        std::size_t end = FItems[k].begin;
        while (end > 0 && (IsBlank(FChars.code[end - 1]) || FChars.code[end - 1] == ':' ||
                           FChars.code[end - 1] == '#' || FChars.code[end - 1] == '.'))
            --end;
        if (end == 0 || (&words == &FCodes.codeLabels && !FCodes.codeLabelEnd[FChars.code[end - 1]]))
            return false;
        for (const TWord& w : words)
            if (end >= w.size() && WordAt(end - w.size(), w) &&
                !(IsLetter(w[0]) && end > w.size() && IsLetter(FChars.code[end - w.size() - 1])))
                return true;
        return false;
    }

    // What the rules ask of the whole line, found in one pass: where the first
    // summary label ends, where the first place name (or 〒) and 郵便番号 stand.
    void ReadLine()
    {
        if (!FChars.japanese)
            return;  // every label, place and mark is Japanese
        for (std::size_t i = 0; i < FChars.size(); ++i) {
            const TCode code = FChars.code[i];
            if (!FCodes.lineMark[code])
                continue;  // most characters start nothing the line is asked about
            if (FFirstPlace == SIZE_MAX && FCodes.placeStart[code] &&
                (Contains(FCodes.places, code) || code == FCodes.postalMark || WordAt(i, FCodes.chome)))
                FFirstPlace = i;
            if (FPostalLabel == SIZE_MAX && WordAt(i, FCodes.postalLabel))
                FPostalLabel = i;
            if (FSummaryFrom == SIZE_MAX && FCodes.summaryFirst[code])
                FindSummaryAt(i);
        }
    }

    // Where a summary label starting at character i ends, if one does.
    void FindSummaryAt(std::size_t i)
    {
        for (const TWord& w : FCodes.summaries) {
            if (WordAt(i, w)) {
                FSummaryFrom = i + w.size();
                break;
            }
        }
        // 計 and 税 alone, not inside 時計 or 税込.
        if (Contains(FCodes.summaryAlone, FChars.code[i]) && (i == 0 || FChars.code[i - 1] <= 0xFF) &&
            FChars.at(i + 1) <= 0xFF)
            FSummaryFrom = std::min(FSummaryFrom, i + 1);
    }

    bool IsPhone(std::size_t k) const
    {
        const std::string_view t = FItems[k].text;
        TGroups g;
        if (t.starts_with('(')) {
            const std::size_t close = t.find(')');
            if (close == std::string_view::npos)
                return false;
            // (03)1234-5678: the area code in brackets, then two groups.
            const TGroups rest = Groups(t.substr(close + 1), '-');
            if (rest.size != 2 || !AllDigits(t.substr(1, close - 1)))
                return false;
            g.g = {t.substr(1, close - 1), rest[0], rest[1]};
            g.size = 3;
        } else if (FItems[k].digits) {
            return t[0] == '0' && (t.size() == 10 || t.size() == 11) && LabelBefore(k, FCodes.phoneLabels);
        } else if (FItems[k].sep == '-') {
            g = Groups(t, '-');
        }
        return g.size == 3 && g[0].starts_with('0') && g[0].size() >= 2 && g[0].size() <= 5 && g[1].size() <= 4 &&
               g[2].size() >= 3 && g[2].size() <= 4 && g.Digits() >= 10 && g.Digits() <= 11;
    }

    bool PostalMarkBefore(std::size_t k) const
    {
        std::size_t end = FItems[k].begin;
        while (end > 0 && IsBlank(FChars.code[end - 1]))
            --end;
        return (end > 0 && FChars.code[end - 1] == FCodes.postalMark) || FPostalLabel < FItems[k].begin;
    }
    bool IsPostal(std::size_t k) const
    {
        const std::string_view t = FItems[k].text;
        if (FItems[k].digits)
            return t.size() == 7 && PostalMarkBefore(k);
        if (FItems[k].sep != '-')
            return false;
        const TGroups g = Groups(t, '-');
        const bool shape = g.size == 2 && g[0].size() == 3 && g[1].size() == 4;
        return shape && PostalMarkBefore(k);
    }

    bool WeekdayAfter(std::size_t k) const
    {
        return FItems[k].text.ends_with('(') && Contains(FCodes.weekdays, After(k)) && After(k, 1) == ')';
    }
    bool IsDateShape(std::size_t k) const
    {
        std::string_view t = FItems[k].text;
        const bool weekday = WeekdayAfter(k);
        if (weekday)
            t.remove_suffix(1);
        const char sep = FItems[k].sep;
        if (sep == '/' || sep == '-' || sep == '.') {
            const TGroups g = Groups(t, sep);
            if (g.size == 3 && IsMonth(g[1]) && IsDay(g[2])) {
                if (g[0].size() == 4 && Value(g[0]) >= 1900 && Value(g[0]) <= 2199)
                    return true;
                const TCode era = Before(k);
                if (g[0].size() <= 2 &&
                    (era == 'R' || era == 'H' || era == 'S' || era == 'r' || era == 'h' || era == 's'))
                    return !IsLetter(Before(k, 2));
            }
            if (sep == '/' && g.size == 2 && IsMonth(g[0]) && IsDay(g[1]))
                return weekday || (g[0].size() == 2 && g[1].size() == 2);
        }
        return false;
    }
    bool IsKanjiDate(std::size_t k) const
    {
        const std::string_view t = FItems[k].text;
        if (!FItems[k].digits)
            return false;
        const TCode after = After(k);
        if (after == FCodes.month)
            return IsMonth(t);
        if (after == FCodes.day)
            return IsDay(t) && Before(k) == FCodes.month;
        if (after != FCodes.year)
            return false;
        for (const TWord& era : FCodes.eras)
            if (FItems[k].begin >= era.size() && WordAt(FItems[k].begin - era.size(), era))
                return true;
        // A year is followed by its month.
        return k + 1 < FItems.size() && FItems[k + 1].begin == FItems[k].end + 1 && FItems[k + 1].end < FChars.size() &&
               FChars.code[FItems[k + 1].end] == FCodes.month;
    }

    bool IsKanjiTime(std::size_t k) const
    {
        const std::string_view t = FItems[k].text;
        if (!FItems[k].digits || t.size() > 2)
            return false;
        const TCode after = After(k);
        if (after == FCodes.hour)
            return Value(t) <= 47 && After(k, 1) != FCodes.between;
        if (after == FCodes.minute)
            return Value(t) <= 59 && Before(k) == FCodes.hour;
        if (after == FCodes.second)
            return Value(t) <= 59 && Before(k) == FCodes.minute;
        return false;
    }

    bool IsAddress(std::size_t k) const
    {
        const std::string_view t = FItems[k].text;
        if (FItems[k].digits)
            return WordAt(FItems[k].end, FCodes.chome) || WordAt(FItems[k].end, FCodes.banchi);
        if (FItems[k].sep != '-')
            return false;
        const TGroups g = Groups(t, '-');
        if (g.size < 2 || g.size > 4 ||
            std::any_of(g.g.begin(), g.g.begin() + static_cast<std::ptrdiff_t>(g.size),
                        [](std::string_view x) { return x.size() > 4; }))
            return false;
        return FFirstPlace < FItems[k].begin || FPostalLabel != SIZE_MAX;
    }

    bool IsNumber(std::string_view t) const
    {
        const std::size_t point = t.find('.');
        if (point == std::string_view::npos)
            return AllDigits(t);
        return point > 0 && AllDigits(t.substr(0, point)) && (point + 1 == t.size() || AllDigits(t.substr(point + 1)));
    }
    bool IsQuantity(std::size_t k) const
    {
        if (!FItems[k].digits && !IsNumber(FItems[k].text))
            return false;
        const TCode after = After(k);
        if (FCodes.counterSet[after])
            return true;
        std::size_t end = FItems[k].end;
        while (end < FChars.size() && IsLetter(FChars.code[end]))
            ++end;
        if (end > FItems[k].end) {
            std::string unit;
            for (std::size_t i = FItems[k].end; i < end; ++i)
                unit += static_cast<char>(FChars.code[i]);
            if (std::find(FCodes.units.begin(), FCodes.units.end(), unit) != FCodes.units.end())
                return true;
        }
        // ×2 or x2 with no number before the sign: how many, as receipts
        // write it; a longer number there is a price each.
        if (FItems[k].text.size() > 2)
            return false;
        const TCode before = Before(k);
        const bool sign = before == FCodes.times || ((before == 'x' || before == 'X') && !IsLetter(Before(k, 2)));
        if (!sign)
            return false;
        std::size_t i = FItems[k].begin - 1;
        while (i > 0 && IsBlank(FChars.code[i - 1]))
            --i;
        return k == 0 || FItems[k - 1].end != i;
    }

    bool IsCode(std::size_t k) const
    {
        const std::string_view t = FItems[k].text;
        if (FItems[k].digits && t.size() >= 10)
            return true;
        return LabelBefore(k, FCodes.codeLabels) &&
               (FItems[k].digits || (t.size() > 1 && t[0] == '.' && AllDigits(t.substr(1))));
    }

    void Item(std::size_t k)
    {
        // Most items are digits alone, most followed by no kanji: the rules
        // that need a separator, a kanji after or a sign before are asked only then.
        const bool shaped = !FItems[k].digits;
        const TCode after = After(k), before = Before(k);
        const bool kanjiAfter = after > 0xFF;
        const bool phone = IsPhone(k);
        const bool postal = !phone && IsPostal(k);
        const bool date = !phone && !postal && ((shaped && IsDateShape(k)) || (kanjiAfter && IsKanjiDate(k)));
        if (phone)
            Add(k, THintKind::Phone);
        if (postal)
            Add(k, THintKind::Postal);
        // A weekday's brackets, (水), are items of their own, or end the date's.
        const bool weekday = (FItems[k].text == "(" && WeekdayAfter(k)) ||
                             (FItems[k].text == ")" && Contains(FCodes.weekdays, before) && Before(k, 2) == '(');
        if (date || weekday)
            Add(k, THintKind::Date);
        if (kanjiAfter && IsKanjiTime(k))
            Add(k, THintKind::Time);
        if (!phone && !postal && !date && (shaped || kanjiAfter) && IsAddress(k))
            Add(k, THintKind::Address);
        if (!phone && !postal && IsCode(k))
            Add(k, THintKind::Code);
        if (after == '%' || after == FCodes.wari)
            Add(k, THintKind::Percent);
        if ((kanjiAfter || IsLetter(after) || before > 0xFF || before == 'x' || before == 'X') && IsQuantity(k))
            Add(k, THintKind::Quantity);
        if (FItems[k].begin >= FSummaryFrom)
            Add(k, THintKind::Summary);
    }

    // What lies between item k and the next.
    std::pair<std::size_t, std::size_t> Gap(std::size_t k) const { return {FItems[k].end, FItems[k + 1].begin}; }

    // Found once per line: asked of every sign, it would make a long line's pass quadratic.
    std::size_t FFirstNonBlank = SIZE_MAX;
    std::size_t FirstNonBlank()
    {
        if (FFirstNonBlank == SIZE_MAX) {
            FFirstNonBlank = 0;
            while (FFirstNonBlank < FChars.size() && IsBlank(FChars.code[FFirstNonBlank]))
                ++FFirstNonBlank;
        }
        return FFirstNonBlank;
    }

    void Pair(std::size_t k)
    {
        const TItem &a = FItems[k], &b = FItems[k + 1];
        const auto [from, to] = Gap(k);
        // A single comma between digits: grouping read as two numbers.
        if (to == from + 1 && FChars.code[from] == ',' && IsDigit(static_cast<TCode>(a.text.back())) &&
            IsDigit(static_cast<TCode>(b.text.front()))) {
            Add(k, THintKind::Comma);
            Add(k + 1, THintKind::Comma);
        }
        // A sign on its own before a number, parted from it by a currency or blanks.
        if ((a.text == "-" || a.text == "+") && to > from &&
            (IsDigit(static_cast<TCode>(b.text.front())) || b.text.front() == '.')) {
            bool parted = true, currency = false;
            for (std::size_t i = from; i < to && parted; ++i) {
                const TCode x = FChars.code[i];
                const bool money = x == '\\' || x == '$' || x == static_cast<TCode>(kUnmappable);
                currency = currency || money;
                parted = money || IsBlank(x);
            }
            if (parted && (currency || FirstNonBlank() >= a.begin)) {
                Add(k, THintKind::Sign);
                Add(k + 1, THintKind::Sign);
            }
        }
    }

    // Hours and minutes (and seconds): items joined by single colons, the
    // first a number of the hour, the rest two digits of a minute.
    void Clock()
    {
        for (std::size_t k = 0; k < FItems.size();) {
            std::size_t j = k;
            while (j + 1 < FItems.size() && FItems[j + 1].begin == FItems[j].end + 1 &&
                   FChars.code[FItems[j].end] == ':')
                ++j;
            const std::size_t n = j - k + 1;
            bool clock =
                (n == 2 || n == 3) && FItems[k].digits && FItems[k].text.size() <= 2 && Value(FItems[k].text) <= 47;
            for (std::size_t i = k + 1; i <= j && clock; ++i)
                clock = AllDigits(FItems[i].text) && FItems[i].text.size() == 2 && Value(FItems[i].text) <= 59;
            for (std::size_t i = k; i <= j && clock; ++i)
                Add(i, THintKind::Time);
            k = j + 1;
        }
    }

    void Times()
    {
        for (std::size_t k = 0; k + 1 < FItems.size(); ++k) {
            std::size_t from = FItems[k].end, to = FItems[k + 1].begin;
            while (from < to && IsBlank(FChars.code[from]))
                ++from;
            while (to > from && IsBlank(FChars.code[to - 1]))
                --to;
            if (to != from + 1)
                continue;
            const TCode op = FChars.code[from];
            const bool letter = op == 'x' || op == 'X';
            if (op != FCodes.times && op != FCodes.divide && !letter)
                continue;
            const std::string_view a = FItems[k].text, b = FItems[k + 1].text;
            const bool operands = (IsDigit(static_cast<TCode>(a.back())) || a.back() == ')') &&
                                  (IsDigit(static_cast<TCode>(b.front())) || b.front() == '(');
            if (operands) {
                Add(k, THintKind::Times);
                Add(k + 1, THintKind::Times);
            }
        }
    }
};

}  // namespace

void FindHints(std::string_view line, std::vector<TLineItem>& items, const std::vector<std::string_view>& texts)
{
    if (items.empty())
        return;
    // Every line of a text being loaded comes here: buffers kept from line to line.
    thread_local TChars chars;
    thread_local std::vector<TItem> seen;
    thread_local std::vector<THints> found;
    Decode(line, chars);
    seen.clear();
    const auto charOf = [&](std::size_t byte) { return std::size_t{chars.charAt[byte]}; };
    for (std::size_t k = 0; k < items.size(); ++k) {
        const std::string_view t = texts[k];
        const auto sep = std::find_if(t.begin(), t.end(), [](char c) { return c < '0' || c > '9'; });
        seen.push_back(TItem{charOf(items[k].begin), charOf(items[k].end), t, !t.empty() && sep == t.end(),
                             sep == t.end() ? '\0' : *sep});
    }
    THintFinder(chars, seen, found).Run();
    for (std::size_t k = 0; k < items.size(); ++k)
        items[k].hints = found[k];
}

std::string HintNames(THints hints)
{
    std::string names;
    for (const THintRule& rule : kHintRules) {
        if ((hints & HintBit(rule.kind)) == 0)
            continue;
        if (!names.empty())
            names += ',';
        names += rule.name;
    }
    return names.empty() ? std::string("-") : names;
}

namespace {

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

// How the report counted an item: 2026/12/16 as 2026÷12÷16.
std::string Counted(const std::string& typed, std::string_view text, TEvalError error)
{
    if (error != TEvalError::None)
        return typed + " は計算できず、足していません";
    if (AllDigits(text))
        return typed + " を数として足しています";
    std::string shown;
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
    return typed + " を " + shown + " として数えています";
}

constexpr std::string_view kNotAnAmount = "金額でないなら、この数を消すか、状態欄の「注意を除く」合計を見ます";

// The digits a comma split, joined: 78 and 000 as 78000.
std::string Joined(std::string_view line, const std::vector<TLineItem>& items, const std::vector<std::string>& texts,
                   std::size_t k)
{
    std::size_t first = k, last = k;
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
    const std::string message = EvalErrorMessage(error);
    const auto with = [&](std::string_view reason) { return message + ": " + std::string(reason); };
    switch (error) {
    case TEvalError::None:
        return {};
    case TEvalError::ZeroDivide:
        return with("0 で割っています");
    case TEvalError::InvalidOp:
        return with("0 を 0 で割っています");
    case TEvalError::Overflow:
        return with("数が大きすぎます");
    case TEvalError::Symbol: {
        // A point that does not follow the digits of a number, or a second one.
        bool inNumber = false, point = false;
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
    case TEvalError::Syntax:
        break;
    }
    const auto isOp = [](char ch) { return ch == '+' || ch == '-' || ch == '*' || ch == '/'; };
    const auto isDigit = [](char ch) { return (ch >= '0' && ch <= '9') || ch == '.'; };
    if (std::all_of(item.begin(), item.end(), [](char ch) { return ch == '+' || ch == '-'; }))
        return with("符号だけで数がありません");
    int depth = 0, deepest = 0;
    for (const char ch : item) {
        depth += ch == '(' ? 1 : ch == ')' ? -1 : 0;
        if (depth < 0)
            return with("開き括弧がありません");
        deepest = std::max(deepest, depth);
    }
    if (deepest > kMaxNesting)
        return with("括弧が深すぎます");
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
    if (isOp(item.back()))
        return with("最後の演算子の後に数がありません");
    if (depth > 0)
        return with("閉じ括弧がありません");
    return with("式の形になっていません");
}

std::string ItemNotes(std::string_view line, const std::vector<TLineItem>& items, std::size_t k)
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
    for (const THintRule& rule : kHintRules) {
        if ((item.hints & HintBit(rule.kind)) == 0)
            continue;
        const std::string looks = std::string(rule.label) + "のようです。";
        switch (rule.kind) {
        case THintKind::Comma:
            say("カンマで数が分かれています。カンマを消すと " + Joined(line, items, texts, k) + " です");
            break;
        case THintKind::Summary:
            say("ほかの行をまとめた行のようです。" + counted + "。\nほかの行で数えた額をもう一度足しています");
            break;
        case THintKind::Times: {
            const std::vector<TTextFix> fixes = HintFixes(line, items, k, THintKind::Times);
            const bool divide = !fixes.empty() && fixes.front().replacement == "/";
            say(divide ? "÷ は割り算になりません。/ を使います" : "× は掛け算になりません。* を使います");
            break;
        }
        case THintKind::Sign: {
            const std::size_t sign = texts[k] == "-" || texts[k] == "+" ? k : k - 1;
            const std::size_t amount = std::min(sign + 1, items.size() - 1);
            say("符号が数から離れています。" + TypedText(line, items[amount]) +
                " を正の数として足しています。\n符号を数字の前に付けると " + texts[sign] + texts[amount] + " です");
            break;
        }
        default:
            say(looks + counted + "。\n" + std::string(kNotAnAmount));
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
    Decode(line, chars);
    const auto charAt = [&](std::size_t byte) {
        return static_cast<std::size_t>(std::lower_bound(chars.byte.begin(), chars.byte.end(), byte) -
                                        chars.byte.begin());
    };
    // The characters between item a and the next.
    const auto gap = [&](std::size_t a) { return std::pair(charAt(items[a].end), charAt(items[a + 1].begin)); };
    const auto bytes = [&](std::size_t from, std::size_t to) { return TTextFix{chars.byte[from], chars.byte[to], {}}; };
    const TCodes& codes = Codes();
    switch (kind) {
    case THintKind::Comma:
        // The commas on either side that join this item to its neighbours.
        for (const std::size_t a : {k - 1, k}) {
            if (a >= items.size() || a + 1 >= items.size())
                continue;
            const auto [from, to] = gap(a);
            if (to == from + 1 && chars.code[from] == ',' && (items[a].hints & items[a + 1].hints & HintBit(kind)))
                fixes.push_back(bytes(from, to));
        }
        break;
    case THintKind::Times:
        for (const std::size_t a : {k - 1, k}) {
            if (a >= items.size() || a + 1 >= items.size() ||
                (items[a].hints & items[a + 1].hints & HintBit(kind)) == 0)
                continue;
            // The sign and the blanks around it, which would part the operands.
            // Only a gap that holds the sign: two items both beside one may have a blank between them.
            const auto [from, to] = gap(a);
            std::size_t signs = 0;
            TTextFix fix = bytes(from, to);
            for (std::size_t i = from; i < to; ++i) {
                const TCode op = chars.code[i];
                if (op == codes.times || op == codes.divide || op == 'x' || op == 'X') {
                    ++signs;
                    fix.replacement = op == codes.divide ? "/" : "*";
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
        fixes.push_back(TTextFix{items[sign].begin, items[sign].end, {}});
        fixes.push_back(TTextFix{items[sign + 1].begin, items[sign + 1].begin, texts[sign]});
        break;
    }
    default:
        break;
    }
    return fixes;
}

std::string HintTableMarkdown()
{
    const auto shown = [](std::string_view example) {
        std::string s = "`";
        s += example;
        s += '`';
        return s;
    };
    std::string out = "| Name | Tip | When | Hinted (【item】) | Not hinted |\n|---|---|---|---|---|\n";
    for (const THintRule& rule : kHintRules) {
        out +=
            "| `" + std::string(rule.name) + "` | " + std::string(rule.label) + " | " + std::string(rule.rule) + " | ";
        std::string list;
        for (const std::string_view e : rule.hinted)
            if (!e.empty())
                list += (list.empty() ? "" : " ") + shown(e);
        out += list + " | ";
        list.clear();
        for (const std::string_view e : rule.notHinted)
            if (!e.empty())
                list += (list.empty() ? "" : " ") + shown(e);
        out += list + " |\n";
    }
    return out;
}

}  // namespace kelvoro
