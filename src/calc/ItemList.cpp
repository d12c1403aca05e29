/*
 * Lists a line's items as tab-separated UTF-8 text, carrying the line count and the running total
 * from one call to the next, so lines must be given in text order.
 */
#include "calc/ItemList.h"

#include <vector>

#include "calc/Hints.h"
#include "calc/Items.h"
#include "calc/LineReport.h"
#include "rtl/Codec.h"

namespace kelvoro {

void TItemList::AddLine(std::string_view line, std::string& out)
{
    ++FLine;
    std::vector<std::string> texts;
    const std::vector<TLineItem> items = LineItems(line, texts);
    std::size_t column = 1, at = 0;  // the character at byte `at` is the column-th
    std::string result;
    for (std::size_t k = 0; k < items.size(); ++k) {
        // Items come in order, so the walk goes on from the last one. A two-byte character counts
        // once: after one such character and a space, the item at byte 3 is at column 3.
        while (at < items[k].begin) {
            at += IsCp932LeadByte(static_cast<unsigned char>(line[at])) && at + 1 < line.size() ? 2 : 1;
            ++column;
        }
        result.clear();
        items::AppendItemText(result, texts[k], FSettings, [this](Number value) { return AddToTotal(FTotal, value); });
        const std::size_t padding = result.find_first_not_of(' ');
        out += std::to_string(FLine) + ':' + std::to_string(column) + '\t';
        out += Cp932ToUtf8(line.substr(items[k].begin, items[k].end - items[k].begin));
        out += '\t';
        out += Cp932ToUtf8(std::string_view(result).substr(padding == std::string::npos ? 0 : padding));
        out += '\t';
        out += HintNames(items[k].hints);
        out += '\n';
    }
}

}  // namespace kelvoro
