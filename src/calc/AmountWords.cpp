#include "calc/AmountWords.h"

#include <algorithm>

#include "rtl/Codec.h"

namespace kelvoro {

TWordList::TWordList(std::initializer_list<std::string_view> utf8) : words(Words(utf8))
{
    for (std::size_t i = 0; i < words.size(); ++i) {
        first.set(words[i][0]);
        last.set(words[i].back());
        byFirst.push_back(static_cast<std::uint16_t>(i));
    }
    std::stable_sort(byFirst.begin(), byFirst.end(),
                     [&](std::uint16_t a, std::uint16_t b) { return words[a][0] < words[b][0]; });
}

TWordGroup::TWordGroup(std::initializer_list<const TWordList*> lists)
{
    std::uint64_t bit = 1;
    for (const TWordList* list : lists) {
        for (const TWord& w : *list)
            FEntries.push_back(TEntry{&w, bit});
        FFirst |= list->first;
        FLists.push_back(list);
        FAll |= bit;
        bit <<= 1;
    }
    std::stable_sort(FEntries.begin(), FEntries.end(),
                     [](const TEntry& a, const TEntry& b) { return (*a.word)[0] < (*b.word)[0]; });
}

bool WordAt(const TChars& c, std::size_t at, const TWord& w)
{
    if (at + w.size() > c.size())
        return false;
    // A word is a few characters, most often unlike at the first: compared in a row, not by a call to memcmp.
    const TCode* code = c.code.data() + at;
    for (std::size_t k = 0; k < w.size(); ++k)
        if (code[k] != w[k])
            return false;
    return true;
}
namespace {
bool IsKana(TCode c) { return (c >= 0x829F && c <= 0x82F1) || (c >= 0x8340 && c <= 0x8396); }
}  // namespace

namespace {

// Whether `w` starts at `i` and ends by `to`, blanks inside it passed over, as
// a receipt read by OCR spaces its labels out: お預 り. A word in hiragana
// (but for the polite お and ご) starts a word of its own: うち is not the
// うち of ちょうちん.
bool StartsAt(const TChars& c, std::size_t i, std::size_t to, const TWord& w)
{
    static const TCode o = Word("お")[0], go = Word("ご")[0];
    const bool own = w[0] >= 0x829F && w[0] <= 0x82F1 && w[0] != o && w[0] != go;
    if (c.code[i] != w[0] || (own && i > 0 && IsKana(c.code[i - 1])))
        return false;
    std::size_t q = i, k = 0;
    while (q < to && k < w.size()) {
        if (c.code[q] == w[k])
            ++k, ++q;
        else if (k > 0 && (c.code[q] == ' ' || c.code[q] == 0x8140))
            ++q;
        else
            break;
    }
    return k == w.size();
}

}  // namespace

bool Contains(const TChars& c, std::size_t from, std::size_t to, const TWord& w)
{
    for (std::size_t i = from; i < to; ++i)
        if (StartsAt(c, i, to, w))
            return true;
    return false;
}
// One pass: only where a word of the list starts are the words that start so tried.
bool ContainsAny(const TChars& c, std::size_t from, std::size_t to, const TWordList& words)
{
    const auto firstOf = [&](std::uint16_t k, TCode x) { return words[k][0] < x; };
    for (std::size_t i = from; i < to; ++i) {
        const TCode x = c.code[i];
        if (!words.first[x])
            continue;
        for (auto k = std::lower_bound(words.byFirst.begin(), words.byFirst.end(), x, firstOf);
             k != words.byFirst.end() && words[*k][0] == x; ++k)
            if (StartsAt(c, i, to, words[*k]))
                return true;
    }
    return false;
}

std::uint64_t TWordGroup::Find(const TChars& c, std::size_t from, std::size_t to) const
{
    const auto firstOf = [](const TEntry& e, TCode x) { return (*e.word)[0] < x; };
    std::uint64_t found = 0;
    for (std::size_t i = from; i < to && found != FAll; ++i) {
        const TCode x = c.code[i];
        if (!FFirst[x])
            continue;
        for (auto e = std::lower_bound(FEntries.begin(), FEntries.end(), x, firstOf);
             e != FEntries.end() && (*e->word)[0] == x; ++e)
            if ((found & e->bit) == 0 && StartsAt(c, i, to, *e->word))
                found |= e->bit;
    }
    return found;
}
bool EndsWith(const TChars& c, std::size_t end, const TWord& w)
{
    return end >= w.size() && WordAt(c, end - w.size(), w);
}

bool TotalKeiAt(const TChars& c, std::size_t q)
{
    const TMoneyWords& m = Money();
    const bool ends = c.at(q + 1) <= 0xFF || IsBlankCode(c.at(q + 1)) || c.at(q + 1) == m.colon;
    const bool alone = q == 0 || c.code[q - 1] <= 0xFF || IsBlankCode(c.code[q - 1]);
    return c.code[q] == m.kei && ends && (alone || !m.notTotals.first[c.code[q - 1]]);
}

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

bool EndsWithAny(const TChars& c, std::size_t end, const TWordList& words)
{
    return end > 0 && words.last[c.code[end - 1]] &&
           std::any_of(words.begin(), words.end(), [&](const TWord& w) { return EndsWith(c, end, w); });
}

bool StartsWithAny(const TChars& c, std::size_t at, const TWordList& words)
{
    return at < c.size() && words.first[c.code[at]] &&
           std::any_of(words.begin(), words.end(), [&](const TWord& w) { return WordAt(c, at, w); });
}

}  // namespace kelvoro
