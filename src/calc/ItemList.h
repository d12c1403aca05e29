// The items of a text one line at a time, as `kelvoro-report --items` lists
// them: where each stands, its text, its report line and its hints. Lines go
// in one by one and nothing is kept but the running total, so a text of any
// length is listed in the memory of its longest line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "rtl/FloatText.h"
#include "rtl/SysUtils.h"

namespace kelvoro {

class TItemList {
public:
    explicit TItemList(TFormatSettings settings) : FSettings(std::move(settings)) {}

    // Appends to `out`, in UTF-8, one line per item of the next input line
    // (code page 932, without its break):
    // LINE:COLUMN<TAB>ITEM<TAB>RESULT<TAB>HINTS<LF>, LINE and COLUMN from 1,
    // the column in characters; RESULT is the item's report line without its
    // padding, HINTS the hints' names or "-".
    void AddLine(std::string_view line, std::string& out);

private:
    TFormatSettings FSettings;
    Number FTotal = 0;  // as the report adds, for the values whose addition would leave the range
    std::size_t FLine = 0;
};

}  // namespace kelvoro
