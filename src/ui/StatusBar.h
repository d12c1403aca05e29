// The status bar under the panes: the number of items, the failed ones and
// the total, always; with a selection in either pane, beside them the count
// and the total of the items it holds wholly, added as the report adds, and
// how many it cuts through. It keeps the total in sight whatever the report
// pane shows, also while the report pane shows a selection far from its end.
#pragma once

#include <QLabel>
#include <QStringList>
#include <optional>
#include <tuple>
#include <vector>

#include "ui/InputReport.h"
#include "ui/ReportView.h"

class QAction;
class QPlainTextEdit;
class QTimer;

namespace kelvoro {

class TStatusBar : public QLabel {
    Q_OBJECT
public:
    TStatusBar(const TInputReport& report, const QPlainTextEdit* input, const TReportView* output,
               QWidget* parent = nullptr);

    // Says again what the report and the selections are now; nothing is
    // added again while neither the selections nor the report changed (a
    // selection key tells the input twice: its caret and its selection moved).
    void Update();
    // The report changed: the next Update adds up again.
    void ReportChanged() { FShown.reset(); }
    // Whether it tells the hints too: their number and the total without the
    // hinted items. On at first.
    void SetHints(bool on);
    // The items a selection holds, when there is one in either pane.
    std::optional<TInputReport::TItemRun> Selected() const { return FSelected; }
    // The total the bar shows: the selection's, or the report's.
    Number Total() const { return FTotal; }
    // Puts that total on the clipboard as the report's "A." line writes it,
    // without the padding, and says so for a moment in the bar. A click on
    // a number of the bar copies that number, elsewhere that total.
    void CopyTotal();
    // 「合計をコピー」, which does that, showing the window's key for it
    // (Ctrl+Shift+C, which the window handles), for `parent`'s menus.
    QAction* CreateCopyAction(QObject* parent);
    // The lines the bar shows: its text on one line where it fits, else
    // with shorter words, else on more lines, never broken inside a number.
    // The whole text is the bar's text and tooltip. A copy's notice shows
    // alone for a moment.
    QStringList ShownLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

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
    };
    using TPieces = std::vector<TPiece>;
    // A run of text on a shown line, at its offset from the line's start.
    struct TRun {
        QString text;
        int x = 0;
        bool figure = false;
    };
    using TLine = std::vector<TRun>;
    void AddCounts(TPieces& pieces, std::size_t items, std::size_t failed, Number total, std::size_t hinted,
                   Number unhinted) const;
    void Show(const TPieces& pieces);
    void Copy(const QString& text);
    // The number shown at a point of the bar; empty when none is there.
    QString FigureAt(QPoint point) const;
    // Lays FPieces out in the bar's width.
    void LayOut();
    // The pieces [first, last) on as few lines as their words allow in `width`.
    std::vector<TLine> Lines(std::size_t first, std::size_t last, int width) const;

    const TInputReport& FReport;
    const QPlainTextEdit* FInput;
    const TReportView* FOutput;
    // The total as the report's "A." line writes it.
    QString NumberText(Number total) const;

    // The selections the text shows: the input's, the report's anchor and caret.
    using TSelections = std::tuple<int, int, TTextPos, TTextPos>;
    std::optional<TSelections> FShown;
    std::optional<TInputReport::TItemRun> FSelected;
    TPieces FPieces;
    std::vector<TLine> FLines;
    // The most lines shown at this width, which the bar keeps room for so
    // that the panes do not jump with each selection.
    int FHeldLines = 1;
    QString FNotice;
    QTimer* FNoticeTimer;
    Number FTotal = 0;
    bool FHints = true;
    const TFormatSettings FSettings;  // the locale's, read once: every key shows a total
};

}  // namespace kelvoro
