// The whole-text report (CalcSheet, CalcReport): a whole input text in, the report and the total out.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "rtl/Classes.h"
#include "rtl/FloatText.h"
#include "rtl/SysUtils.h"

namespace kelvoro {

// Recomputes everything from `source` (read once, as its whole text) and
// replaces the whole of `dest` in one assignment with the report:
//   dashes, "<clock>(<seconds>sec)", dashes, one line per item, dashes,
//   "A." and the total, dashes.
// Returns the total of the items that evaluated. A failing item never escapes.
// Separators come from the C library's current locale.
Number CalcSheet(const TStrings& source, TStrings& dest);

// The same with explicit separators (the clock text still uses them).
Number CalcSheet(const TStrings& source, TStrings& dest, const TFormatSettings& settings);

// The same on a whole text given directly.
Number CalcSheet(std::string_view sourceText, TStrings& dest, const TFormatSettings& settings);

// The text entry point the others wrap: the report of `sourceText` (code page
// 932, any line breaks) into `report`, CR LF after each line; returns the total.
Number CalcReport(std::string_view sourceText, std::string& report, const TFormatSettings& settings);

// Takes the report in pieces, in order, each ending after a CR LF.
using TReportSink = std::function<void(std::string_view piece)>;

// The same report, byte for byte, with the two halves of a long text (cut at
// a line break) computed on two threads and handed to `sink` part by part, so
// that the whole report is never in one buffer; short texts, and texts where
// an addition leaves the Number range, are computed on one. The item lines of
// the two halves end in `itemLineEnd` (a writer that wants line feeds saves a
// pass over them); every other line ends in CR LF.
Number CalcReportParallel(std::string_view sourceText, const TReportSink& sink, const TFormatSettings& settings,
                          std::string_view itemLineEnd);
Number CalcReportParallel(std::string_view sourceText, std::string& report, const TFormatSettings& settings);

// The report's parts, for a text that arrives in pieces cut after line
// breaks: its first three lines, with the seconds given; the item lines of
// one piece, `total` carried from the pieces before; its last three lines.
std::string ReportHeader(std::uint32_t elapsedMs, const TFormatSettings& settings);
void AppendItemLines(std::string_view text, std::string& out, Number& total, const TFormatSettings& settings);
std::string ReportFooter(Number total, const TFormatSettings& settings);

// Adds the items of the code page 932 text, in order, to each of `count`
// totals as the report's total takes them (an item that fails, or whose
// addition would leave the Number range, adds nothing). Each item is
// evaluated once.
void AddItems(std::string_view text, Number* totals, int count);

// The total as the report's "A." line writes it.
std::string TotalText(Number total, const TFormatSettings& settings);

}  // namespace kelvoro
