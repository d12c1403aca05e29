// Number texts. Digits always come from the value expanded to 18 significant
// decimal digits (ties to even), then rounded half away from zero at the last
// digit shown; a value that rounds to zero carries no minus sign.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "SysUtils.h"

namespace kelvoro {

// Separators are code page 932 texts, ready to be placed in the report.
struct TFormatSettings {
    std::string DecimalSeparator = ".";
    std::string TimeSeparator = ":";
};

// The separators of the C library's current LC_NUMERIC and LC_TIME locale.
TFormatSettings LocaleFormatSettings();

// Fixed notation with `fractionDigits` digits after the separator ("%.Nf").
void AppendFixed(std::string& out, Number value, int fractionDigits, std::string_view sep);
// The general form with `precision` significant digits (15 for totals).
void AppendGeneral(std::string& out, Number value, int precision, std::string_view sep);
// The item form "%10.6f": fixed with six digits, or, from 10^18 up, the general
// form with 18 digits; right-justified to at least 10 characters.
void AppendItemValue(std::string& out, Number value, std::string_view sep);

std::string FormatFixed(Number value, int fractionDigits, std::string_view sep);
std::string FormatGeneral(Number value, int precision, std::string_view sep);
std::string FormatItemValue(Number value, std::string_view sep);

}  // namespace kelvoro
