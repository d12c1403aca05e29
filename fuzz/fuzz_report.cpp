// Outside bytes to the report: decoded, encoded, calculated. The report has
// n + 6 lines for n items, and its total is the sum of the items that evaluated.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "../tests/ReferenceItems.h"
#include "FuzzCommon.h"
#include "calc/ExpParser.h"
#include "calc/iCalc.h"
#include "rtl/Classes.h"
#include "rtl/Codec.h"

using namespace kelvoro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string cp932 = Utf8ToCp932(DecodeText(bytes, TTextEncoding::Auto));
    const TFormatSettings settings;
    TTextBlock report;
    const Number total = CalcSheet(cp932, report, settings);
    FUZZ_CHECK(std::isfinite(total), "non-finite total");

    // The items by their definition, and the sum of those that evaluate.
    const std::vector<std::string> items = ItemsByDefinition(cp932);
    Number sum = 0;
    for (const std::string& it : items) {
        Number v;
        if (TryEvaluateExpression(it, v) == TEvalError::None && std::isfinite(sum + v))
            sum += v;
    }
    const std::vector<std::string> lines = SplitLines(report.Text());
    FUZZ_CHECK(lines.size() == items.size() + 6, "line count");
    std::string totalLine = lines[items.size() + 4];
    FUZZ_CHECK(totalLine.rfind("A.", 0) == 0, "A. line");
    totalLine.erase(0, totalLine.find_first_not_of(' ', 2));
    FUZZ_CHECK(totalLine == TotalText(sum, settings), "total text");
    return 0;
}
