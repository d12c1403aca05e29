#include "iCalc.h"

#include <array>
#include <cmath>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "calc/Items.h"

namespace kelvoro {

namespace {

using namespace items;

void AppendRightAligned(std::string& out, std::string_view prefix, std::string_view value)
{
    AppendAlignText(out, prefix, value, kReportWidth, paRight);
    out += kCrLf;
}

void AppendItemLine(std::string& out, std::string_view item, Number& total, const TFormatSettings& settings)
{
    const size_t start = out.size();
    try {
        AppendItemText(out, item, settings, [&total](Number value) { return AddToTotal(total, value); });
    } catch (const std::bad_alloc&) {
        out.resize(start);
        AppendAlignText(out, {}, "Out of memory", kReportWidth, paRight);
    }
    out += kCrLf;
}

// Room for the header in front of the lines, so the finished report is one
// buffer handed over whole rather than copied behind its header.
constexpr size_t kHeaderRoom = 96;

// Appends the footer and puts the header in the room left for it; the time
// line's seconds run from `start` to now.
void FinishReport(std::string& report, Number total, std::uint32_t start, const TFormatSettings& settings)
{
    report += ReportFooter(total, settings);
    const std::string header = ReportHeader(GetTickCount() - start, settings);
    if (header.size() <= kHeaderRoom) {
        report.replace(kHeaderRoom - header.size(), header.size(), header);
        report.erase(0, kHeaderRoom - header.size());
    } else {
        report.replace(0, kHeaderRoom, header);
    }
}

}  // namespace

std::string items::TimeLine(std::uint32_t elapsedMs, const TFormatSettings& settings)
{
    std::string line = NowText(settings);
    line += '(';
    AppendFixed(line, static_cast<Number>(elapsedMs) / 1000, 2, settings.DecimalSeparator);
    line += "sec)";
    return line;
}

std::string ReportHeader(std::uint32_t elapsedMs, const TFormatSettings& settings)
{
    std::string header;
    header += kDashes;
    header += kCrLf;
    header += TimeLine(elapsedMs, settings);
    header += kCrLf;
    header += kDashes;
    header += kCrLf;
    return header;
}

std::string ReportFooter(Number total, const TFormatSettings& settings)
{
    std::string footer;
    footer += kDashes;
    footer += kCrLf;
    AppendRightAligned(footer, "A.", TotalText(total, settings));
    footer += kDashes;
    footer += kCrLf;
    return footer;
}

void AppendItemLines(std::string_view text, std::string& out, Number& total, const TFormatSettings& settings)
{
    ScanItems(text, [&](std::string_view item) { AppendItemLine(out, item, total, settings); });
}

std::string TotalText(Number total, const TFormatSettings& settings)
{
    return FormatGeneral(total, 15, settings.DecimalSeparator);
}

Number CalcSheet(const TStrings& source, TStrings& dest) { return CalcSheet(source, dest, LocaleFormatSettings()); }

Number CalcSheet(const TStrings& source, TStrings& dest, const TFormatSettings& settings)
{
    return CalcSheet(std::string_view(source.GetText()), dest, settings);
}

Number CalcSheet(std::string_view sourceText, TStrings& dest, const TFormatSettings& settings)
{
    std::string report;
    const Number total = CalcReport(sourceText, report, settings);
    dest.SetText(std::move(report));  // one assignment, as a display bound to it expects
    return total;
}

void AddItems(std::string_view text, Number* totals, int count)
{
    ScanItems(text, [&](std::string_view item) {
        Number value = 0;
        if (TryEvaluateExpression(item, value) != TEvalError::None)
            return;
        for (int k = 0; k < count; ++k)
            AddToTotal(totals[k], value);
    });
}

Number CalcReport(std::string_view sourceText, std::string& report, const TFormatSettings& settings)
{
    const std::uint32_t start = GetTickCount();

    report.assign(kHeaderRoom, ' ');
    // Reserved address space costs nothing until written; typical reports are
    // a little longer than their text.
    report.reserve(kHeaderRoom + 3 * sourceText.size() + 256);
    AdviseHugePages(report.data(), report.capacity());

    Number total = 0;
    ScanItems(sourceText, [&](std::string_view item) { AppendItemLine(report, item, total, settings); });
    FinishReport(report, total, start, settings);
    return total;
}

namespace {

// One half of a text: its items' report lines and either the values of those
// that evaluated, in order, or (for the first half, whose sum starts at 0)
// their total, which is exactly what one thread would add up.
struct TPart {
    std::string lines;
    std::vector<Number> values;
    Number total = 0;
    bool sums = false;    // adds up itself instead of keeping the values
    bool inRange = true;  // no addition left the Number range
    bool done = false;
};

void ComputePart(std::string_view text, std::size_t reserve, const TFormatSettings& settings, std::string_view lineEnd,
                 TPart& part) noexcept
{
    try {
        // Built in locals, not in `part`: the two halves' parts lie side by
        // side, and writing to them item by item would have the threads
        // fight over one cache line.
        std::string lines = std::move(part.lines);
        std::vector<Number> values;
        Number total = 0;
        bool inRange = true;
        // Address space costs nothing until written; a buffer that had to grow
        // would be copied whole and faulted in again.
        lines.reserve(reserve);
        AdviseHugePages(lines.data(), lines.capacity());
        if (!part.sums) {
            values.reserve(text.size() / 2 + 1);  // an item and its separator take two bytes at least
            AdviseHugePages(values.data(), values.capacity() * sizeof(Number));
        }
        ScanItems(text, [&](std::string_view item) {
            // A value past the range is caught after, in text order: no brackets here.
            AppendItemText(lines, item, settings, [&](Number value) {
                if (!part.sums)
                    values.push_back(value);
                else
                    inRange = AddToTotal(total, value) && inRange;
                return true;
            });
            lines += lineEnd;
        });
        part.lines = std::move(lines);
        part.values = std::move(values);
        part.total = total;
        part.inRange = inRange;
        part.done = true;
    } catch (...) {
        part.done = false;  // the caller computes on one thread, item by item
    }
}

}  // namespace

Number CalcReportParallel(std::string_view sourceText, const TReportSink& sink, const TFormatSettings& settings,
                          std::string_view itemLineEnd)
{
    const auto oneThread = [&] {
        std::string report;
        const Number total = CalcReport(sourceText, report, settings);
        sink(report);
        return total;
    };
    constexpr size_t kWorthSplitting = size_t{1} << 20;
    const size_t cut = sourceText.size() < kWorthSplitting ? std::string_view::npos
                                                           : sourceText.find_first_of("\r\n", sourceText.size() / 2);
    if (cut == std::string_view::npos)
        return oneThread();
    const std::uint32_t start = GetTickCount();
    // A line break ends a character and an item alike, so the halves have
    // exactly the items of the whole.
    const std::string_view first = sourceText.substr(0, cut + 1), second = sourceText.substr(cut + 1);
    TPart a, b;
    a.sums = true;
    try {
        std::thread other([&] { ComputePart(second, 3 * second.size() + 256, settings, itemLineEnd, b); });
        ComputePart(first, 3 * first.size() + 256, settings, itemLineEnd, a);
        other.join();
    } catch (const std::system_error&) {
        return oneThread();  // no thread to be had
    }
    // The values are added in text order, each rounded, as one thread does;
    // an addition past the range changes a line, so that rare text goes the long way.
    Number total = a.total;
    bool inRange = a.done && b.done && a.inRange;
    for (size_t k = 0; inRange && k < b.values.size(); ++k)
        inRange = AddToTotal(total, b.values[k]);
    if (!inRange)
        return oneThread();
    std::vector<Number>().swap(b.values);
    // Each part goes out as it is and is let go: the report is never whole in memory.
    sink(ReportHeader(GetTickCount() - start, settings));
    sink(a.lines);
    std::string().swap(a.lines);
    sink(b.lines);
    std::string().swap(b.lines);
    sink(ReportFooter(total, settings));
    return total;
}

Number CalcReportParallel(std::string_view sourceText, std::string& report, const TFormatSettings& settings)
{
    report.clear();
    return CalcReportParallel(
        sourceText, [&report](std::string_view piece) { report += piece; }, settings, kCrLf);
}

}  // namespace kelvoro
