/*
 * Marks each item of a line, a number or an expression the report found, with bits for what it may
 * really be: a date, a phone number, a split amount and so on. FindHints decodes the line, turns
 * byte offsets into character offsets and hands both to THintFinder; ShapeHints feeds the same
 * finder with shapes already placed in characters. The finder first notes the line's landmarks
 * (summary label, place name, postal label), then asks the rules of each item, of neighbouring
 * pairs and of chains joined by colons. Bits are only ever added, so one item can carry several
 * kinds. The rule table describes the kinds for HintNames and HintTableMarkdown; the matching
 * itself is coded in the finder.
 */
#include "calc/Hints.h"

#include <algorithm>
#include <bitset>
#include <initializer_list>

#include "rtl/Codec.h"

namespace kelvoro {

// Each row holds the kind, its plain name, its Japanese label, the rule in words, then examples
// that are hinted and examples that are not. 【】 marks the item an example is about, and unused
// slots are empty strings, which HintTableMarkdown skips. The words here steer no matching: a
// change to a rule must be made in THintFinder and repeated here.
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
     "year/month/day with - / or . (year 1900-2199), month/day with two digits each, a weekday after or opening "
     "a line, "
     "the numbers of 年 月 日 and of an era (令和8年, R8.12.16)",
     {"【2026/12/16】 18:42", "【２０２６－１２－１６】", "【12/16】", "2026年【12】月16日", "令和【8】年12月16日",
      "R【8.12.16】"},
     {"小さじ 1/2", "12.5*(3-1)/4", "比 3/15", ""}},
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
     "対象, お預り, 預り, お釣り, 釣銭, 現計 and their usual spellings (a discount, 値引 or 割引, is an amount)",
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
     "a number followed, or after one blank, by a counter or a unit (個 本 枚 袋 箱 点 人 名 回 件 冊 通 杯 泊 日 "
     "班 段 食 錠 階 パック 時間 号車 and the like, ml L g kg cm mm m km kWh A pt), "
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

// The characters and words the rules look for, in their folded form.
struct TCodes {
    // Initialisers run in the order of declaration, so the lists must stay above the sets at the
    // end that are built from them.
    TCode year = Word("年")[0], month = Word("月")[0], day = Word("日")[0];
    TCode hour = Word("時")[0], minute = Word("分")[0], second = Word("秒")[0], between = Word("間")[0];
    TCode postalMark = Word("〒")[0], wari = Word("割")[0];
    TCode times = Word("×")[0], divide = Word("÷")[0], ideoSpace = Word("　")[0];
    std::vector<TCode> weekdays = Word("月火水木金土日");
    std::vector<TWord> eras = Words({"令和", "平成", "昭和"});
    TWord postalLabel = Word("郵便番号");
    std::vector<TWord> phoneLabels = Words({"電話", "TEL", "Tel", "tel", "℡"});
    // WordAt compares codes exactly, which is why the letter cases are spelled out one by one.
    // LabelBefore knows this list by its address and then uses codeLabelEnd to turn most items
    // away early.
    std::vector<TWord> codeLabels = Words({"No", "NO", "no", "№", "番号", "レジ", "伝票", "責"});
    std::vector<TCode> places = Word("都道府県区市町村");
    TWord chome = Word("丁目"), banchi = Word("番地");
    TCode ban = Word("番")[0], gou = Word("号")[0];
    std::vector<TWord> summaries = Words({"小計", "合計", "総計", "現計", "お会計", "消費税", "内税", "外税", "税額",
                                          "対象", "預り", "預かり", "お釣", "釣銭", "釣り銭", "おつり"});
    // Labels that are summaries only as words of their own: 時計 or 税込 are not.
    std::vector<TCode> summaryAlone = Word("計税");
    // Matched on the one character after a number. 日 and 分 are here too, so IsQuantity has to
    // leave out 12月16日 and 18時42分 itself.
    std::vector<TCode> counters = Word("個本枚袋箱点人回件冊通杯泊名日班段食錠階缶台部巻足着組皿品粒玉房切束コ分");
    // Counters of more than one character, and units written in kana.
    std::vector<TWord> counterWords =
        Words({"パック", "時間", "号車", "セット", "ケース", "ヶ月", "か月", "カ月", "箇所", "ページ", "グラム", "キロ",
               "リットル", "メートル", "歳", "才", "泊", "週間", "人前"});
    // Compared, case included, with the whole run of letters after a number: 500ml matches "ml",
    // while 3LDK gives "LDK" and matches nothing.
    std::vector<std::string_view> units = {"ml",  "mL", "L",  "l", "g", "kg", "mg", "cm", "mm", "m", "km", "cc",
                                           "kWh", "Wh", "kW", "W", "A", "GB", "MB", "TB", "pt", "P", "m2", "m3"};

    // Sets of characters, looked up once per character or item instead of
    // going through the lists above: the first characters of the summary
    // labels, of place names and postal marks, the last ones of the labels a
    // code follows, the counters.
    using TSet = std::bitset<65536>;
    // Builds one set from single characters plus the first, or with `last` the last, character of
    // each word. Words must not be empty, and codes must lie below 65536, or set() throws.
    static TSet SetOf(const std::vector<TCode>& codes, const std::vector<TWord>& words = {}, bool last = false)
    {
        TSet set;
        for (const TCode c : codes)
            set.set(c);
        for (const TWord& w : words)
            set.set(last ? w.back() : w.front());
        return set;
    }
    // 計 and 税 go in beside the first characters of the longer labels, since FindSummaryAt tries
    // both sorts.
    TSet summaryFirst = SetOf(summaryAlone, summaries);
    TSet placeStart = SetOf(places, {TWord{postalMark}, chome, postalLabel});
    // The last characters, because LabelBefore reads backwards from the number and meets the end
    // of a label first.
    TSet codeLabelEnd = SetOf({}, codeLabels, true);
    TSet counterSet = SetOf(counters);
    TSet counterWordFirst = SetOf({}, counterWords);
    // ReadLine skips any character outside this union. A new landmark it should find needs its
    // first character in one of the two sets, or the test for it is never reached.
    TSet lineMark = summaryFirst | placeStart;
};

// Built on the first call and then shared by every finder. The language makes that first
// initialisation happen once even when several threads arrive together, and the object is const
// afterwards.
const TCodes& Codes()
{
    static const TCodes codes;
    return codes;
}

bool IsDigit(TCode c) { return c >= '0' && c <= '9'; }
bool IsLetter(TCode c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsBlank(TCode c) { return c == ' ' || c == '\t'; }
bool Contains(const std::vector<TCode>& set, TCode c) { return std::find(set.begin(), set.end(), c) != set.end(); }

// False for empty text. Groups depends on this to refuse "1--2", and IsPhone to refuse empty
// brackets.
bool AllDigits(std::string_view t)
{
    return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The value of a run of at most nine digits.
int Value(std::string_view digits)
{
    int v = 0;
    // Nine digits at most, so the result never passes 999,999,999 and fits an int. A longer run is
    // cut, not refused: "1234567890" gives 123456789, so callers check the length themselves where
    // it matters.
    for (const char c : digits.substr(0, 9))
        v = v * 10 + (c - '0');
    return v;
}

// The digit groups of `t` between `sep` characters, at most five; none when
// anything else is in it, a group is empty or there are more. Found for
// every item of a text being loaded, so kept off the heap.
struct TGroups {
    // Views into the text given to Groups, valid as long as that text is. Entries from `size` on
    // are empty.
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

// Cuts at each separator and gives up at the first group that is not all digits. "2026-12-16"
// gives 2026, 12 and 16; "12-", "1--2" and a sixth group each give size 0, which fails the size
// tests of the callers.
TGroups Groups(std::string_view t, char sep)
{
    TGroups groups;
    for (std::size_t start = 0;;) {
        // find returns npos after the last separator; min turns that into the end of the text,
        // which is also how the loop knows it is done.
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

// Leading zeros pass, "012" does not. The day test knows nothing of the month, so 2/31 counts as a
// date.
bool IsMonth(std::string_view g) { return g.size() <= 2 && Value(g) >= 1 && Value(g) <= 12; }
bool IsDay(std::string_view g) { return g.size() <= 2 && Value(g) >= 1 && Value(g) <= 31; }

// The items as the rules see them.
struct TItem {
    // Half-open, in characters of the decoded line and not in bytes, so they index FChars.code
    // directly.
    std::size_t begin, end;  // characters
    std::string_view text;   // as the report reads it
    bool digits;             // nothing but digits, as most items are
    // Lets the rules choose a separator without scanning the text: "2026/12/16" has '/',
    // "(03)1234-5678" has '('. It is the first one only; Groups still has to prove that the rest
    // agrees.
    char sep;                // its first character that is no digit; 0 for none
};

class THintFinder {
public:
    // Keeps references to all its arguments, so they must outlive the finder. The hints are reset
    // to one zero per item, whatever the vector held before.
    THintFinder(const TChars& chars, const std::vector<TItem>& items, std::vector<THints>& hints)
        : FChars(chars), FItems(items), FCodes(Codes()), FHints(hints)
    {
        FHints.assign(items.size(), 0);
    }

    // ReadLine must come first, as the postal, address and summary rules in Item compare positions
    // with the landmarks it finds; ReadCommas must come before Pair, which asks FCsv. The order of
    // the rest is free, since the rules just add bits and do not read them.
    void Run()
    {
        ReadLine();
        ReadCommas();
        for (std::size_t k = 0; k < FItems.size(); ++k)
            Item(k);
        for (std::size_t k = 0; k + 1 < FItems.size(); ++k)
            Pair(k);
        Clock();
        Times();
    }

    // The kinds of a number's shape and place alone: no rule reads what
    // another found, so leaving the others out changes none of these.
    void RunShapes()
    {
        // Set before ReadLine, which then leaves FSummaryFrom at SIZE_MAX, so Item adds no
        // Summary. Comma, Sign and Times come from Pair and Times, which are not run here.
        FShapesOnly = true;
        ReadLine();
        for (std::size_t k = 0; k < FItems.size(); ++k)
            Item(k);
        Clock();
    }

private:
    const TChars& FChars;
    const std::vector<TItem>& FItems;
    const TCodes& FCodes;
    std::vector<THints>& FHints;
    // SIZE_MAX stands for "not found" in all three positions. Tests such as `begin >=
    // FSummaryFrom` or `FFirstPlace < begin` are then false without a separate check.
    std::size_t FSummaryFrom = SIZE_MAX;  // items from this character on are a summary's
    std::size_t FFirstPlace = SIZE_MAX, FPostalLabel = SIZE_MAX;
    bool FCsv = false;         // commas part the fields of a row
    bool FShapesOnly = false;  // no summary labels looked for

    // Four or more commas that are not before three digits: a row of a CSV export.
    void ReadCommas()
    {
        std::size_t fields = 0;
        for (std::size_t i = 0; i < FChars.size(); ++i) {
            if (FChars.code[i] != ',')
                continue;
            // Exactly three digits: the comma of 1,980 is not counted, those of 1,98 and 1,9800
            // are.
            const bool three = IsDigit(FChars.at(i + 1)) && IsDigit(FChars.at(i + 2)) && IsDigit(FChars.at(i + 3)) &&
                               !IsDigit(FChars.at(i + 4));
            fields += three ? 0 : 1;
        }
        // "1,2,3,4,5" has four such commas and is a row, so Pair gives no Comma hint anywhere in
        // it, not even where a field has three digits.
        FCsv = fields >= 4;
    }

    // Sets a bit and clears none, so adding a kind twice, as a chain of pairs can do, changes
    // nothing.
    void Add(std::size_t k, THintKind kind) { FHints[k] |= HintBit(kind); }
    // back = 1 is the character just before the item. Near the start of the line the result is 0,
    // which equals none of the characters asked for; the test also keeps the unsigned subtraction
    // from wrapping.
    TCode Before(std::size_t k, std::size_t back = 1) const
    {
        return FItems[k].begin >= back ? FChars.at(FItems[k].begin - back) : 0;
    }
    // ahead = 0 is already the first character after the item, as `end` is exclusive.
    TCode After(std::size_t k, std::size_t ahead = 0) const { return FChars.at(FItems[k].end + ahead); }

    // The word must lie wholly inside the line and must not be empty. Testing its first character
    // alone settles most calls.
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
        // Steps back over the filling, so in "No. 1234" the blank and the point go and `end`
        // stands right after "No".
        std::size_t end = FItems[k].begin;
        while (end > 0 && (IsBlank(FChars.code[end - 1]) || FChars.code[end - 1] == ':' ||
                           FChars.code[end - 1] == '#' || FChars.code[end - 1] == '.'))
            --end;
        if (end == 0 || (&words == &FCodes.codeLabels && !FCodes.codeLabelEnd[FChars.code[end - 1]]))
            return false;
        // A label in Latin letters must not be the tail of a longer word: "Casino 5" ends in "no",
        // but the letter before it rules it out. Japanese labels have no such test, so 伝票番号
        // matches by its 番号.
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
            // placeStart holds first characters only, so the exact test follows: 丁 counts just as
            // part of 丁目, and 郵 belongs to the postal label below, not to a place. 〒 counts as a
            // place, which lets 1-2-3 after it be an address.
            if (FFirstPlace == SIZE_MAX && FCodes.placeStart[code] &&
                (Contains(FCodes.places, code) || code == FCodes.postalMark || WordAt(i, FCodes.chome)))
                FFirstPlace = i;
            if (FPostalLabel == SIZE_MAX && WordAt(i, FCodes.postalLabel))
                FPostalLabel = i;
            if (FSummaryFrom == SIZE_MAX && FCodes.summaryFirst[code] && !FShapesOnly)
                FindSummaryAt(i);
        }
    }

    // Where a summary label starting at character i ends, if one does.
    void FindSummaryAt(std::size_t i)
    {
        // Items from the end of the label to the end of the line are the summary's. In "消費税 300"
        // the label ends at character 3 and 300 begins at 4, so it is hinted; a number before the
        // label is not.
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

    // Brings the bracketed and the hyphenated form to the same three groups and tests them once.
    // An item of any other shape leaves `g` empty and fails at the end.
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
            // "(03)1234-5678" becomes 03, 1234 and 5678, as if it had been written with hyphens
            // alone.
            g.g = {t.substr(1, close - 1), rest[0], rest[1]};
            g.size = 3;
        } else if (FItems[k].digits) {
            // Bare digits say too little by themselves, so here a label such as TEL is required
            // before them.
            return t[0] == '0' && (t.size() == 10 || t.size() == 11) && LabelBefore(k, FCodes.phoneLabels);
        } else if (FItems[k].sep == '-') {
            g = Groups(t, '-');
        }
        // 0120-123-456 has 4 + 3 + 3 = 10 digits and passes; 1000-200-300 also has 10 but does not
        // start with 0.
        return g.size == 3 && g[0].starts_with('0') && g[0].size() >= 2 && g[0].size() <= 5 && g[1].size() <= 4 &&
               g[2].size() >= 3 && g[2].size() <= 4 && g.Digits() >= 10 && g.Digits() <= 11;
    }

    // 〒 must stand right before the item, blanks aside, while 郵便番号 may stand anywhere earlier in
    // the line.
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
        // Three and four digits alone could be a subtraction such as 160-0022, so the shape counts
        // only together with a mark or label.
        const bool shape = g.size == 2 && g[0].size() == 3 && g[1].size() == 4;
        return shape && PostalMarkBefore(k);
    }

    // Only blanks before it: 12/3 opening a line of notes is its date.
    bool OpensLine(std::size_t k) const
    {
        for (std::size_t i = 0; i < FItems[k].begin; ++i)
            if (!IsBlank(FChars.code[i]) && FChars.code[i] != FCodes.ideoSpace)
                return false;
        return true;
    }

    bool WeekdayAfter(std::size_t k) const
    {
        // The opening bracket belongs to the item's own text: in "12/16(水)" the item is "12/16(",
        // the next character is 水 and the one after it is ')'. Item also uses this for a bracket
        // that stands as an item alone.
        return FItems[k].text.ends_with('(') && Contains(FCodes.weekdays, After(k)) && After(k, 1) == ')';
    }
    // Accepts a full year, a one-letter era or a bare month/day, each with stricter demands the
    // less it says.
    bool IsDateShape(std::size_t k) const
    {
        std::string_view t = FItems[k].text;
        const bool weekday = WeekdayAfter(k);
        // The bracket has to go before the groups are cut, or the last one would not be all digits
        // and Groups would return none.
        if (weekday)
            t.remove_suffix(1);
        const char sep = FItems[k].sep;
        if (sep == '/' || sep == '-' || sep == '.') {
            const TGroups g = Groups(t, sep);
            if (g.size == 3 && IsMonth(g[1]) && IsDay(g[2])) {
                if (g[0].size() == 4 && Value(g[0]) >= 1900 && Value(g[0]) <= 2199)
                    return true;
                // In R8.12.16 the item is 8.12.16 and R stands before it. A further letter before
                // that one means the R ends a word, and the item is no date.
                const TCode era = Before(k);
                if (g[0].size() <= 2 &&
                    (era == 'R' || era == 'H' || era == 'S' || era == 'r' || era == 'h' || era == 's'))
                    return !IsLetter(Before(k, 2));
            }
            // Two groups could be a fraction, so more is asked: 12/16 passes for its two digits
            // each, 3/15 needs a weekday or the start of the line, and "比 3/15" is refused. With
            // '-' or '.' two groups are never a date.
            if (sep == '/' && g.size == 2 && IsMonth(g[0]) && IsDay(g[1]))
                return weekday || (g[0].size() == 2 && g[1].size() == 2) || OpensLine(k);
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
        // 16日 is a date only after a 月, blanks between them allowed; 3日 alone is left to the
        // quantity rule.
        if (after == FCodes.day) {
            std::size_t b = FItems[k].begin;
            while (b > 0 && (IsBlank(FChars.code[b - 1]) || FChars.code[b - 1] == FCodes.ideoSpace))
                --b;
            return IsDay(t) && b > 0 && FChars.code[b - 1] == FCodes.month;
        }
        if (after != FCodes.year)
            return false;
        // Right after an era name any number is a year, with no month needed: 令和8年.
        for (const TWord& era : FCodes.eras)
            if (FItems[k].begin >= era.size() && WordAt(FItems[k].begin - era.size(), era))
                return true;
        // A year is followed by its month.
        std::size_t next = FItems[k].end + 1;
        // From behind 年 and any blanks, the next item must start exactly here and have 月 right
        // after it. 2026年12月 passes; a plain 3年 does not.
        while (next < FChars.size() && (IsBlank(FChars.code[next]) || FChars.code[next] == FCodes.ideoSpace))
            ++next;
        return k + 1 < FItems.size() && FItems[k + 1].begin == next && FItems[k + 1].end < FChars.size() &&
               FChars.code[FItems[k + 1].end] == FCodes.month;
    }

    bool IsKanjiTime(std::size_t k) const
    {
        const std::string_view t = FItems[k].text;
        if (!FItems[k].digits || t.size() > 2)
            return false;
        const TCode after = After(k);
        // Hours run to 47, so a time past midnight such as 25時 still counts. 2時間 is a length of
        // time and is turned away by its 間.
        if (after == FCodes.hour)
            return Value(t) <= 47 && After(k, 1) != FCodes.between;
        // Minutes need 時 directly before them and seconds need 分, so 30分 alone is no time of day.
        if (after == FCodes.minute)
            return Value(t) <= 59 && Before(k) == FCodes.hour;
        if (after == FCodes.second)
            return Value(t) <= 59 && Before(k) == FCodes.minute;
        return false;
    }

    // 19:00 or 8:30:15 as one number, as the amount reading sees it.
    static bool IsClockShape(std::string_view t)
    {
        // The first group may have one digit, the others need two: 8:30:15 passes, 2:3 does not.
        // Clock covers the same times where the report split them into several items.
        const TGroups g = Groups(t, ':');
        if (g.size < 2 || g.size > 3 || g[0].size() > 2 || Value(g[0]) > 47)
            return false;
        for (std::size_t i = 1; i < g.size; ++i)
            if (g[i].size() != 2 || Value(g[i]) > 59)
                return false;
        return true;
    }

    // A single number needs 丁目 or 番地 after it, or 番 or 号 with a place name earlier in the line. A
    // hyphenated one needs two to four groups of at most four digits.
    bool IsAddress(std::size_t k) const
    {
        const std::string_view t = FItems[k].text;
        if (FItems[k].digits) {
            // 1丁目8番3号: 番 and 号 after a place name too.
            const TCode after = FChars.at(FItems[k].end);
            return WordAt(FItems[k].end, FCodes.chome) || WordAt(FItems[k].end, FCodes.banchi) ||
                   ((after == FCodes.ban || after == FCodes.gou) && FFirstPlace < FItems[k].begin);
        }
        if (FItems[k].sep != '-')
            return false;
        const TGroups g = Groups(t, '-');
        if (g.size < 2 || g.size > 4 ||
            std::any_of(g.g.begin(), g.g.begin() + static_cast<std::ptrdiff_t>(g.size),
                        [](std::string_view x) { return x.size() > 4; }))
            return false;
        // The place name must come before the item, but 郵便番号 counts wherever it stands in the
        // line.
        return FFirstPlace < FItems[k].begin || FPostalLabel != SIZE_MAX;
    }

    bool IsNumber(std::string_view t) const
    {
        const std::size_t point = t.find('.');
        if (point == std::string_view::npos)
            return AllDigits(t);
        // "12.5" and "3." are numbers; ".5" and "1.2.3" are not.
        return point > 0 && AllDigits(t.substr(0, point)) && (point + 1 == t.size() || AllDigits(t.substr(point + 1)));
    }
    // Digits grouped by commas in threes, as a count of thousands is written: 8,730個.
    static bool IsGrouped(std::string_view t)
    {
        const std::size_t comma = t.find(',');
        if (comma == 0 || comma == std::string_view::npos || comma > 3 || !AllDigits(t.substr(0, comma)))
            return false;
        // Each step of four must meet a comma and three digits. 8,730 ends exactly after 730; 8,73
        // is too short for its group, and 1,2345 has a 5 where the next comma should be.
        for (std::size_t at = comma; at < t.size(); at += 4)
            if (t[at] != ',' || t.size() < at + 4 || !AllDigits(t.substr(at + 1, 3)))
                return false;
        return true;
    }
    bool IsQuantity(std::size_t k) const
    {
        if (!FItems[k].digits && !IsNumber(FItems[k].text) && !IsGrouped(FItems[k].text))
            return false;
        // The counter follows the number, or one blank after it.
        std::size_t at = FItems[k].end;
        if (IsBlank(FChars.at(at)) || FChars.at(at) == FCodes.ideoSpace)
            ++at;
        const TCode after = FChars.at(at);
        // The two exceptions keep the day of 12月16日 and the minutes of 18時42分 from being counted
        // as quantities.
        if (FCodes.counterSet[after] && !(after == FCodes.day && Before(k) == FCodes.month) &&
            !(after == FCodes.minute && Before(k) == FCodes.hour))
            return true;
        if (FCodes.counterWordFirst[after])
            for (const TWord& w : FCodes.counterWords)
                if (WordAt(at, w))
                    return true;
        std::size_t end = at;
        while (end < FChars.size() && IsLetter(FChars.code[end]))
            ++end;
        // The whole run of letters is one unit, so the L of 3LDK is not read as litres. The cast
        // loses nothing, as IsLetter lets only ASCII through.
        if (end > at) {
            std::string unit;
            for (std::size_t i = at; i < end; ++i)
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
        // Starts at the sign and steps back over blanks. In "コーヒー ×2" no item ends there, so 2 is
        // a count; in 120×3 the item 120 ends exactly at the sign, and the pair is left to Times.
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
        // In "No.1234" the point may be taken as part of the number, so ".1234" is accepted as
        // well as plain digits.
        return LabelBefore(k, FCodes.codeLabels) &&
               (FItems[k].digits || (t.size() > 1 && t[0] == '.' && AllDigits(t.substr(1))));
    }

    void Item(std::size_t k)
    {
        // Most items are digits alone, most followed by no kanji: the rules
        // that need a separator, a kanji after or a sign before are asked only then.
        const bool shaped = !FItems[k].digits;
        const TCode after = After(k), before = Before(k);
        // True for any code above 0xFF, kana and signs included, not for kanji alone.
        const bool kanjiAfter = after > 0xFF;
        const bool phone = IsPhone(k);
        // Phone, postal and date exclude each other in this order, and each of them rules out an
        // address. The shapes overlap: 160-0022 after 〒 and 2026-12-16 after a place name would
        // both pass IsAddress.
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
        if ((kanjiAfter && IsKanjiTime(k)) || (FItems[k].sep == ':' && IsClockShape(FItems[k].text)))
            Add(k, THintKind::Time);
        if (!phone && !postal && !date && (shaped || kanjiAfter) && IsAddress(k))
            Add(k, THintKind::Address);
        // A labelled phone number of ten digits would otherwise be a code too. A date does not
        // block this rule.
        if (!phone && !postal && IsCode(k))
            Add(k, THintKind::Code);
        if (after == '%' || after == FCodes.wari)
            Add(k, THintKind::Percent);
        if ((kanjiAfter || IsLetter(after) || before > 0xFF || before == 'x' || before == 'X') && IsQuantity(k))
            Add(k, THintKind::Quantity);
        if (FItems[k].begin >= FSummaryFrom)
            Add(k, THintKind::Summary);
    }

    // Digit grouping puts exactly three digits after a comma.
    static bool GroupOfThree(std::string_view t)
    {
        // Judges the start of the item, which may go on after the group: "000" and "800+50" pass,
        // "0000" does not.
        return t.size() >= 3 && AllDigits(t.substr(0, 3)) && (t.size() == 3 || !IsDigit(static_cast<TCode>(t[3])));
    }

    // What lies between item k and the next.
    std::pair<std::size_t, std::size_t> Gap(std::size_t k) const { return {FItems[k].end, FItems[k + 1].begin}; }

    // Found once per line: asked of every sign, it would make a long line's pass quadratic.
    std::size_t FFirstNonBlank = SIZE_MAX;
    std::size_t FirstNonBlank()
    {
        if (FFirstNonBlank == SIZE_MAX) {
            // SIZE_MAX means not yet looked for. In a line of blanks alone the result is the
            // line's length.
            FFirstNonBlank = 0;
            while (FFirstNonBlank < FChars.size() && IsBlank(FChars.code[FFirstNonBlank]))
                ++FFirstNonBlank;
        }
        return FFirstNonBlank;
    }

    // Looks at the text between two neighbours, and hints both of them when a rule holds. Item
    // texts must not be empty, since their first and last characters are read.
    void Pair(std::size_t k)
    {
        const TItem &a = FItems[k], &b = FItems[k + 1];
        const auto [from, to] = Gap(k);
        // A single comma between digits: grouping read as two numbers.
        if (to == from + 1 && FChars.code[from] == ',' && IsDigit(static_cast<TCode>(a.text.back())) &&
            IsDigit(static_cast<TCode>(b.text.front())) && GroupOfThree(b.text) && !FCsv) {
            // "78,000" arrives as the items 78 and 000 with a lone comma between them. "1, 2"
            // fails on its wider gap, and 1,98 on its two digits.
            Add(k, THintKind::Comma);
            Add(k + 1, THintKind::Comma);
        }
        // A sign on its own before a number, parted from it by a currency or blanks.
        if ((a.text == "-" || a.text == "+") && to > from &&
            (IsDigit(static_cast<TCode>(b.text.front())) || b.text.front() == '.')) {
            bool parted = true, currency = false;
            for (std::size_t i = from; i < to && parted; ++i) {
                const TCode x = FChars.code[i];
                // The backslash is here because code page 932 shows that byte as the yen sign;
                // kUnmappable stands for characters the code page lacks.
                const bool money = x == '\\' || x == '$' || x == static_cast<TCode>(kUnmappable);
                currency = currency || money;
                parted = money || IsBlank(x);
            }
            // With a currency between them, as in -¥110, the sign may stand anywhere. With blanks
            // alone it must open the line: "- 300" is hinted, while in "昼食 - 850" the first
            // non-blank comes before the dash.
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
        // Gathers the longest chain of items joined by single colons, then judges it as a whole.
        // 18:42:05 gives n = 3 and all three are hinted; a chain of four, or one bad part such as
        // 18:42:5, gives no hint at all.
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
            // Goes on behind the chain, so each item belongs to one chain and the tail of a
            // refused one is not tried again as a shorter time.
            k = j + 1;
        }
    }

    void Times()
    {
        for (std::size_t k = 0; k + 1 < FItems.size(); ++k) {
            std::size_t from = FItems[k].end, to = FItems[k + 1].begin;
            // Narrows the gap from both sides; exactly one character must be left, so "4 x 2"
            // passes and "4 xx 2" does not.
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
            // Brackets count as operands too, as in (1+2)×3, where the item before the sign ends
            // in ')'.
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

// `texts` holds one entry per item, in the same order, each not empty. The hints of every item are
// replaced, not added to.
void FindHints(std::string_view line, std::vector<TLineItem>& items, const std::vector<std::string_view>& texts)
{
    if (items.empty())
        return;
    // Every line of a text being loaded comes here: buffers kept from line to line.
    thread_local TChars chars;
    thread_local std::vector<TItem> seen;
    // Between calls `seen` still holds views into the last caller's texts, which may be gone by
    // then. It is cleared before it is filled again, so no old view is read; keep that order.
    thread_local std::vector<THints> found;
    DecodeLine(line, chars);
    seen.clear();
    // Item offsets are bytes of the code page 932 line, where a Japanese character can take two,
    // while the rules count characters. An item's exclusive end can be the length of the line, so
    // that offset is looked up as well.
    const auto charOf = [&](std::size_t byte) { return std::size_t{chars.charAt[byte]}; };
    for (std::size_t k = 0; k < items.size(); ++k) {
        const std::string_view t = texts[k];
        // The first character that is no digit gives both facts: none found in a non-empty text
        // means `digits`, otherwise it becomes `sep`.
        const auto sep = std::find_if(t.begin(), t.end(), [](char c) { return c < '0' || c > '9'; });
        seen.push_back(TItem{charOf(items[k].begin), charOf(items[k].end), t, !t.empty() && sep == t.end(),
                             sep == t.end() ? '\0' : *sep});
    }
    THintFinder(chars, seen, found).Run();
    for (std::size_t k = 0; k < items.size(); ++k)
        items[k].hints = found[k];
}

// The shapes must be placed in characters of `chars`, as nothing is converted here. `hints` ends
// with one entry per shape, and is emptied when there are none.
void ShapeHints(const TChars& chars, const std::vector<TNumberShape>& shapes, std::vector<THints>& hints)
{
    thread_local std::vector<TItem> seen;
    seen.clear();
    for (const TNumberShape& s : shapes) {
        const std::string_view t = s.text;
        const auto sep = std::find_if(t.begin(), t.end(), [](char c) { return c < '0' || c > '9'; });
        seen.push_back(TItem{s.begin, s.end, t, !t.empty() && sep == t.end(), sep == t.end() ? '\0' : *sep});
    }
    THintFinder(chars, seen, hints).RunShapes();
}

// Names come in the order of the table, not in the order the hints were found, joined without
// blanks: "comma,sign". No hint at all gives "-", so the result is never empty.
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

// One table row per rule. The texts go out unescaped, so a '|' or a backtick in kHintRules would
// break the row.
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
        // The same buffer serves both columns; without clearing it the second would repeat the
        // hinted examples.
        list.clear();
        for (const std::string_view e : rule.notHinted)
            if (!e.empty())
                list += (list.empty() ? "" : " ") + shown(e);
        out += list + " |\n";
    }
    return out;
}

}  // namespace kelvoro
