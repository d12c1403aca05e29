/*
 * Cuts a line into evaluated and hinted items and, separately, decodes it into folded character
 * codes. ScanLine fills buffers its caller can reuse, while both LineItems forms run it on a scan
 * of their own and hand the items over. DecodeLine folds with the same step as the item scan, and
 * Word sends rule words through it, so that they compare equal to a line's text.
 */
#include "calc/LineItems.h"

#include "calc/Hints.h"
#include "calc/Items.h"
#include "calc/WidthStep.h"
#include "rtl/Codec.h"

namespace kelvoro {

using namespace items;

void ScanLine(std::string_view line, TLineScan& scan)
{
    scan.items.clear();
    scan.values.clear();
    scan.texts.clear();
    scan.ends.clear();
    ScanItemsAt(line, [&](std::string_view item, std::size_t begin, std::size_t end) {
        TLineItem found;
        found.begin = begin;
        found.end = end;
        Number value = 0;
        found.error = TryEvaluateExpression(item, value);
        // A zero of either sign is stored as +0, which leaves -0 to mean a failed item.
        scan.values.push_back(found.error != TEvalError::None ? -0.0L : value == 0 ? Number{0} : value);
        scan.items.push_back(found);
        scan.texts += item;
        scan.ends.push_back(scan.texts.size());
    });
    // The views are cut only once the texts have stopped growing, since an append may move their
    // storage. Ends 3 and 5 give [0, 3) and [3, 5).
    scan.views.clear();
    for (std::size_t k = 0, start = 0; k < scan.ends.size(); start = scan.ends[k++])
        scan.views.emplace_back(std::string_view(scan.texts).substr(start, scan.ends[k] - start));
    FindHints(line, scan.items, scan.views);
}

std::vector<TLineItem> LineItems(std::string_view line)
{
    TLineScan scan;
    ScanLine(line, scan);
    return std::move(scan.items);
}

std::vector<TLineItem> LineItems(std::string_view line, std::vector<std::string>& texts)
{
    TLineScan scan;
    ScanLine(line, scan);
    // Copied, because the views point into the local scan.
    texts.assign(scan.views.begin(), scan.views.end());
    return std::move(scan.items);
}

void DecodeLine(std::string_view line, TChars& out)
{
    // Written by index into buffers kept from line to line: every line of a
    // loaded text comes here.
    const std::size_t size = line.size();
    out.code.resize(size);
    out.byte.resize(size + 1);
    out.charAt.resize(size + 1);
    out.japanese = false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
    std::size_t n = 0;
    for (std::size_t i = 0; i < size; ++n) {
        out.byte[n] = static_cast<std::uint32_t>(i);
        if (bytes[i] < 0x80) {
            out.code[n] = bytes[i];
            out.charAt[i++] = static_cast<std::uint32_t>(n);
            continue;
        }
        const TWidthStep step = NormalizeNonAscii(bytes + i, size - i);
        // Two bytes join high byte first: 0x82 and 0xA0 give 0x82A0.
        const TCode code =
            step.count == 1 ? TCode{step.bytes[0]} : static_cast<TCode>((step.bytes[0] << 8) | step.bytes[1]);
        out.code[n] = code;
        out.japanese = out.japanese || code > 0xFF;
        for (std::size_t k = 0; k < step.consumed; ++k)
            out.charAt[i + k] = static_cast<std::uint32_t>(n);
        i += step.consumed;
    }
    // Characters can be fewer than bytes, so code and byte are cut to the count reached; the
    // closing entries let an end position be looked up like a start.
    out.code.resize(n);
    out.byte[n] = static_cast<std::uint32_t>(size);
    out.byte.resize(n + 1);
    out.charAt[size] = static_cast<std::uint32_t>(n);
}

TWord Word(std::string_view utf8)
{
    TChars chars;
    DecodeLine(Utf8ToCp932(utf8), chars);
    return chars.code;
}

std::vector<TWord> Words(std::initializer_list<std::string_view> utf8)
{
    std::vector<TWord> words;
    for (const std::string_view w : utf8)
        words.push_back(Word(w));
    return words;
}

}  // namespace kelvoro
