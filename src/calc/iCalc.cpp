#include "iCalc.h"

#include <array>
#include <cmath>
#include <new>
#include <string>

#include "calc/ExpParser.h"
#include "calc/WidthStep.h"
#include "util/iUtils.h"

namespace kelvoro {

namespace {

constexpr auto kExpressionChar = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[static_cast<size_t>(c)] = IsExpressionChar(static_cast<unsigned char>(c));
    return table;
}();

constexpr std::string_view kDashes = "--------------------";
constexpr std::string_view kCrLf = "\r\n";

void AppendRightAligned(std::string& out, std::string_view prefix, std::string_view value)
{
    AppendAlignText(out, prefix, value, kReportWidth, paRight);
    out += kCrLf;
}

// One item's report line: its value, "[" item "]" when it fails, or "[" value "]"
// when adding it to the total would leave the Number range. Written straight
// into the report and aligned where it stands.
void AppendItemLine(std::string& out, std::string_view item, Number& total, const TFormatSettings& settings)
{
    const size_t start = out.size();
    try {
        Number value = 0;
        if (TryEvaluateExpression(item, value) != TEvalError::None) {
            out += '[';
            out += item;
            out += ']';
        } else {
            AppendItemValue(out, value, settings.DecimalSeparator);
            const Number sum = total + value;
            if (std::isfinite(sum)) {
                total = sum;
            } else {
                out.insert(start, 1, '[');
                out += ']';
            }
        }
        AlignRightInPlace(out, start, kReportWidth);
    } catch (const std::bad_alloc&) {
        out.resize(start);
        AppendAlignText(out, {}, "Out of memory", kReportWidth, paRight);
    }
    out += kCrLf;
}

// Calls onItem for every item of the code page 932 text, in order. The text
// is normalised as it is scanned, never copied whole. Every byte of the
// normalised text that cannot belong to an expression separates items, line
// breaks included, so an item is a maximal run of expression bytes; it is
// gathered in `item`, since a full-width digit is one byte of it.
template <typename OnItem>
void ScanItems(std::string_view sourceText, OnItem&& onItem)
{
    std::string item;
    auto finishItem = [&] {
        if (!item.empty()) {
            onItem(std::string_view(item));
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
                item.append(sourceText.data() + i, j - i);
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
            if (kExpressionChar[step.bytes[k]])
                item += static_cast<char>(step.bytes[k]);
            else
                finishItem();
        }
        i += step.consumed;
    }
    finishItem();
}

}  // namespace

std::string TotalText(Number total, const TFormatSettings& settings)
{
    return FormatGeneral(total, 15, settings.DecimalSeparator);
}

Number CalcSheet(const TStrings& source, TStrings& dest)
{
    return CalcSheet(source, dest, LocaleFormatSettings());
}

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
        for (int k = 0; k < count; ++k) {
            const Number sum = totals[k] + value;
            if (std::isfinite(sum))  // an addition past the range leaves the total as it was
                totals[k] = sum;
        }
    });
}

Number CalcReport(std::string_view sourceText, std::string& report, const TFormatSettings& settings)
{
    const std::uint32_t start = GetTickCount();

    // Room for the header in front of the lines, so the finished report is
    // one buffer handed over whole rather than copied behind its header.
    constexpr size_t kHeaderRoom = 96;
    report.assign(kHeaderRoom, ' ');
    // Reserved address space costs nothing until written; typical reports are
    // a little longer than their text.
    report.reserve(kHeaderRoom + 3 * sourceText.size() + 256);
    AdviseHugePages(report.data(), report.capacity());

    Number total = 0;
    ScanItems(sourceText, [&](std::string_view item) { AppendItemLine(report, item, total, settings); });
    report += kDashes;
    report += kCrLf;
    AppendRightAligned(report, "A.", TotalText(total, settings));
    report += kDashes;
    report += kCrLf;

    const std::uint32_t elapsed = GetTickCount() - start;
    std::string header;
    header += kDashes;
    header += kCrLf;
    header += NowText(settings);
    header += '(';
    AppendFixed(header, static_cast<Number>(elapsed) / 1000, 2, settings.DecimalSeparator);
    header += "sec)";
    header += kCrLf;
    header += kDashes;
    header += kCrLf;
    if (header.size() <= kHeaderRoom) {
        report.replace(kHeaderRoom - header.size(), header.size(), header);
        report.erase(0, kHeaderRoom - header.size());
    } else {
        report.replace(0, kHeaderRoom, header);
    }
    return total;
}

}  // namespace kelvoro
