// Width normalisation of code page 932 text: full-width digits, letters and
// signs become ASCII; half-width katakana become full-width.
#pragma once

#include <string>
#include <string_view>

namespace kelvoro {

std::string NormalizeWidth(std::string_view text);

}  // namespace kelvoro
