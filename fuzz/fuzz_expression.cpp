// Any bytes as one item: a finite value or one of the five failures, nothing else.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "FuzzCommon.h"
#include "calc/ExpParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const kelvoro::Number v = kelvoro::EvaluateExpression(text);
        FUZZ_CHECK(std::isfinite(v), "non-finite result");
    } catch (const kelvoro::ESymbolError&) {
    } catch (const kelvoro::ESyntaxError&) {
    } catch (const kelvoro::EZeroDivide&) {
    } catch (const kelvoro::EInvalidOp&) {
    } catch (const kelvoro::EOverflow&) {
    }
    return 0;
}
