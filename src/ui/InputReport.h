// The input and its report, kept in step: the report of the input's document
// line by line (calc/LineReport.h), which the report pane shows as its model,
// the selection the views tell it, and the answers that tie the two
// together: which report line an item has, which item a report line is, an
// item's tip. It knows no widget: the views tell it what the user did, and
// it emits what changed.
//
// Each edit comes in two steps, which the input pane emits only for real
// edits and the window passes on inside its error handling: Edited (the
// document's contentsChange) reads and evaluates the lines the edit touched;
// Calculate (its textChanged) adds up the values and emits ReportChanged with
// the report lines that changed, which the report pane, screen readers and
// whatever else shows the report use, and then SelectionChanged.
//
// The selection: the input pane tells its selection and caret, the report
// pane its selected lines. The items they hold are added up once, here, and
// SelectionChanged says so to the status bar and the band.
//
// A text put in whole (a file, the saved input) takes PutText: while the
// input's document builds (the larger part of a large load), the report and
// the amount reading are computed on a second thread from a copy of the
// text, and adopted in an explicit step once the document holds the text,
// unless it holds it otherwise than it was given. An edit that leaves much
// of the text to read for money again (a paste or an undo of a whole large
// text) has the reading made on a second thread too, from a copy of the
// document, while the window goes on; the bar says the reading is under way
// until it is adopted, and a reading the text has moved on from is made again.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "calc/AmountSheet.h"
#include "calc/LineReport.h"
#include "ui/AmountCorrections.h"
#include "ui/ViewLines.h"

class QTextDocument;

namespace kelvoro {

struct TKnownText;

class TInputReport final : public QObject, public TViewLines {
    Q_OBJECT
public:
    explicit TInputReport(QTextDocument* input);
    ~TInputReport() override;
    TInputReport(const TInputReport&) = delete;
    TInputReport& operator=(const TInputReport&) = delete;
    TInputReport(TInputReport&&) = delete;
    TInputReport& operator=(TInputReport&&) = delete;

    // The report, as the report pane reads it.
    std::size_t Count() const override { return FLineReport.ReportLineCount(); }
    std::string Bytes(std::size_t index) const override { return FLineReport.ReportLine(index); }
    std::size_t Widest() const override { return FLineReport.WidestReportLine(); }

    // The characters [position, position + added) of the input are new.
    void Edited(int position, int added);
    // The input's text changed: the report becomes its report, and says so.
    void Calculate();
    // Puts `text` into the input whole: `put` puts it into the document (as
    // one undo step, or with no undo history), and the report follows.
    void PutText(const QString& text, const std::function<void()>& put);

    // The amount reading of the input, which each calculation brings up to
    // date beside the report: the total the text means, and how each number
    // was read.
    const TAmountTotals& Meant() const { return FAmounts.Totals(); }
    // False while the reading is being made on the second thread.
    bool MeantCurrent() const { return !FAway; }
    // Edits that leave more lines than this to read (a long line weighing as
    // the lines of 64 characters it holds) have them read on the second
    // thread. Tests set a small one.
    void SetAwayLines(std::size_t lines) { FAwayLines = lines; }
    std::vector<TAmountSheet::TMark> MarksOf(std::size_t line) const { return FAmounts.MarksOf(line); }
    // The numbers of an input line as the reading gave them.
    std::vector<TAmountNumber> NumbersOf(std::size_t line) const;
    // The number at a character position of the input, where the reading saw one.
    std::optional<TAmountNumber> NumberAt(int position) const;
    // The user's corrections to follow from now on; the lines whose reading
    // they change (all when none are given) are read again, and
    // SelectionChanged says so.
    void SetCorrections(TCorrectionsOf corrections, const std::vector<std::size_t>& lines);
    // The corrections whose places follow the input's edits; PutText reads
    // the text put in with them as they are then.
    void FollowCorrections(TAmountCorrections* fixes) { FFixes = fixes; }
    // The characters [from, to) of the first number to check (ToCheck) after
    // the input's character `position` (forward) or the last before it,
    // going round the text's end; none when there is none, or no reading yet.
    std::optional<std::pair<int, int>> NextToCheck(int position, bool forward) const;
    // Where a stated total differs, the characters of the numbers to check
    // whose change alone would make the first that differs agree (counted
    // and equal to the difference, or left out and equal to minus it), in
    // text order; none where every stated total agrees.
    std::vector<std::pair<int, int>> ToAgree() const;
    // The meant total of the selection; none without one.
    const std::optional<TDecimal>& SelectionMeant() const { return FSelectionMeant; }

    // What the second thread runs: the report of `lines` lines that `read`
    // gives. Tests put in one that fails, to see the fallback.
    using TWholeReport =
        std::function<TLineReport(TLineReport::TLineReader read, std::size_t lines, const TFormatSettings& settings)>;
    void SetWholeReport(TWholeReport whole) { FWholeReport = std::move(whole); }

    // False between an edit and its calculation, when the report is not yet the input's.
    bool Current() const { return !FCalcStart; }
    // The total of the last calculation; 0 before the first.
    Number Total() const { return FLineReport.Total(); }
    std::size_t ItemCount() const { return FLineReport.ItemCount(); }
    std::size_t FailedCount() const { return FLineReport.FailedCount(); }
    // The items that carry a hint, and the total of the others.
    std::size_t HintedCount() const { return FLineReport.HintedCount(); }
    Number UnhintedTotal() const { return FLineReport.UnhintedTotal(); }
    // The next hinted item after the input's character `position` (forward)
    // or the last one before it, going round the text's end; none when no
    // item carries a hint or the report is not yet the input's.
    std::optional<TItemPlace> NextHinted(int position, bool forward) const;

    // A run of items: the first and how many, and how many more a selection
    // cut through and so left out.
    struct TItemRun {
        std::size_t first = 0, count = 0, cut = 0;
    };
    // The items wholly inside the input's characters [from, to).
    TItemRun ItemsWithin(int from, int to) const;
    // The items of the report lines [first, last].
    TItemRun ItemsOfReportLines(std::size_t first, std::size_t last) const;
    // Their sum as the report adds, and how many of them failed.
    TLineReport::TItemsSum Sum(const TItemRun& run) const { return FLineReport.SumOfItems(run.first, run.count); }
    std::size_t TotalLine() const { return FLineReport.TotalReportLine(); }
    // The report line of an item; none until the report is the input's again after an edit.
    std::optional<std::size_t> ReportLineOf(TItemPlace place) const;
    // The item a report line is; none for the time line, the rules and the total.
    std::optional<TItemPlace> ItemOf(std::size_t reportLine) const;
    // The item at the input's character `position`: the one it is in or touches.
    std::optional<TItemPlace> ItemAtPosition(int position) const;
    // The tip of the item at `place`: its report line, why it failed and,
    // with `hints`, what its hints say; empty when no item is there.
    QString Tip(TItemPlace place, bool hints) const;
    // The same for a report line, which begins with the item as the input has it.
    QString ReportLineTip(std::size_t reportLine, bool hints) const;

    // What the views tell of the user's selection: the input's characters
    // [from, to) with its caret, and the report pane's selected lines
    // [first, last], none when it has no selection. The input's selection
    // counts while it holds a character, else the report's.
    void SetInputSelection(int from, int to, int caret);
    void SetReportSelection(std::optional<std::pair<std::size_t, std::size_t>> lines);
    // The items selected, none without a selection; as of the last SelectionChanged.
    const std::optional<TItemRun>& Selection() const { return FSelection; }
    // Their sum, as the report adds.
    const TLineReport::TItemsSum& SelectionSum() const { return FSelectionSum; }
    // What a copy of the total takes: the selection's total, or the report's.
    Number ShownTotal() const { return FSelection ? FSelectionSum.total : Total(); }
    // The report lines to band: the selected items', or the report line of
    // the item at the input's caret; none when neither is there.
    struct TBand {
        std::size_t first = 0, count = 0;
    };
    std::optional<TBand> Band() const;

signals:
    void ReportChanged(const TLinesChange& change);
    // The selection's items, their sum or the band changed; also sent when
    // the amount reading changed without a calculation.
    void SelectionChanged();
    // How the numbers of the input read may have changed.
    void ReadingChanged();

private:
    // Input lines as the line report reads them.
    std::string InputLines(std::size_t first, std::size_t count);
    // Whether the lines left to read for money are many enough to read away.
    bool ReadsAway() const;
    // Lines of the reading replaced, as a reading away will be told too.
    void ReplaceAmountLines(std::size_t first, std::size_t removed, std::size_t added);
    // FFixes follow an edit that replaced lines [first, first + removed) by `added`.
    void MoveFixes(std::size_t first, std::size_t removed, std::size_t added);
    // The reading follows FFixes as they now are, without reading anything again.
    void TakeFixes();
    // The reading of the whole document (or of `known`, the text being put
    // in), on the second thread, and its adoption.
    void ReadAway(std::shared_ptr<const TKnownText> known = nullptr);
    void TakeReadingFromAway();
    // What the reading says of the numbers an item covers.
    QString ReadingNotesOf(TItemPlace place) const;
    // Adds the selection up again and says so, once the report is the input's.
    void Reselect(bool reportChanged);

    // None once the document is gone: the report pane may outlive it.
    QTextDocument* FInput;
    TLineReport FLineReport;
    TAmountSheet FAmounts;
    TCorrectionsOf FCorrections;
    TAmountCorrections* FFixes = nullptr;
    struct TAway;
    std::unique_ptr<TAway> FAway;
    std::size_t FAwayLines = 20000;
    TWholeReport FWholeReport;
    // When the lines of the coming calculation began to be computed; none
    // while the report is the input's.
    std::optional<std::uint32_t> FCalcStart;
    // The block last read, so that reading lines in order walks the document.
    struct TReadPlace;
    std::unique_ptr<TReadPlace> FRead;
    // While PutText puts the text in: an edit only says that everything changed.
    bool FPutting = false;
    // An edit's lines could not be computed: the next calculation reads all.
    bool FStale = false;
    // The first input line an edit touched since the last calculation, or
    // the whole report made anew.
    std::size_t FChangedFrom = SIZE_MAX;
    bool FAllChanged = false;
    // The items the one edit since the last calculation replaced: from
    // `first`, `removed` old ones by `added` new ones.
    struct TItemEdit {
        std::size_t first, removed, added;
    };
    std::optional<TItemEdit> FItemEdit;
    // What the views told of the selection, what it was when last added up,
    // and what that gave.
    struct TSelectionTold {
        int from = 0, to = 0, caret = 0;
        std::optional<std::pair<std::size_t, std::size_t>> lines;
        bool operator==(const TSelectionTold&) const = default;
    };
    TSelectionTold FTold;
    std::optional<TSelectionTold> FAddedUp;
    std::optional<TItemRun> FSelection;
    TLineReport::TItemsSum FSelectionSum;
    std::optional<TDecimal> FSelectionMeant;
    std::optional<std::size_t> FCaretLine;  // the report line of the caret's item
};

}  // namespace kelvoro
