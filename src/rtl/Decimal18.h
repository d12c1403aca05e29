// Inside the number texts: the 18-digit decimal expansion every shown digit
// comes from, for FloatText.cpp and the tests that check it.
#pragma once

#include <cstdint>

#include "SysUtils.h"

namespace kelvoro {

// A finite non-zero value as 0.d1d2...d18 x 10^Exponent: Digits holds d1..d18
// as an integer in [10^17, 10^18). Zero has Digits == 0.
struct TDecimal18 {
    std::uint64_t Digits = 0;
    int Exponent = 0;
    bool Negative = false;
};

TDecimal18 ExpandDecimal18(Number value);
// The same expansion through the C library's exact printf, for checking the fast one.
TDecimal18 ExpandDecimal18Slow(Number value);

}  // namespace kelvoro
