// Inside the engine: how a text is cut into items and how an item's report
// line is written, shared by the whole-text report (iCalc.cpp) and the
// line report (LineReport.cpp), so that both write the same bytes.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "calc/ExpParser.h"
#include "calc/WidthStep.h"
#include "rtl/FloatText.h"
#include "rtl/SysUtils.h"
#include "util/iUtils.h"

namespace kelvoro {

// Columns of every report line; lines with longer texts are not cut.
constexpr int kReportWidth = 20;

// True for the sixteen bytes an item can hold: ( ) * + - . / and the digits.
constexpr bool IsExpressionChar(unsigned char c) { return (c >= 0x28 && c <= 0x2B) || (c >= 0x2D && c <= 0x39); }

// The one rule of the report's total: a value is added unless the sum would
// leave the Number range, and then the total keeps its value. False then.
inline bool AddToTotal(Number& total, Number value)
{
    const Number sum = total + value;
    if (!std::isfinite(sum))
        return false;
    total = sum;
    return true;
}

namespace items {

inline constexpr auto kExpressionChar = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[static_cast<size_t>(c)] = IsExpressionChar(static_cast<unsigned char>(c));
    return table;
}();

inline constexpr std::string_view kDashes = "--------------------";
inline constexpr std::string_view kCrLf = "\r\n";

// One item's report line, without its line break: its value, "[" item "]"
// when it fails, or "[" value "]" when takeValue (given each value that
// evaluated) says its addition to the total would leave the Number range.
// Written straight into the report and aligned where it stands.
template <typename TakeValue>
void AppendItemText(std::string& out, std::string_view item, const TFormatSettings& settings, TakeValue&& takeValue)
{
    const size_t start = out.size();
    Number value = 0;
    if (TryEvaluateExpression(item, value) != TEvalError::None) {
        out += '[';
        out += item;
        out += ']';
    } else {
        AppendItemValue(out, value, settings.DecimalSeparator);
        if (!takeValue(value)) {
            out.insert(start, 1, '[');
            out += ']';
        }
    }
    AlignRightInPlace(out, start, kReportWidth);
}

// Calls onItem(item, begin, end) for every item of the code page 932 text, in
// order; [begin, end) are the item's bytes in the text as given. The text is
// normalised as it is scanned, never copied whole. Every byte of the
// normalised text that cannot belong to an expression separates items, line
// breaks included, so an item is a maximal run of expression bytes; it is
// gathered in `item`, since a full-width digit is one byte of it.
template <typename OnItem>
void ScanItemsAt(std::string_view sourceText, OnItem&& onItem)
{
    std::string item;
    size_t begin = 0, end = 0;
    auto finishItem = [&] {
        if (!item.empty()) {
            onItem(std::string_view(item), begin, end);
            item.clear();
        }
    };
    const auto* bytes = reinterpret_cast<const unsigned char*>(sourceText.data());
    const size_t n = sourceText.size();
    for (size_t i = 0; i < n;) {
        const unsigned char b = bytes[i];
        if (b < 0x80) {
            size_t j = i + 1;
            if (kExpressionChar[b]) {
                while (j < n && kExpressionChar[bytes[j]])
                    ++j;
                if (item.empty())
                    begin = i;
                item.append(sourceText.data() + i, j - i);
                end = j;
            } else {
                finishItem();
                while (j < n && bytes[j] < 0x80 && !kExpressionChar[bytes[j]])
                    ++j;
            }
            i = j;
            continue;
        }
        const TWidthStep step = NormalizeNonAscii(bytes + i, n - i);
        for (int k = 0; k < step.count; ++k) {
            if (kExpressionChar[step.bytes[k]]) {
                if (item.empty())
                    begin = i;
                item += static_cast<char>(step.bytes[k]);
                end = i + step.consumed;
            } else {
                finishItem();
            }
        }
        i += step.consumed;
    }
    finishItem();
}

// The same without the places.
template <typename OnItem>
void ScanItems(std::string_view sourceText, OnItem&& onItem)
{
    ScanItemsAt(sourceText, [&onItem](std::string_view item, size_t, size_t) { onItem(item); });
}

// The report's second line: the clock and the seconds the calculation took.
std::string TimeLine(std::uint32_t elapsedMs, const TFormatSettings& settings);

}  // namespace items

}  // namespace kelvoro
