// The report of a text that is edited, kept line by line so that an edit
// costs the lines it touched rather than the whole text. An item never spans
// a line break, so each line's items and values depend on that line alone;
// the total is then the values re-added in text order, each addition rounded
// as the whole-text report (CalcReport) rounds it, from the first line whose
// values changed. The report's lines are written when asked for, from the
// line's text, and are byte for byte those of CalcReport.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calc/ExpParser.h"
#include "calc/LineItems.h"
#include "rtl/FloatText.h"
#include "rtl/SysUtils.h"

namespace kelvoro {

// Where an item stands: its input line and how many items of that line precede it.
struct TItemPlace {
    std::size_t line = 0;
    std::size_t ordinal = 0;
};

class TLineReport {
public:
    // The text of `count` input lines from `first` on, in code page 932, with
    // a line feed between two lines and none in a line (a line feed inside a
    // line would make it two).
    using TLineReader = std::function<std::string(std::size_t first, std::size_t count)>;

    // One empty line, as an empty editor holds; `read` gives the lines, the
    // settings the separators of the report.
    TLineReport(TLineReader read, TFormatSettings settings);

    // Lines [first, first + removed) of the input were replaced by `added`
    // lines, now at [first, first + added): reads and evaluates those.
    void ReplaceLines(std::size_t first, std::size_t removed, std::size_t added);
    // Adds up the values as far as an edit may have changed the sum and
    // writes the time line with the milliseconds given.
    void Finish(std::uint32_t elapsedMs);
    // Becomes `computed`, a line report of the text this one's reader now gives,
    // worked out elsewhere (another thread), and keeps its own reader.
    void TakeOver(TLineReport&& computed);

    std::size_t LineCount() const { return FLineCount; }
    std::size_t ItemCount() const { return FItemCount; }
    // As of the last Finish.
    Number Total() const { return FTotal; }
    // The items that failed or whose addition would have left the range:
    // those the report brackets. As of the last Finish.
    std::size_t FailedCount() const { return FFailedCount + FLeftRange.size(); }

    // Items [first, first + count) added up from 0 in text order, each
    // addition as the report's, and how many of them added nothing (they
    // failed, or the sum would have left the range). All items give the
    // report's total, bit for bit. As of the last Finish.
    // How many of them carry a hint, and the sum of those that do not, added
    // in the same way: what the items add up to when the hinted ones are left out.
    struct TItemsSum {
        Number total = 0;
        std::size_t failed = 0;
        std::size_t hinted = 0;
        Number unhinted = 0;
    };
    TItemsSum SumOfItems(std::size_t first, std::size_t count) const;
    // The items that carry a hint, as of the last Finish.
    std::size_t HintedCount() const { return FHintedCount; }
    // The total of the items without a hint, added as the report adds.
    Number UnhintedTotal() const { return FChunks.empty() ? 0 : FChunks.back().unhintedAfter; }
    // The first item from `from` on (forward) or before `from` (backward)
    // that carries a hint; none when there is none.
    std::optional<std::size_t> NextHinted(std::size_t from, bool forward) const;

    // The report as CalcReport writes it, a line at a time (without the CR LF
    // that ends each; the last line is the empty one after the final break).
    // Reads the input line of an item line; as of the last Finish.
    std::size_t ReportLineCount() const { return FItemCount + kFrameLines; }
    // The report line of the time and of the first item.
    static constexpr std::size_t kTimeLine = 1;
    static constexpr std::size_t kItemLinesStart = 3;
    // The report line of the total ("A."), before the closing rule and the empty line.
    std::size_t TotalReportLine() const { return ReportLineCount() - 3; }
    std::string ReportLine(std::size_t index) const;
    // A report line with the most bytes.
    std::size_t WidestReportLine() const;

    // Where an item comes from.
    TItemPlace PlaceOf(std::size_t item) const;
    // How many items come before the line: the index of its first item.
    std::size_t FirstItemOf(std::size_t line) const;

private:
    // Three lines above the items, and the dashes, the total, the dashes and
    // the empty last line below them.
    static constexpr std::size_t kFrameLines = 7;

    struct TLine {
        std::uint32_t items = 0;
        std::uint32_t widest = 0;  // bytes of its longest item line
    };
    // A run of consecutive lines. Chunks keep an edit's copying small and let
    // the sum restart where an edit's chunk starts.
    struct TChunk {
        std::vector<TLine> lines;
        std::vector<Number> values;        // per item; -0 for one that failed, which adds nothing
        std::vector<std::uint8_t> hinted;  // per item: 1 when it carries a hint
        std::size_t firstLine = 0, firstItem = 0;
        std::size_t failed = 0, failedBefore = 0;  // items that failed: in it, and before it
        std::size_t hints = 0, hintsBefore = 0;    // items that carry a hint: in it, and before it
        Number totalAfter = 0;                     // the running total after its last item
        Number unhintedAfter = 0;                  // and that of the items without a hint
        std::uint32_t widest = 0;
        std::size_t widestLine = 0;  // index into `lines`
    };

    // Lines packed into chunks as they come.
    struct TRun {
        std::vector<TChunk> chunks;
        std::size_t lines = 0;  // in `chunks`
        TChunk open;            // the chunk being filled
        void EndLine();         // after a line was added to `open`
        void Copy(const TChunk& chunk, std::size_t fromLine, std::size_t toLine);
        void Close();
    };

    void ComputeLine(std::string_view text, TChunk& chunk) const;
    void ComputeLines(std::size_t first, std::size_t count, TRun& run) const;
    void UpdatePlaces(std::size_t fromChunk);
    // `sum` plus the values of the chunk's items [from, to) that carry no hint,
    // each addition as the report's.
    static Number UnhintedSum(const TChunk& chunk, std::size_t from, std::size_t to, Number sum);
    std::size_t ChunkOfLine(std::size_t line) const;
    std::size_t ChunkOfItem(std::size_t item) const;
    bool LeftRange(std::size_t item) const;
    // The report lines of one input line's items, from item `firstItem` on.
    std::vector<std::string> ItemLines(std::size_t line, std::size_t firstItem) const;

    TLineReader FRead;
    std::vector<TChunk> FChunks;
    std::size_t FLineCount = 0, FItemCount = 0, FFailedCount = 0, FHintedCount = 0;
    // The first chunk whose sum must be redone; its place when nothing is pending.
    std::size_t FDirtySum;
    Number FTotal = 0;
    // Items whose addition would have left the Number range: they add nothing
    // and their value is bracketed. Sorted.
    std::vector<std::size_t> FLeftRange;
    TFormatSettings FSettings;
    std::string FTimeLine;
    // Where PlaceOf last found an item: its chunk, its line there and the
    // items before that line.
    struct TPlaceWalk {
        std::size_t chunk = SIZE_MAX, line = 0, before = 0;
    };
    mutable TPlaceWalk FLastWalk;
    // The last line whose item lines were written, for the lines in sight.
    mutable std::size_t FCachedLine = SIZE_MAX;
    mutable std::vector<std::string> FCachedItems;
};

}  // namespace kelvoro
