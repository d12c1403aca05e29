// The item layer: where an item of a line stands and its text, and a line
// read character by character. The rules (Hints.h), the report of an edited
// text (LineReport.h), the amount reading (Amounts.h) and the tips
// (HintTips.h) all stand on it; it knows none of them but the finder of hints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "calc/ExpParser.h"

namespace kelvoro {

// Where the text around an item suggests it meant something else: one bit
// per THintKind (calc/Hints.h).
using THints = std::uint16_t;

// One item of a line: its columns, how it evaluated and its hints.
struct TLineItem {
    std::size_t begin = 0, end = 0;  // its bytes in the line's code page 932 text, or wherever the caller maps them
    TEvalError error = TEvalError::None;
    THints hints = 0;
};

// A line's items, their values and texts, in buffers kept from line to line.
struct TLineScan {
    std::vector<TLineItem> items;
    std::vector<Number> values;  // -0 for one that failed
    std::string texts;           // the items' texts one after the other
    std::vector<std::size_t> ends;
    std::vector<std::string_view> views;
};

// Finds, evaluates and hints the items of one line (code page 932, without its break).
void ScanLine(std::string_view line, TLineScan& scan);

// The items of one line, in order: the item finder the window and the report
// tool share with the line report and the whole-text report.
std::vector<TLineItem> LineItems(std::string_view line);
// The same, with each item's text as the report reads it (normalised).
std::vector<TLineItem> LineItems(std::string_view line, std::vector<std::string>& texts);

// A character of a line, full-width forms folded to ASCII as the report folds
// them: an ASCII character is its byte, any other the two bytes of its code
// page 932 form.
using TCode = std::uint16_t;
using TWord = std::vector<TCode>;

// A line read character by character.
struct TChars {
    std::vector<TCode> code;
    std::vector<std::uint32_t> byte;    // where each starts; one more for the end
    std::vector<std::uint32_t> charAt;  // for each byte, the character it belongs to; one more for the end
    bool japanese = false;              // a character beyond ASCII and half-width kana
    std::size_t size() const { return code.size(); }
    TCode at(std::size_t i) const { return i < code.size() ? code[i] : 0; }
};

// Reads a line (code page 932) into `out`, whose buffers are reused.
void DecodeLine(std::string_view line, TChars& out);

// A word of the rules (UTF-8) in its folded form.
TWord Word(std::string_view utf8);
std::vector<TWord> Words(std::initializer_list<std::string_view> utf8);

}  // namespace kelvoro
