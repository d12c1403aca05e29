// The status bar under the panes: first the total the text means (the
// amount reading's), with whether it agrees with the total the text states
// and a paid-in column's total; then the number of items, the failed ones
// and the report's total, always; with a selection in either pane, beside
// them the selection's meant total, the count and the total of the items it
// holds wholly, and how many it cuts through.
// It shows what it is told and reads neither the report nor the panes, so it
// keeps the total in sight whatever the report pane shows.
#pragma once

#include <QLabel>
#include <QStringList>
#include <optional>
#include <vector>

#include "calc/Amounts.h"
#include "rtl/FloatText.h"
#include "rtl/SysUtils.h"

class QTimer;

namespace kelvoro {

// A count of items as the bar tells it: how many, how many failed, their
// total, and how many carry a hint with the total of the others.
struct TStatusFigures {
    std::size_t items = 0, failed = 0;
    Number total = 0;
    std::size_t hinted = 0;
    Number unhinted = 0;
};
// What the bar shows: the whole text's meant total and figures; the
// selection's, with the items it cut, when there is one; and whether the
// hints' part shows.
struct TStatusText {
    std::optional<TAmountTotals> meant;
    bool meantPending = false;  // the reading is under way
    TStatusFigures whole;
    std::optional<TDecimal> selectedMeant;
    std::optional<TStatusFigures> selected;
    std::size_t cut = 0;
    bool hints = true;
};

struct TStatusWords;

class TStatusBar : public QLabel {
    Q_OBJECT
public:
    explicit TStatusBar(QWidget* parent = nullptr);

    // Shows `shown` from now on.
    void ShowFigures(const TStatusText& shown);
    // The total the bar shows: the selection's, or the whole text's.
    Number Total() const { return FTotal; }
    // Puts `total` on the clipboard as the report's "A." line writes it,
    // without the padding and grouping, and says so for a moment in the bar.
    void CopyNumber(Number total);
    // The same for a number as plain digits ("-1980").
    void CopyPlain(const QString& digits);
    // The lines the bar shows: its text on one line where it fits, else
    // with shorter words, else on more lines, never broken inside a number.
    // The whole text is the bar's text and tooltip. A copy's notice shows
    // alone for a moment.
    QStringList ShownLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A click beside the numbers, which asks for the total to be copied; a
    // click on a number copies that number.
    void TotalClicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // A piece of the bar's text, in its full and its short words. A line
    // may break before a piece that has a separator, which a line's start
    // leaves out; a group (the selection's figures) starts a line of its
    // own when the text needs more than one.
    struct TPiece {
        QString text, brief;
        QString separator = {}, briefSeparator = {};
        bool group = false;
        bool figure = false;  // a number, which a click copies
        QString copy = {};    // what a click copies: its plain digits
    };
    using TPieces = std::vector<TPiece>;
    // A run of text on a shown line, at its offset from the line's start.
    struct TRun {
        QString text;
        int x = 0;
        bool figure = false;
        QString copy = {};
    };
    using TLine = std::vector<TRun>;
    void AddCounts(TPieces& pieces, const TStatusFigures& figures, bool hints, const TStatusWords& items) const;
    void AddMeant(TPieces& pieces, const TAmountTotals& meant) const;
    void ShowPieces(const TPieces& pieces);
    void Copy(const QString& text);
    // What a click copies of the number shown at a point of the bar; empty when none is there.
    QString FigureAt(QPoint point) const;
    // Lays FPieces out in the bar's width.
    void LayOut();
    // The pieces [first, last) on as few lines as their words allow in `width`.
    std::vector<TLine> Lines(std::size_t first, std::size_t last, int width) const;

    // The total as the report's "A." line writes it.
    QString NumberText(Number total) const;

    TPieces FPieces;
    std::vector<TLine> FLines;
    // The lines the bar keeps room for: the most shown at this width while
    // a selection lasts, so that the panes do not jump with each selection
    // key; without one, as many as its text takes.
    int FHeldLines = 1;
    QString FNotice;
    QTimer* FNoticeTimer;
    Number FTotal = 0;
    const TFormatSettings FSettings;  // the locale's, read once: every key shows a total
};

}  // namespace kelvoro
