// Small routines shared by the engine and the windows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rtl/FloatText.h"

namespace kelvoro {

enum TPadAlign : std::uint8_t { paLeft, paCenter, paCenterRight, paRight };

// The prefix at the left edge, the value placed in the rest of a field of
// `width` bytes; nothing is ever cut. An unknown alignment gives "" when
// there is fill to place.
std::string AlignText(std::string_view prefix, std::string_view value, int width, int align);
void AppendAlignText(std::string& out, std::string_view prefix, std::string_view value, int width, int align);
// Right-aligns the text that runs from `start` to the end of `out` in a field of `width` bytes.
void AlignRightInPlace(std::string& out, size_t start, int width);
std::string AlignInt(std::string_view prefix, std::int64_t number, int width, int align);

// The local time as HH:NN:SS with the locale's time separator.
std::string NowText();
std::string NowText(const TFormatSettings& settings);
// The same form for a given time of day.
std::string ClockText(int hour, int minute, int second, const TFormatSettings& settings);

// A byte count as "%.1fKB", "%.1fMB" or "%.1fGB" (thresholds strict).
std::string ByteSizeText(std::uint64_t count);
std::string ByteSizeText(std::uint64_t count, const TFormatSettings& settings);

}  // namespace kelvoro
