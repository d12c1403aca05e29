#include "iCalc.h"

#include <cmath>
#include <new>
#include <string>

#include "calc/ExpParser.h"
#include "calc/jstrm.h"
#include "util/iUtils.h"

namespace kelvoro {

namespace {

constexpr std::string_view kDashes = "--------------------";
constexpr std::string_view kCrLf = "\r\n";

void AppendRightAligned(std::string& out, std::string_view prefix, std::string_view value)
{
    AppendAlignText(out, prefix, value, kReportWidth, paRight);
    out += kCrLf;
}

// One item's report line: its value, "[" item "]" when it fails, or "[" value "]"
// when adding it to the total would leave the Number range.
void AppendItemLine(std::string& out, std::string& scratch, std::string_view item, Number& total,
                    const TFormatSettings& settings)
{
    try {
        scratch.clear();
        Number value = 0;
        if (TryEvaluateExpression(item, value) != TEvalError::None) {
            scratch += '[';
            scratch += item;
            scratch += ']';
        } else {
            AppendItemValue(scratch, value, settings.DecimalSeparator);
            const Number sum = total + value;
            if (std::isfinite(sum)) {
                total = sum;
            } else {
                scratch.insert(scratch.begin(), '[');
                scratch += ']';
            }
        }
        AppendRightAligned(out, {}, scratch);
    } catch (const std::bad_alloc&) {
        AppendRightAligned(out, {}, "Out of memory");
    }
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
    const std::uint32_t start = GetTickCount();
    const std::string text = NormalizeWidth(source.GetText());

    // Every byte that cannot belong to an expression separates items, line
    // breaks included, so an item is a maximal run of expression bytes.
    std::string body;
    body.reserve(text.size() / 2 + 128);
    std::string scratch;
    Number total = 0;
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        if (!IsExpressionChar(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < n && IsExpressionChar(static_cast<unsigned char>(text[j])))
            ++j;
        AppendItemLine(body, scratch, std::string_view(text).substr(i, j - i), total, settings);
        i = j;
    }
    body += kDashes;
    body += kCrLf;
    AppendRightAligned(body, "A.", TotalText(total, settings));
    body += kDashes;
    body += kCrLf;

    const std::uint32_t elapsed = GetTickCount() - start;
    std::string report;
    report.reserve(body.size() + 64);
    report += kDashes;
    report += kCrLf;
    report += NowText(settings);
    report += '(';
    AppendFixed(report, static_cast<Number>(elapsed) / 1000, 2, settings.DecimalSeparator);
    report += "sec)";
    report += kCrLf;
    report += kDashes;
    report += kCrLf;
    report += body;
    dest.SetText(report);
    return total;
}

}  // namespace kelvoro
