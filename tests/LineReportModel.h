// For the tests and the fuzz targets: a text held as lines, edited the way an
// editor edits it, with the line replacement each edit makes; and the check
// that a TLineReport fed those replacements writes the whole-text report.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "calc/Items.h"
#include "calc/LineReport.h"
#include "calc/iCalc.h"
#include "rtl/Codec.h"

namespace kelvoro {

inline std::string ToUtf8(const std::u32string& text)
{
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// What the test texts are made of: digits and operators in both widths,
// separators, words, half-width katakana with their voiced marks and line
// breaks ('\n': the model's break, written as CR LF, LF or CR when joined).
inline const std::u32string kReportAlphabet = U"0123456789()+-*/.,  \t円年月ｶﾞﾊﾟｳﾞ１２９０．＋－（）＊／ア\n%:個×計$";

struct TLineEdit {
    std::size_t first = 0, removed = 0, added = 0;
};

class TModelText {
public:
    const std::vector<std::u32string>& Lines() const { return FLines; }

    // Replaces from (line0, col0) to (line1, col1) by `insert`; places are kept inside the text.
    TLineEdit Replace(std::size_t line0, std::size_t col0, std::size_t line1, std::size_t col1,
                      const std::u32string& insert)
    {
        line0 = std::min(line0, FLines.size() - 1);
        line1 = std::min(std::max(line1, line0), FLines.size() - 1);
        col0 = std::min(col0, FLines[line0].size());
        col1 = std::min(col1, FLines[line1].size());
        if (line1 == line0)
            col1 = std::max(col1, col0);
        std::vector<std::u32string> parts(1);
        for (char32_t c : insert) {
            if (c == U'\n')
                parts.emplace_back();
            else
                parts.back() += c;
        }
        parts.front().insert(0, FLines[line0].substr(0, col0));
        parts.back() += FLines[line1].substr(col1);
        FLines.erase(FLines.begin() + static_cast<std::ptrdiff_t>(line0),
                     FLines.begin() + static_cast<std::ptrdiff_t>(line1) + 1);
        FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(line0), parts.begin(), parts.end());
        return TLineEdit{line0, line1 - line0 + 1, parts.size()};
    }

    // The whole text replaced, as a loaded file replaces it.
    TLineEdit Load(const std::u32string& text)
    {
        const std::size_t before = FLines.size();
        FLines.assign(1, {});
        TLineEdit edit = Replace(0, 0, 0, 0, text);
        edit.removed = before;
        return edit;
    }

    std::string LineCp932(std::size_t line) const { return Utf8ToCp932(ToUtf8(FLines.at(line))); }
    // Lines as the line report reads them: a line feed between two.
    std::string LinesCp932(std::size_t first, std::size_t count) const
    {
        std::string text;
        for (std::size_t i = first; i < first + count; ++i) {
            if (i != first)
                text += '\n';
            text += LineCp932(i);
        }
        return text;
    }

    // The text as a file holds it; `breakStyle` picks CR LF, LF or CR for each break in turn.
    std::string Cp932(unsigned breakStyle) const
    {
        static const char* const kBreaks[3] = {"\r\n", "\n", "\r"};
        std::string text;
        for (std::size_t i = 0; i < FLines.size(); ++i) {
            if (i != 0)
                text += kBreaks[(breakStyle + i) % 3];
            text += LineCp932(i);
        }
        return text;
    }

private:
    std::vector<std::u32string> FLines{std::u32string()};
};

// A report with its time line (the second) taken out: the clock and the
// seconds are the only bytes that may differ between two calculations.
inline std::string WithoutTimeLine(const std::string& report)
{
    const std::size_t first = report.find("\r\n");
    const std::size_t second = report.find("\r\n", first + 2);
    return report.substr(0, first + 2) + report.substr(second + 2);
}

// The line report read a line at a time, as the report pane reads it, with
// CR LF between two lines (the last line is the empty one after the final break).
inline std::string LineReportText(const TLineReport& report)
{
    std::string text;
    for (std::size_t i = 0; i < report.ReportLineCount(); ++i) {
        if (i != 0)
            text += "\r\n";
        text += report.ReportLine(i);
    }
    return text;
}

// Empty when the line report and total are those of the whole-text report
// of the same text; otherwise what differs.
inline std::string LineReportDifference(const TLineReport& report, const TModelText& model, unsigned breakStyle,
                                        const TFormatSettings& settings)
{
    std::string whole;
    const Number total = CalcReport(model.Cp932(breakStyle), whole, settings);
    const std::string mine = LineReportText(report);
    if (WithoutTimeLine(mine) != WithoutTimeLine(whole))
        return "report differs:\n" + Cp932ToUtf8(WithoutTimeLine(mine)) + "\nwhole text:\n" +
               Cp932ToUtf8(WithoutTimeLine(whole));
    const Number reportTotal = report.Total();
    if (!testing_support::SameBits(total, reportTotal))
        return "total differs";
    if (report.LineCount() != model.Lines().size())
        return "line count differs";
    return {};
}

// The items that carry a hint and the sum of the others, as the line report
// keeps them, against each line's items found afresh; empty when they agree.
inline std::string HintDifference(const TLineReport& report, const TModelText& model)
{
    std::size_t hinted = 0;
    Number unhinted = 0;
    for (std::size_t line = 0; line < model.Lines().size(); ++line) {
        std::vector<std::string> texts;
        const std::vector<TLineItem> items = LineItems(model.LinesCp932(line, 1), texts);
        for (std::size_t k = 0; k < items.size(); ++k) {
            Number value = 0;
            if (items[k].hints != 0)
                ++hinted;
            else if (TryEvaluateExpression(texts[k], value) == TEvalError::None)
                AddToTotal(unhinted, value);
        }
    }
    const TLineReport::TItemsSum all = report.SumOfItems(0, report.ItemCount());
    if (report.HintedCount() != hinted || all.hinted != hinted)
        return "hinted items: " + std::to_string(report.HintedCount()) + " and " + std::to_string(all.hinted) +
               ", not " + std::to_string(hinted);
    if (!testing_support::SameBits(all.unhinted, unhinted))
        return "the sum without hinted items differs";
    return {};
}

}  // namespace kelvoro
