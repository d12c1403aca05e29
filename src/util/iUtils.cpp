/*
 * Builds short pieces of text: values padded to a width, clock times and byte sizes. AlignText and
 * AlignInt go through AppendAlignText, which does the padding, and the overloads without settings
 * pass the locale's to those that take them. Widths count bytes, not characters.
 */
#include "iUtils.h"

#include <cstdio>
#include <ctime>

#include "rtl/SysUtils.h"

namespace kelvoro {

void AppendAlignText(std::string& out, std::string_view prefix, std::string_view value, int width, int align)
{
    const auto len = static_cast<std::int64_t>(prefix.size() + value.size());
    // Text that is already wide enough is never cut, and a zero or negative width means no
    // padding.
    if (width <= len) {
        out += prefix;
        out += value;
        return;
    }
    const auto fill = static_cast<size_t>(width - len);
    // The prefix stays at the start and only the value moves. With 5 spaces to fill, paCenter puts
    // 2 before the value and 3 after it, paCenterRight 3 before and 2 after.
    const size_t smaller = fill / 2;
    const size_t larger = fill - smaller;
    switch (align) {
    case paLeft:
        out += prefix;
        out += value;
        out.append(fill, ' ');
        break;
    case paCenter:
        out += prefix;
        out.append(smaller, ' ');
        out += value;
        out.append(larger, ' ');
        break;
    case paCenterRight:
        out += prefix;
        out.append(larger, ' ');
        out += value;
        out.append(smaller, ' ');
        break;
    case paRight:
        out += prefix;
        out.append(fill, ' ');
        out += value;
        break;
    default: break;
    }
}

// Pads what was appended from `start` on, which must not lie past the end of `out`. With "A. 12",
// start 3 and width 5, three spaces go in before "12".
void AlignRightInPlace(std::string& out, size_t start, int width)
{
    const size_t len = out.size() - start;
    // The width is tested first, because a negative one would become huge in the cast.
    if (width > 0 && len < static_cast<size_t>(width))
        out.insert(start, static_cast<size_t>(width) - len, ' ');
}

std::string AlignText(std::string_view prefix, std::string_view value, int width, int align)
{
    std::string out;
    AppendAlignText(out, prefix, value, width, align);
    return out;
}

std::string AlignInt(std::string_view prefix, std::int64_t number, int width, int align)
{
    return AlignText(prefix, std::to_string(number), width, align);
}

std::string ClockText(int hour, int minute, int second, const TFormatSettings& settings)
{
    char hh[4], nn[4], ss[4];
    std::snprintf(hh, sizeof hh, "%02d", hour);
    std::snprintf(nn, sizeof nn, "%02d", minute);
    std::snprintf(ss, sizeof ss, "%02d", second);
    std::string text = hh;
    text += settings.TimeSeparator;
    text += nn;
    text += settings.TimeSeparator;
    text += ss;
    return text;
}

std::string NowText(const TFormatSettings& settings)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return ClockText(local.tm_hour, local.tm_min, local.tm_sec, settings);
}

std::string NowText() { return NowText(LocaleFormatSettings()); }

std::string ByteSizeText(std::uint64_t count, const TFormatSettings& settings)
{
    constexpr std::uint64_t kKB = 1024, kMB = kKB * 1024, kGB = kMB * 1024;
    std::string text;
    const char* unit;
    std::uint64_t scale;
    // The comparison is strict, so exactly 1048576 bytes still count in KB, as 1024.0KB. KB is
    // also the smallest unit: 512 bytes give 0.5KB.
    if (count > kGB) {
        scale = kGB;
        unit = "GB";
    } else if (count > kMB) {
        scale = kMB;
        unit = "MB";
    } else {
        scale = kKB;
        unit = "KB";
    }
    AppendFixed(text, static_cast<Number>(count) / static_cast<Number>(scale), 1, settings.DecimalSeparator);
    text += unit;
    return text;
}

std::string ByteSizeText(std::uint64_t count) { return ByteSizeText(count, LocaleFormatSettings()); }

}  // namespace kelvoro
