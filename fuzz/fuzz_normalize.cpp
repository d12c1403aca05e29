// Width normalisation of any bytes: half to twice the length, line breaks kept.
#include <algorithm>
#include <cstdint>
#include <string>

#include "FuzzCommon.h"
#include "calc/jstrm.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string out = kelvoro::NormalizeWidth(text);
    // Doubling the output instead of halving the input avoids rounding down: 3 bytes in need at
    // least 2 out. Empty input must give empty output.
    FUZZ_CHECK(out.size() * 2 >= text.size() && out.size() <= text.size() * 2, "length out of bounds");
    // Only the number of breaks is compared, not where they stand.
    FUZZ_CHECK(std::count(out.begin(), out.end(), '\r') == std::count(text.begin(), text.end(), '\r'), "CR count");
    FUZZ_CHECK(std::count(out.begin(), out.end(), '\n') == std::count(text.begin(), text.end(), '\n'), "LF count");
    return 0;
}
