/*
 * Builds pseudo-random lines of Japanese notes and amounts in UTF-8, then turns each into code
 * page 932 as it joins the text. A line is one to five parts with a random separator between them.
 * Every choice draws from one engine seeded per call, so an added draw changes all the text after
 * it.
 */
#include "TextGen.h"

#include <random>
#include <vector>

#include "rtl/Codec.h"

namespace kelvoro::bench {

namespace {

const char* const kWords[] = {
    "りんご", "牛乳",     "パン", "交通費", "昼食", "会議室",   "電気代",   "家賃", "売上",       "仕入れ",
    "合計",   "小計",     "税込", "送料",   "割引", "ﾎﾟｲﾝﾄ",    "ｶｰﾄﾞ払い", "現金", "振込手数料", "備品",
    "メモ",   "確認済み", "予定", "東京",   "大阪", "株式会社", "請求書",   "見積", "領収書",     "数量",
};

// Strings, since a full-width digit takes several bytes in UTF-8.
const char* const kFullDigits[] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};

class Generator {
public:
    explicit Generator(unsigned seed) : FRng(seed) {}

    // One line in UTF-8, without its line break.
    std::string Line()
    {
        std::string line;
        const int parts = 1 + static_cast<int>(FRng() % 5);
        for (int i = 0; i < parts; ++i) {
            if (i > 0)
                line += Pick({" ", "　", "、", "：", " / ", "\t"});
            line += Part();
        }
        return line;
    }

private:
    std::mt19937 FRng;

    // Gives 0 to n - 1; n must not be 0.
    unsigned Below(unsigned n) { return FRng() % n; }
    const char* Pick(std::initializer_list<const char*> options)
    {
        // The list ends with the call, but the pointer returned is to a string literal and stays
        // valid.
        return options.begin()[Below(static_cast<unsigned>(options.size()))];
    }

    std::string Plain(unsigned max) { return std::to_string(Below(max)); }

    std::string WithCommas(unsigned value)
    {
        std::string digits = std::to_string(value), out;
        // A comma goes before a digit when the digits left are a multiple of three: 1234567 gets
        // them at i = 1 and i = 4, giving 1,234,567. The test i > 0 keeps 123456 from starting
        // with one.
        for (size_t i = 0; i < digits.size(); ++i) {
            if (i > 0 && (digits.size() - i) % 3 == 0)
                out += ',';
            out += digits[i];
        }
        return out;
    }

    std::string FullWidth(unsigned value)
    {
        std::string out;
        for (char c : std::to_string(value))
            out += kFullDigits[c - '0'];
        return out;
    }

    std::string Part()
    {
        // Two draws in ten give a bare word, each other form one.
        switch (Below(10)) {
        case 0:
        case 1: return kWords[Below(sizeof kWords / sizeof *kWords)];
        case 2: return std::string(kWords[Below(sizeof kWords / sizeof *kWords)]) + Plain(2000) + "円";
        case 3: return FullWidth(Below(100000)) + "円";
        // Up to seven digits, so up to two commas.
        case 4: return "￥" + WithCommas(Below(10000000));
        // Days stop at 28, which every month has.
        case 5: return "2026/" + std::to_string(1 + Below(12)) + "/" + std::to_string(1 + Below(28));
        case 6: return Plain(1000) + "*" + Plain(100) + Pick({"+", "-", "/", "*"}) + Plain(50);
        case 7: return "-" + Plain(10000) + "." + Plain(100);
        case 8: return "（" + Plain(300) + "＋" + Plain(300) + "）×" + FullWidth(Below(10));
        default: return Plain(100000) + "." + Plain(10) + Pick({"kg", "%", "個", "点", ""});
        }
    }
};

}  // namespace

std::string GenerateText(std::size_t bytes, unsigned seed)
{
    Generator g(seed);
    std::string text;
    // The last line may run past the size asked for; the extra bytes leave room for it.
    text.reserve(bytes + 256);
    while (text.size() < bytes) {
        text += Utf8ToCp932(g.Line());
        text += "\r\n";
    }
    return text;
}

std::string GenerateLines(std::size_t lines, unsigned seed)
{
    Generator g(seed);
    std::string text;
    for (std::size_t i = 0; i < lines; ++i) {
        text += Utf8ToCp932(g.Line());
        // No break after the last line, which would open an empty one more.
        if (i + 1 < lines)
            text += "\r\n";
    }
    return text;
}

}  // namespace kelvoro::bench
