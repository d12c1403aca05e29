// The words the amount reading reads money by (see AmountStages.h), and how
// it finds them in a line folded as the report folds it.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "calc/LineItems.h"

namespace kelvoro {

// Words and the sets of their first and last characters, which most characters are not in.
struct TWordList {
    std::vector<TWord> words;
    std::bitset<65536> first, last;
    // The words' places ordered by their first character: at a character,
    // only the words that start with it are tried.
    std::vector<std::uint16_t> byFirst;
    TWordList(std::initializer_list<std::string_view> utf8);
    auto begin() const { return words.begin(); }
    auto end() const { return words.end(); }
    std::size_t size() const { return words.size(); }
    const TWord& operator[](std::size_t i) const { return words[i]; }
};

// The words a person reads money by, folded as the line is.
struct TMoneyWords {
    TCode yenSign = '\\', dollar = '$', yen = Word("円")[0], man = Word("万")[0], sen = Word("千")[0];
    TCode oku = Word("億")[0];
    TCode triangle = Word("▲")[0], whiteTriangle = Word("△")[0], minus = Word("−")[0];
    TCode longVowel = Word("ー")[0];  // typed for a minus on a phone: ー500
    TCode times = Word("×")[0], divide = Word("÷")[0], at = '@', ideoSpace = Word("　")[0];
    TCode dai = Word("第")[0];
    TWord perUnit = Word("あたり"), perUnit2 = Word("当たり"), perUnit3 = Word("当り");
    TWord hiki = Word("引");
    TWordList unitPriceBefore = TWordList({"単価", "単", "時給", "日給"});
    TWordList priceLists = TWordList({"価格", "料金表", "単価", "値段", "定価", "価格表"});
    TWordList measuresBefore = TWordList({"大さじ", "小さじ", "大匙", "小匙"});
    // A label's role for the amount right after it, looked for in this order.
    TWordList discounts = TWordList({"値引", "割引", "クーポン", "ポイント利用", "ポイントご利用", "ポイント値引",
                                     "ポイント充当", "ポイント使用", "返金", "返品", "おまとめ値引", "払戻金額",
                                     "払戻額", "払い戻し額", "払戻し額", "相殺"});
    TWordList insideTax = TWordList({"内税", "内消費税", "(内", "内訳", "税込合計", "うち消費税"});
    TWordList stated = TWordList(
        {"合計",       "総額",       "見積金額",   "見積額",       "現計",         "お買上額",     "お買上金額",
         "手取り",     "差引支給額", "お会計",     "請求予定金額", "請求予定額",   "お支払予定額", "ご請求金額",
         "ご請求額",   "請求金額",   "お支払金額", "お支払額",     "お支払い金額", "お支払い合計", "お買上計",
         "お買上げ計", "お買上合計", "振込金額",   "振込額",       "お振込額",     "受取金額",     "受取額",
         "お受取額",   "受渡金額",   "年税額",     "税額合計"});
    TWordList summaries = TWordList(
        {"小計",   "総計", "総額", "現計",   "総支給額", "差引支給額", "控除合計", "支給合計", "控除計", "対象",
         "税込計", "純額", "差引", "受け取", "受取",     "合わせると", "合わせて", "全部で",   "しめて", "ここまで"});
    // What was handed over and what came back: settled, as a summary is, but no sum of others.
    TWordList change = TWordList({"お預り", "お預かり", "預り", "預かり", "お釣", "おつり", "釣銭", "釣り銭"});
    TWordList balances = TWordList(
        {"仮払",     "目安",     "最大",   "最低",     "残高",   "累計",     "ポイント", "予算",       "上限",
         "利用可能", "前回",     "先月",   "前月",     "一人",   "1人",      "ひとり",   "一人あたり", "あたり",
         "当たり",   "ずつ",     "各自",   "うち",     "繰越",   "限度",     "目標",     "見込",       "残り",
         "貯金額",   "積立額",   "残額",   "残金",     "未払",   "差額",     "入金額",   "ご入金",     "次回",
         "マイル",   "昨年",     "前年",   "去年",     "過不足", "入金予定", "受取予定", "収入予定",   "所得金額",
         "課税標準", "課税所得", "評価額", "目的価額", "節約",   "レート"});
    TWordList heldBalances = TWordList({"残高"});
    // Names of a paper that is bought, for all the balance words in them: 残高証明書.
    TWordList papers = TWordList({"残高証明"});
    TWordList periodTotals = TWordList({"月計", "週計", "日計", "年計"});
    TWordList taxes = TWordList({"消費税", "外税", "税額"});
    // Labels a code follows, and labels of counts: 会員番号 123, 使用量 400.
    TWordList codeLabels =
        TWordList({"番号",     "No",     "NO",   "no",     "№",    "口座", "普通", "当座", "店番", "会員",
                   "ID",       "Lv",     "記号", "コード", "伝票", "レジ", "品番", "型番", "注文", "登録",
                   "お客さま", "お客様", "契約", "郵便",   "TEL",  "Tel",  "FAX",  "電話", "卓番", "テーブル",
                   "席",       "取引",   "POS",  "部屋",   "号室", "担当", "末尾", "桁",   "内線"});
    // After digits, a part of an organisation or a place: 営業2課, 3号館.
    TWordList nameAfter = TWordList(
        {"課", "係", "班", "組", "棟", "丁目", "番", "号", "ホール", "館", "階", "番線", "号車", "ゲート", "区画"});
    // After a 1, what the price after it is for: 1泊 10,000円.
    TWordList perOne = TWordList({"人", "名", "泊", "日", "回", "時間", "晩", "部屋", "個", "枚", "台", "セット"});
    TWord perOneWord = Word("につき"), each = Word("ずつ");
    TWordList surcharges =
        TWordList({"大盛", "増量", "追加料金", "トッピング", "オプション", "延長", "割増", "加算", "超過", "深夜"});
    TCode day = Word("日")[0];
    // A field ending in one of these names money (査定額, 保険金, 診療費) where no better name is.
    TWord moneyEndings = Word("額金費料代");
    // A line's first mark: done (○), or not (×).
    // ✔ ☑ ✓, outside code page 932, arrive as ?.
    std::vector<TCode> doneTicks = Word("○◯◎?"), notTicks = Word("×□");
    // Marks that end a phrase, and dashes between digits.
    std::vector<TCode> phraseEnds = Word("、。・「」（）"), dashes = Word("‐－―ー−");
    TWord dateWord = Word("日付");
    TWordList perPerson = TWordList({"人", "名"});
    TWordList currencies =
        TWordList({"USD", "EUR", "GBP", "ドル", "ユーロ", "米ドル", "ポンド", "ウォン", "元", "バーツ", "$"});
    // After 円/, what a price is per (248円/個, 1,500円/人); any other word after the slash is the next item.
    TWordList pointUnits = TWordList({"pt", "P", "ポイント", "マイル"});
    TWordList perCounters = TWordList(
        {"個", "本", "枚", "人", "名", "回", "月", "日",     "年",     "泊",     "台", "件", "箱", "袋",  "杯",
         "皿", "食", "点", "冊", "組", "着", "足", "席",     "缶",     "時間",   "時", "分", "週", "晩",  "玉",
         "匹", "頭", "坪", "kg", "g",  "ml", "L",  "パック", "セット", "ケース", "h",  "㎡", "口", "コマ"});
    // After digits, a unit of measure (1,200kWh, 2.5kg) and a count (4桁, 12ヶ月).
    TWordList unitsAfter =
        TWordList({"kWh", "kW", "Wh",     "kg", "mg", "g",   "ml",  "mL", "L",  "cm", "mm", "m",
                   "km",  "GB", "MB",     "TB", "h",  "min", "sec", "ha", "㎡", "㎥", "㎏", "㎝",
                   "㎜",  "㎞", "インチ", "型", "cc", "mAh", "Hz",  "℃",  "度", "席", "曲", "カット"});
    TWordList countAfter = TWordList({"桁", "か月", "ヶ月", "カ月", "ヵ月", "ケ月", "回目", "年目", "倍", "連"});
    // A heading's first character, and the word of a section: 【支出の部】, ■内訳.
    std::vector<TCode> headingMarks = Word("【■□◆◇●▼");
    TWord section = Word("の部");
    TWordList moneyHeadings =
        TWordList({"支出", "支払い", "経費", "費用", "内訳", "明細", "収入", "売上", "集金", "購入", "買い物", "出費"});
    // Words of an estimate, before and after the money: だいたい 4,900円くらい.
    TWordList aboutBefore = TWordList({"だいたい", "およそ", "約", "概算", "ざっと"});
    TWordList aboutAfter = TWordList({"くらい", "ぐらい", "ほど", "程度"});
    // After money, a limit or a target rather than a sum: 15,000円以内, 2,000円以上.
    TWordList limitAfter = TWordList({"以内", "以上", "未満", "まで", "を超", "超え", "ライン"});
    // After money, what says it was not spent: a saving, a top-up, what went over a budget.
    TWordList notSpentAfter = TWordList({"安くな", "おトク", "お得", "浮い", "チャージ", "オーバー", "の節約"});
    // The money after it is what a line comes to, what stands before its working: 実質2,120円.
    TWord inEffect = Word("実質");
    TWordList countLabelEnds = TWordList({"数", "量", "指示", "指針", "検針", "人数", "日数", "件数", "点数"});
    TWordList approximateAfter = TWordList({"前後", "～", "〜", "~", "から"});
    // A line that says its money is not in the sum: cancelled, kept apart.
    TWordList leftOut = TWordList({"含まない", "含まず", "含まれ", "入れない", "別管理", "対象外", "除外", "取消",
                                   "取り消", "キャンセル済", "キャンセルした", "取引キャンセル", "キャンセル）",
                                   "キャンセル)", "見込み", "キャンセル（", "キャンセル(", "決済エラー", "決済失敗"});
    // A line alone below a record's money that says it was undone.
    TWordList undoneBelow = TWordList({"返金済", "返金しました", "返品済", "キャンセル済", "取消済", "取り消し済"});
    TWordList countSection = TWordList({"勤怠", "勤務"});
    // A heading over money that is no spending of the text's: what is left, a reference.
    TWordList asideHeadings =
        TWordList({"残額", "残高", "差額", "参考", "別会計", "繰越", "残金", "見込", "予定額", "試算"});
    // A line saying the lines below are no part of the sum: 以下は仕入ではないのでメモだけ.
    // A note that leaves a thing out by its name: 干物は母が払ったので抜く, マイルは除く,
    // 月額とは別に, 振込は別 (but 送料は別途: charged apart, still paid).
    TWordList leaveOutVerbs =
        TWordList({"抜く", "抜いて", "除く", "除いて", "入れない", "含めない", "外して", "外す", "不要", "なしで"});
    TWord apartWord = Word("は別"), apartToo = Word("途");
    TCode andWord = Word("と")[0], no = Word("の")[0];
    std::vector<TCode> topicMarks = Word("はをも"), nameEnds = Word("、。・（）「」：→↓←※"),
                       sentenceEnds = Word("。！？!?");
    TWordList keptNames = TWordList({"税", "送料", "手数料"});
    TWordList vagueNames = TWordList({"今回", "今日", "今月", "自分", "これ", "それ", "こちら", "私", "どちら"});
    TWordList referenceWords = TWordList({"参考", "ご参考", "見込", "試算"});
    TCode note = Word("※")[0];
    TWordList below = TWordList({"以下は", "以下の", "下記は", "ここから下"});
    TWordList notPart = TWordList({"ではない", "ではありません", "じゃない", "メモだけ", "参考"});
    // An account's income side: the money a person means is what was spent.
    TWordList incomeSection = TWordList({"収入", "売上", "集金", "もらった", "いただいた", "頂いた", "受け取った"});
    TWordList spendingSection = TWordList({"支出", "経費", "支払", "あげた", "渡した", "払った"});
    // A table's column of the side paid out, beside the side received.
    TWordList givenHeaders = TWordList({"経費", "あげた", "渡した", "払った"});
    // A question for a total: 今日の経費いくら？
    TWordList asks = TWordList({"いくら", "知りたい", "出したい", "出して", "教えて", "計算して", "求めて"});
    TCode year = Word("年")[0], kin = Word("均")[0];
    // Words of a row that closes a table; 計 alone only where it ends a label (計, 月計), not 家計簿.
    TWordList rowTotals = TWordList({"小計", "総計", "消費税", "月計"});
    TWordList notTotals = TWordList({"時", "設", "集", "統", "家", "会", "合"});  // 時計 設計 ...: words, not totals
    TWordList countLabels = TWordList({"大人", "子ども", "子供", "小人", "幼児", "男性", "女性"});
    std::vector<TCode> arrows = Word("→⇒");
    // After an arrow, the offer taken: → B社に決定, → Bプランにした.
    TWordList chosen =
        TWordList({"決定", "決め", "にした", "にします", "採用", "で決まり", "で申込", "に申込", "を選"});
    // Headings of options (【Aプラン】, ■プランB, 【自分でやる場合】): their marks, the words that make a
    // heading's name an option's, and what ends the name.
    std::vector<TCode> optionMarks = Word("【■◆◇●［《〈");
    TWordList optionWords = TWordList({"プラン", "案", "コース", "パック", "場合", "型", "タイプ"});
    std::vector<TCode> optionNameEnds = Word("】］》〉（(：:、・");
    TWord caseWord = Word("場合"), planWord = Word("プラン");
    // A line that says which option was taken, looked for anywhere in it, also right
    // after a name in kana or a verb: Bプランで契約, 自分でやることにした.
    TWordList chosenOption = TWordList({"決定", "決め", "にした", "にします", "採用", "で決まり", "申込", "申し込",
                                        "を選", "依頼", "で契約", "に切替", "に切り替", "でお願い", "とお願い"});
    TCode ni = Word("に")[0], de = Word("で")[0];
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
    // Names of a money column only when they are the whole name: 支払, not 支払方法.
    // Whole fields that name the money of a row, below every name above: 小計 beside 単価 and 数.
    TWordList sumFields = TWordList({"支払", "支払い", "年額", "小計", "合計", "計", "料金", "代金", "価格", "税込",
                                     "JPY", "円", "Amount", "Total"});
    TWordList paidInHeaders = TWordList({"入金", "お預入れ", "お預入", "預入"});
    TWordList balanceHeaders =
        TWordList({"残高", "残額", "残り", "のこり", "累計", "差引残高", "予算", "差額", "差異", "見積"});
    TWordList countHeaders = TWordList({"数量", "個数", "回数", "数"});
    TWordList unitPriceHeaders = TWordList({"単価"});
    TWordList dateHeaders = TWordList({"日付", "年月日", "取引日", "ご利用日", "利用日", "お取引日", "日"});
    TWordList otherHeaders =
        TWordList({"摘要",       "内容",     "品名",       "品目",     "商品名",   "項目", "備考", "店名",
                   "ご利用店名", "郵便番号", "品物",       "送り先",   "お届け先", "氏名", "名前", "お名前",
                   "番号",       "No",       "Item",       "Note",     "Memo",     "メモ", "USD",  "利用店名",
                   "支払区分",   "税率",     "お取引内容", "取引内容", "ご利用先"});
};

// Made once, on first use; inline, as every rule asks for it.
inline const TMoneyWords& Money()
{
    static const TMoneyWords words;
    return words;
}

inline bool IsDigit(TCode c) { return c >= '0' && c <= '9'; }
inline bool IsAsciiLetter(TCode c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// A blank, the full-width one (code page 932's 0x8140) among them; asked of every character, so inline.
inline bool IsBlankCode(TCode c) { return c == ' ' || c == '\t' || c == 0x8140; }
bool IsSignCode(TCode c);
// ¥ and $ before a number; ¥ read from UTF-8 holds kUnmappable.
bool IsCurrencyBefore(TCode c);
bool WordAt(const TChars& c, std::size_t at, const TWord& w);
// Whether a word stands in [from, to), blanks inside it passed over (お預 り).
bool Contains(const TChars& c, std::size_t from, std::size_t to, const TWord& w);
bool ContainsAny(const TChars& c, std::size_t from, std::size_t to, const TWordList& words);
bool EndsWith(const TChars& c, std::size_t end, const TWord& w);
// Whether 計 at `q` ends a label (計, 支給額計, 月計), not a word (時計, 家計簿, 計算).
bool TotalKeiAt(const TChars& c, std::size_t q);
bool EndsWithAny(const TChars& c, std::size_t end, const TWordList& words);
bool StartsWithAny(const TChars& c, std::size_t at, const TWordList& words);
// Several lists looked for in one pass over a range, as a line's label or
// heading is weighed against each of them: bit i of Find says whether a
// word of the i-th list stands there, as ContainsAny would.
class TWordGroup {
public:
    TWordGroup(std::initializer_list<const TWordList*> lists);
    std::uint64_t Find(const TChars& c, std::size_t from, std::size_t to) const;
    // Whether `list` has a word in the range `found` was found in; a list
    // outside the group is looked for on its own.
    bool Has(std::uint64_t found, const TWordList& list, const TChars& c, std::size_t from, std::size_t to) const
    {
        for (std::size_t i = 0; i < FLists.size(); ++i)
            if (FLists[i] == &list)
                return (found >> i & 1) != 0;
        return ContainsAny(c, from, to, list);
    }

private:
    struct TEntry {
        const TWord* word;
        std::uint64_t bit;
    };
    std::bitset<65536> FFirst;
    std::vector<TEntry> FEntries;  // ordered by the word's first character
    std::vector<const TWordList*> FLists;
    std::uint64_t FAll = 0;
};

// Where each character starts on screen: how a table's columns line up.
void ScreenColumns(const TChars& c, std::vector<std::size_t>& at);

}  // namespace kelvoro
