// Where a text probably meant something else than the report counts: a date
// read as a division, a phone number as a subtraction, a receipt's own total
// added again. A hint never changes the report; it is said beside it, item by
// item, from the item's text and its line alone, so that a line's hints
// change only when the line does. The rules are a table (kHintRules), which
// the tests and the README's list are made from.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "calc/LineItems.h"

namespace kelvoro {

enum class THintKind : std::uint8_t {
    Comma,
    Date,
    Time,
    Phone,
    Postal,
    Percent,
    Summary,
    Code,
    Address,
    Quantity,
    Times,
    Sign,
};
inline constexpr std::size_t kHintKinds = 12;

constexpr THints HintBit(THintKind kind) { return static_cast<THints>(1u << static_cast<unsigned>(kind)); }

// One rule: its name (as --items prints it), what it says in the window, when
// it applies, and lines it must and must not hint, in UTF-8. In `hinted` a
// line's hinted item is the text between 【 and 】, which the tests take out.
struct THintRule {
    THintKind kind;
    std::string_view name;
    std::string_view label;  // Japanese, for the tips: 「日付」
    std::string_view rule;   // when it applies, for the README
    std::array<std::string_view, 6> hinted;
    std::array<std::string_view, 4> notHinted;
};

extern const std::array<THintRule, kHintKinds> kHintRules;

// Lines an expense list is made of, which get no hint of any kind.
extern const std::array<std::string_view, 10> kPlainLines;

// The hints of each of a line's items (code page 932, without its break), as
// LineItems found them; `texts` are the items' texts as the report reads them
// (normalised), in the same order.
void FindHints(std::string_view line, std::vector<TLineItem>& items, const std::vector<std::string_view>& texts);

// A number as the amount reading cuts it: characters [begin, end) of a line
// read by DecodeLine, and its text in ASCII (digits and , . / : - ( )).
struct TNumberShape {
    std::size_t begin = 0, end = 0;
    std::string_view text;
};
// The same rules over those numbers, for the kinds a shape and its place
// make (date, time, phone, postal, address, code, percent, quantity): `hints`
// gets one set per shape. The reading weighs sums, grouping, signs and
// products itself, so summary, comma, sign and times are never set here.
void ShapeHints(const TChars& chars, const std::vector<TNumberShape>& shapes, std::vector<THints>& hints);

// The names of a set of hints, comma-separated ("date,summary"); "-" for none.
std::string HintNames(THints hints);

// The README's list of the rules, made from the table.
std::string HintTableMarkdown();

}  // namespace kelvoro
