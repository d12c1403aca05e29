#include "calc/LineReport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "calc/Items.h"
#include "calc/iCalc.h"

namespace kelvoro {

using namespace items;

namespace {

// A chunk is closed at this many lines, or at this many items (a line is
// never split, however many items it holds).
constexpr std::size_t kChunkLines = 1024;
constexpr std::size_t kChunkItems = 4096;
// Lines read at a time when many are: few calls, a bounded text in hand.
constexpr std::size_t kReadLines = 16384;

// What an item that adds nothing because it failed (an error, a value that is
// no number) stores: -0. Adding it leaves a total as it is, bit for bit (a
// total that starts at +0 never becomes -0), and its sign tells it from an
// item whose value is zero, which is kept as +0 for that reason.
constexpr Number kFailed = -0.0L;

bool IsFailed(Number value) { return value == 0 && std::signbit(value); }

// What a value is multiplied by in the total without hinted items, by its
// hinted flag: a hinted item's value times 0 is a zero, which adds nothing bit
// for bit (a sum from +0 is never -0). No branch, for hinted items come at
// random; a double, whose load costs less than an 80-bit one, and whose
// product with a Number is exact.
constexpr double kKept[2] = {1, 0};

// Only a value this large can take a finite total out of range (the total's
// rounding swallows anything below half the last step of the largest Number),
// so only its line may gain the brackets of that case.
const Number kMayLeaveRange = std::ldexp(Number{1}, std::numeric_limits<Number>::max_exponent - 66);
// Below this a value's item line is never longer than the report's width,
// whatever its rounding: eleven digits, the point and six decimals, a sign.
constexpr Number kFitsTheWidth = 1e11L;

bool SameBits(Number a, Number b)
{
    // The extended format's ten bytes; the rest of its storage is padding.
    static_assert(std::numeric_limits<Number>::digits == 64);
    return std::memcmp(&a, &b, 10) == 0;
}

}  // namespace

TLineReport::TLineReport(TLineReader read, TFormatSettings settings)
    : FRead(std::move(read)), FSettings(std::move(settings))
{
    FChunks.emplace_back();
    FChunks.back().lines.emplace_back();
    FLineCount = 1;
    FDirtySum = FChunks.size();
}

void TLineReport::ComputeLine(std::string_view text, TChunk& chunk) const
{
    thread_local TLineScan scan;
    ScanLine(text, scan);
    TLine info;
    std::string scratch;
    for (std::size_t k = 0; k < scan.items.size(); ++k) {
        const Number value = scan.values[k];
        std::size_t bytes = kReportWidth;
        if (IsFailed(value)) {
            bytes = scan.views[k].size() + 2;
        } else if (std::fabs(value) >= kFitsTheWidth) {
            scratch.clear();
            AppendItemValue(scratch, value, FSettings.DecimalSeparator);
            bytes = scratch.size();
            if (!std::isfinite(value) || std::fabs(value) >= kMayLeaveRange)
                bytes += 2;
        }
        // A value that is no number adds nothing, as a failed item.
        chunk.values.push_back(std::isfinite(value) ? value : kFailed);
        chunk.hinted.push_back(scan.items[k].hints != 0 ? 1 : 0);
        ++info.items;
        const auto width = static_cast<std::uint32_t>(std::min<std::size_t>(bytes, UINT32_MAX));
        info.widest = std::max({info.widest, width, static_cast<std::uint32_t>(kReportWidth)});
    }
    chunk.lines.push_back(info);
}

void TLineReport::ComputeLines(std::size_t first, std::size_t count, TRun& run) const
{
    for (std::size_t done = 0; done < count;) {
        const std::size_t n = std::min(kReadLines, count - done);
        const std::string text = FRead(first + done, n);
        std::size_t start = 0;
        for (std::size_t k = 0; k < n; ++k) {
            std::size_t end = text.find('\n', start);
            if ((end == std::string::npos) != (k + 1 == n))
                throw std::logic_error("TLineReport: the reader gave a different number of lines");
            if (end == std::string::npos)
                end = text.size();
            ComputeLine(std::string_view(text).substr(start, end - start), run.open);
            run.EndLine();
            start = end + 1;
        }
        done += n;
    }
}

void TLineReport::TRun::EndLine()
{
    if (open.lines.size() >= kChunkLines || open.values.size() >= kChunkItems)
        Close();
}

void TLineReport::TRun::Copy(const TChunk& chunk, std::size_t fromLine, std::size_t toLine)
{
    std::size_t item = 0;
    for (std::size_t k = 0; k < fromLine; ++k)
        item += chunk.lines[k].items;
    for (std::size_t k = fromLine; k < toLine; ++k) {
        const std::size_t items = chunk.lines[k].items;
        open.lines.push_back(chunk.lines[k]);
        open.values.insert(open.values.end(), chunk.values.begin() + static_cast<std::ptrdiff_t>(item),
                           chunk.values.begin() + static_cast<std::ptrdiff_t>(item + items));
        open.hinted.insert(open.hinted.end(), chunk.hinted.begin() + static_cast<std::ptrdiff_t>(item),
                           chunk.hinted.begin() + static_cast<std::ptrdiff_t>(item + items));
        item += items;
        EndLine();
    }
}

void TLineReport::TRun::Close()
{
    if (open.lines.empty())
        return;
    for (std::size_t k = 0; k < open.lines.size(); ++k) {
        if (open.lines[k].widest > open.widest) {
            open.widest = open.lines[k].widest;
            open.widestLine = k;
        }
    }
    open.failed = static_cast<std::size_t>(std::count_if(open.values.begin(), open.values.end(), IsFailed));
    open.hints = static_cast<std::size_t>(std::count(open.hinted.begin(), open.hinted.end(), 1));
    lines += open.lines.size();
    chunks.push_back(std::move(open));
    open = TChunk();
}

void TLineReport::ReplaceLines(std::size_t first, std::size_t removed, std::size_t added)
{
    if (first > FLineCount || removed > FLineCount - first)
        throw std::out_of_range("TLineReport::ReplaceLines: lines outside the text");
    // The chunks that hold the removed lines, or the place of the added ones.
    std::size_t c0 = 0, c1 = 0;
    if (!FChunks.empty()) {
        c0 = ChunkOfLine(std::min(first, FLineCount - 1));
        c1 = (removed == 0 ? c0 : ChunkOfLine(first + removed - 1)) + 1;
    }
    // Their lines before the removed ones, the new lines, their lines after
    // the removed ones, packed into new chunks as they come.
    TRun run;
    if (c0 < c1)
        run.Copy(FChunks[c0], 0, first - FChunks[c0].firstLine);
    ComputeLines(first, added, run);
    if (c0 < c1) {
        const TChunk& tail = FChunks[c1 - 1];
        run.Copy(tail, first + removed - tail.firstLine, tail.lines.size());
    }
    // Small chunks join the next, so that deleting line by line leaves no dust.
    while (run.lines + run.open.lines.size() < kChunkLines / 2 && c1 < FChunks.size()) {
        const TChunk& next = FChunks[c1++];
        run.Copy(next, 0, next.lines.size());
    }
    run.Close();
    std::vector<TChunk>& packed = run.chunks;

    // An edit that leaves the values as they were (a letter typed, a line
    // broken between two items) leaves the sum as it was.
    bool same = true;
    {
        std::size_t oldChunk = c0, oldItem = 0;
        for (const TChunk& chunk : packed) {
            for (std::size_t k = 0; k < chunk.values.size() && same; ++k) {
                while (oldChunk < c1 && oldItem == FChunks[oldChunk].values.size()) {
                    ++oldChunk;
                    oldItem = 0;
                }
                same = oldChunk < c1 && SameBits(chunk.values[k], FChunks[oldChunk].values[oldItem]) &&
                       chunk.hinted[k] == FChunks[oldChunk].hinted[oldItem];
                ++oldItem;
            }
        }
        while (same && oldChunk < c1 && oldItem == FChunks[oldChunk].values.size()) {
            ++oldChunk;
            oldItem = 0;
        }
        same = same && oldChunk == c1;
    }

    const std::size_t count = packed.size();
    FChunks.erase(FChunks.begin() + static_cast<std::ptrdiff_t>(c0), FChunks.begin() + static_cast<std::ptrdiff_t>(c1));
    FChunks.insert(FChunks.begin() + static_cast<std::ptrdiff_t>(c0), std::make_move_iterator(packed.begin()),
                   std::make_move_iterator(packed.end()));
    FLineCount = FLineCount - removed + added;
    UpdatePlaces(c0);

    if (FDirtySum >= c1)
        FDirtySum = FDirtySum - (c1 - c0) + count;
    else if (FDirtySum > c0)
        FDirtySum = c0;
    if (!same) {
        FDirtySum = std::min(FDirtySum, c0);
    } else if (FDirtySum > c0) {
        // The new chunks' running totals, which nothing else changed.
        Number total = c0 == 0 ? 0 : FChunks[c0 - 1].totalAfter;
        Number unhinted = c0 == 0 ? 0 : FChunks[c0 - 1].unhintedAfter;
        for (std::size_t c = c0; c < c0 + count; ++c) {
            const TChunk& chunk = FChunks[c];
            for (std::size_t k = 0; k < chunk.values.size(); ++k) {
                AddToTotal(total, chunk.values[k]);
                if (chunk.hinted[k] == 0)
                    AddToTotal(unhinted, chunk.values[k]);
            }
            FChunks[c].totalAfter = total;
            FChunks[c].unhintedAfter = unhinted;
        }
    }
    FCachedLine = SIZE_MAX;
    FLastWalk = TPlaceWalk();
}

void TLineReport::UpdatePlaces(std::size_t fromChunk)
{
    std::size_t line = 0, item = 0, failed = 0, hints = 0;
    if (fromChunk > 0) {
        const TChunk& before = FChunks[fromChunk - 1];
        line = before.firstLine + before.lines.size();
        item = before.firstItem + before.values.size();
        failed = before.failedBefore + before.failed;
        hints = before.hintsBefore + before.hints;
    }
    for (std::size_t c = fromChunk; c < FChunks.size(); ++c) {
        FChunks[c].firstLine = line;
        FChunks[c].firstItem = item;
        FChunks[c].failedBefore = failed;
        FChunks[c].hintsBefore = hints;
        line += FChunks[c].lines.size();
        item += FChunks[c].values.size();
        failed += FChunks[c].failed;
        hints += FChunks[c].hints;
    }
    FItemCount = item;
    FFailedCount = failed;
    FHintedCount = hints;
}

void TLineReport::TakeOver(TLineReport&& computed)
{
    TLineReader read = std::move(FRead);
    *this = std::move(computed);
    FRead = std::move(read);
}

void TLineReport::Finish(std::uint32_t elapsedMs)
{
    if (FDirtySum < FChunks.size()) {
        const std::size_t from = FDirtySum;
        FLeftRange.erase(std::lower_bound(FLeftRange.begin(), FLeftRange.end(), FChunks[from].firstItem),
                         FLeftRange.end());
        // In text order, each addition rounded, exactly as CalcReport adds.
        Number total = from == 0 ? 0 : FChunks[from - 1].totalAfter;
        Number unhinted = from == 0 ? 0 : FChunks[from - 1].unhintedAfter;
        for (std::size_t c = from; c < FChunks.size(); ++c) {
            TChunk& chunk = FChunks[c];
            // A sum that leaves the range stays out of it (every value is
            // finite), so one check per chunk finds the rare chunk to redo.
            // The total without the hinted items in the same pass: two
            // additions that wait on nothing of each other's cost about one.
            Number sum = total, plain = unhinted;
            for (std::size_t k = 0; k < chunk.values.size(); ++k) {
                const Number value = chunk.values[k];  // loaded once: an 80-bit load costs more than an add
                sum += value;
                plain += value * kKept[chunk.hinted[k]];
            }
            if (!std::isfinite(sum)) {
                sum = total;
                for (std::size_t k = 0; k < chunk.values.size(); ++k)
                    if (!AddToTotal(sum, chunk.values[k]))
                        FLeftRange.push_back(chunk.firstItem + k);
            }
            if (!std::isfinite(plain))
                plain = UnhintedSum(chunk, 0, chunk.values.size(), unhinted);
            total = chunk.totalAfter = sum;
            unhinted = chunk.unhintedAfter = plain;
        }
    }
    FDirtySum = FChunks.size();
    FTotal = FChunks.empty() ? 0 : FChunks.back().totalAfter;
    FTimeLine = TimeLine(elapsedMs, FSettings);
    FCachedLine = SIZE_MAX;
}

std::size_t TLineReport::ChunkOfLine(std::size_t line) const
{
    const auto after = std::upper_bound(FChunks.begin(), FChunks.end(), line,
                                        [](std::size_t l, const TChunk& c) { return l < c.firstLine; });
    return static_cast<std::size_t>(after - FChunks.begin()) - 1;
}

std::size_t TLineReport::ChunkOfItem(std::size_t item) const
{
    const auto after = std::upper_bound(FChunks.begin(), FChunks.end(), item,
                                        [](std::size_t i, const TChunk& c) { return i < c.firstItem; });
    return static_cast<std::size_t>(after - FChunks.begin()) - 1;
}

TItemPlace TLineReport::PlaceOf(std::size_t item) const
{
    if (item >= FItemCount)
        throw std::out_of_range("TLineReport::PlaceOf: no such item");
    // Lines are mostly read in order (painting, copying the whole report):
    // the walk goes on from the last place found when it can.
    TPlaceWalk walk = FLastWalk;
    if (walk.chunk >= FChunks.size() || item < walk.before ||
        item >= FChunks[walk.chunk].firstItem + FChunks[walk.chunk].values.size()) {
        walk.chunk = ChunkOfItem(item);
        walk.line = 0;
        walk.before = FChunks[walk.chunk].firstItem;
    }
    const TChunk& chunk = FChunks[walk.chunk];
    for (;; ++walk.line) {
        const std::size_t items = chunk.lines[walk.line].items;
        if (item < walk.before + items)
            break;
        walk.before += items;
    }
    FLastWalk = walk;
    return TItemPlace{chunk.firstLine + walk.line, item - walk.before};
}

std::size_t TLineReport::FirstItemOf(std::size_t line) const
{
    if (line >= FLineCount)
        return FItemCount;
    const TChunk& chunk = FChunks[ChunkOfLine(line)];
    std::size_t item = chunk.firstItem;
    for (std::size_t k = 0; k < line - chunk.firstLine; ++k)
        item += chunk.lines[k].items;
    return item;
}

TLineReport::TItemsSum TLineReport::SumOfItems(std::size_t first, std::size_t count) const
{
    TItemsSum sum;
    if (count == 0 || first >= FItemCount)
        return sum;
    const std::size_t end = first + std::min(count, FItemCount - first);
    std::size_t c = ChunkOfItem(first);
    std::size_t k = first - FChunks[c].firstItem;
    if (first == 0 && FDirtySum == FChunks.size()) {
        // From the first item on, the running totals are these sums: whole
        // chunks cost nothing, and all items give the report's total exactly.
        for (; c < FChunks.size() && FChunks[c].firstItem + FChunks[c].values.size() <= end; ++c) {
            sum.total = FChunks[c].totalAfter;
            sum.unhinted = FChunks[c].unhintedAfter;
            sum.failed += FChunks[c].failed;
            sum.hinted += FChunks[c].hints;
        }
        const std::size_t wholeEnd = c < FChunks.size() ? FChunks[c].firstItem : end;
        sum.failed += static_cast<std::size_t>(std::lower_bound(FLeftRange.begin(), FLeftRange.end(), wholeEnd) -
                                               FLeftRange.begin());
    }
    for (; c < FChunks.size() && FChunks[c].firstItem + k < end; ++c, k = 0) {
        const TChunk& chunk = FChunks[c];
        const std::size_t stop = std::min(chunk.values.size(), end - chunk.firstItem);
        if (k == 0 && stop == chunk.values.size()) {
            sum.hinted += chunk.hints;
            // A whole chunk is added without checks, as Finish adds it (a
            // failed item's -0 adds nothing), both sums in one pass, and item
            // by item only if a sum left the range.
            Number whole = sum.total, plain = sum.unhinted;
            for (std::size_t i = 0; i < stop; ++i) {
                const Number value = chunk.values[i];
                whole += value;
                plain += value * kKept[chunk.hinted[i]];
            }
            sum.unhinted = std::isfinite(plain) ? plain : UnhintedSum(chunk, 0, stop, sum.unhinted);
            if (std::isfinite(whole)) {
                sum.total = whole;
                sum.failed += chunk.failed;
                continue;
            }
        } else {
            sum.unhinted = UnhintedSum(chunk, k, stop, sum.unhinted);
            sum.hinted +=
                static_cast<std::size_t>(std::count(chunk.hinted.begin() + static_cast<std::ptrdiff_t>(k),
                                                    chunk.hinted.begin() + static_cast<std::ptrdiff_t>(stop), 1));
        }
        for (; k < stop; ++k) {
            if (IsFailed(chunk.values[k]) || !AddToTotal(sum.total, chunk.values[k]))
                ++sum.failed;
        }
    }
    return sum;
}

Number TLineReport::UnhintedSum(const TChunk& chunk, std::size_t from, std::size_t to, Number sum)
{
    if (chunk.hints == 0 && from == 0 && to == chunk.values.size()) {
        Number whole = sum;
        for (const Number value : chunk.values)
            whole += value;
        if (std::isfinite(whole))
            return whole;
    }
    Number whole = sum;
    for (std::size_t k = from; k < to; ++k)
        whole += chunk.values[k] * kKept[chunk.hinted[k]];
    if (std::isfinite(whole))
        return whole;
    for (std::size_t k = from; k < to; ++k)
        if (chunk.hinted[k] == 0)
            AddToTotal(sum, chunk.values[k]);
    return sum;
}

std::optional<std::size_t> TLineReport::NextHinted(std::size_t from, bool forward) const
{
    if (FHintedCount == 0 || FChunks.empty() || (forward && from >= FItemCount) || (!forward && from == 0))
        return std::nullopt;
    const std::size_t start = forward ? from : std::min(from, FItemCount) - 1;
    // Chunks without a hint are passed over whole.
    for (std::size_t c = ChunkOfItem(start);; forward ? ++c : --c) {
        const TChunk& chunk = FChunks[c];
        if (chunk.hints > 0) {
            const std::size_t n = chunk.values.size();
            const std::size_t at = start >= chunk.firstItem && start < chunk.firstItem + n ? start - chunk.firstItem
                                   : forward                                               ? 0
                                                                                           : n - 1;
            for (std::size_t k = at; k < n; forward ? ++k : --k)
                if (chunk.hinted[k] != 0)
                    return chunk.firstItem + k;
        }
        if ((forward && c + 1 == FChunks.size()) || (!forward && c == 0))
            return std::nullopt;
    }
}

bool TLineReport::LeftRange(std::size_t item) const
{
    return std::binary_search(FLeftRange.begin(), FLeftRange.end(), item);
}

std::vector<std::string> TLineReport::ItemLines(std::size_t line, std::size_t firstItem) const
{
    std::vector<std::string> out;
    std::size_t item = firstItem;
    ScanItems(FRead(line, 1), [&](std::string_view text) {
        std::string reportLine;
        AppendItemText(reportLine, text, FSettings,
                       [&](Number value) { return std::isfinite(value) && !LeftRange(item); });
        out.push_back(std::move(reportLine));
        ++item;
    });
    return out;
}

std::string TLineReport::ReportLine(std::size_t index) const
{
    if (index < kItemLinesStart)
        return index == 1 ? FTimeLine : std::string(kDashes);
    const std::size_t item = index - kItemLinesStart;
    if (item < FItemCount) {
        const TItemPlace place = PlaceOf(item);
        if (FCachedLine != place.line) {
            FCachedItems = ItemLines(place.line, item - place.ordinal);
            FCachedLine = place.line;
        }
        // The line's text is the one the values came from, unless the reader
        // was given a different text: then an empty line rather than a fault.
        return place.ordinal < FCachedItems.size() ? FCachedItems[place.ordinal] : std::string();
    }
    switch (item - FItemCount) {
    case 0:
    case 2: return std::string(kDashes);
    case 1: {
        std::string line;
        AppendAlignText(line, "A.", TotalText(FTotal, FSettings), kReportWidth, paRight);
        return line;
    }
    default: return {};
    }
}

std::size_t TLineReport::WidestReportLine() const
{
    std::size_t widest = 1;  // the time line
    std::size_t bytes = FTimeLine.size();
    const std::size_t totalLine = kItemLinesStart + FItemCount + 1;
    if (const std::size_t size = ReportLine(totalLine).size(); size > bytes) {
        widest = totalLine;
        bytes = size;
    }
    const TChunk* best = nullptr;
    for (const TChunk& chunk : FChunks) {
        if (chunk.widest > bytes && (best == nullptr || chunk.widest > best->widest))
            best = &chunk;
    }
    if (best == nullptr)
        return widest;
    std::size_t item = best->firstItem;
    for (std::size_t k = 0; k < best->widestLine; ++k)
        item += best->lines[k].items;
    const std::vector<std::string> lines = ItemLines(best->firstLine + best->widestLine, item);
    const auto longest = std::max_element(
        lines.begin(), lines.end(), [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    if (longest == lines.end())
        return widest;
    return kItemLinesStart + item + static_cast<std::size_t>(longest - lines.begin());
}

}  // namespace kelvoro
