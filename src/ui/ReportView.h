// A read-only memo for long texts. It reads its lines when it draws them, from
// a text it holds or from lines made on demand (a line report), and
// draws only the lines in sight, so a report of a million lines costs nothing
// until it is looked at, instead of a text document with a block per line.
#pragma once

#include <QAbstractScrollArea>
#include <compare>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/ViewLines.h"

class QMenu;
class QTimer;

namespace kelvoro {

// A place in the text: a line and a column in UTF-16 units of that line.
struct TTextPos {
    std::size_t line = 0;
    int column = 0;
    auto operator<=>(const TTextPos&) const = default;
};

class TReportView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TReportView(QWidget* parent = nullptr);

    // The text in code page 932, breaks CR LF, CR or LF. A break at the end
    // leaves an empty last line, as in an edit control. Selection and caret
    // go back to the start.
    void SetText(std::string text);
    // Shows `lines`, which the pane keeps alive while it shows them; called
    // again whenever they change, saying what changed, so that only that is
    // measured again and told to screen readers. Selection and caret go back
    // to the start.
    void SetLines(std::shared_ptr<const TViewLines> lines, const TLinesChange& change = {});
    // The lines joined by line feeds.
    QString toPlainText() const;
    // The same, as screen readers were last told it (kept while they listen).
    QString AccessibleText() const { return FToldText ? *FToldText : toPlainText(); }
    std::size_t LineCount() const { return FLines->Count(); }
    QString Line(std::size_t index) const;

    TTextPos Caret() const { return FCaret; }
    TTextPos Anchor() const { return FAnchor; }
    TTextPos End() const;
    bool HasSelection() const { return FCaret != FAnchor; }
    QString SelectedText() const;
    // Moves the caret (kept inside the text); the anchor follows unless `keepAnchor`.
    void SetCaret(TTextPos pos, bool keepAnchor = false);
    void selectAll();
    void copy() const;
    void EnsureCaretVisible();
    // Copy and Select All, as an edit control offers them; the caller owns the menu.
    QMenu* createStandardContextMenu(QWidget* parent = nullptr);

    // A line shown with a band behind it (and the `count` - 1 lines after
    // it), brought into sight with as little scrolling as may be, and
    // together with the total line when both fit in the pane; none when empty.
    void SetBand(std::optional<std::size_t> line, std::size_t count = 1);
    std::optional<std::size_t> Band() const { return FBand; }
    std::size_t BandCount() const { return FBand ? FBandCount : 0; }
    // The line kept in sight with the band (the report's total); none by default.
    void SetTotalLine(std::optional<std::size_t> line) { FTotalLine = line; }
    // Scrolls to the end of the text, and then, if need be, back to the band.
    // A resize and a new font do this too, so the total stays in sight as the
    // pane changes.
    void ShowEnd();
    // The pane's width that shows `columns` digits of a line without scrolling.
    int WidthFor(int columns) const;
    // The first and the last line wholly in sight.
    std::size_t FirstVisibleLine() const;
    std::size_t LastVisibleLine() const;

    // Places as offsets into toPlainText(), for screen readers; both kept inside the text.
    qsizetype Offset(TTextPos pos) const;
    TTextPos PosAtOffset(qsizetype offset) const;
    // The character's box in viewport coordinates, and the place nearest a viewport point.
    QRect CharacterRect(TTextPos pos) const;
    TTextPos PosAt(QPoint point) const;

signals:
    // A click (a press and a release in one place, no double-click after it) on a line.
    void LineClicked(std::size_t line);
    // The caret moved, or the selection changed.
    void SelectionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    qreal ColumnX(const QString& line, int column) const;
    int ColumnAt(const QString& line, qreal x) const;
    int LineHeight() const;
    // The advance of a digit: how long lines are measured and the horizontal scroll step.
    int Pitch() const;
    void CaretMoved();
    // Keeps FLineOffsets right for the lines a change left as they were.
    // Returns the length the replaced lines had, or -1 when it is not known.
    qsizetype MoveLineOffsets(const TLinesChange& change);
    // Tells screen readers what a SetLines changed, keeping FToldText in step.
    void TellAccessibility(const TLinesChange& change, qsizetype oldRangeLength);
    const std::vector<qsizetype>& LineOffsets() const;
    int FullLinesInView() const;
    void UpdateScrollBars();
    void DragTo(QPoint point);
    void AutoScroll();

    std::shared_ptr<const TViewLines> FLines;
    // Where each line starts in toPlainText(): made as far as first asked
    // for, and kept for the lines a change left as they were.
    mutable std::vector<qsizetype> FLineOffsets;
    // The text screen readers know, while they listen.
    std::optional<QString> FToldText;
    TTextPos FCaret, FAnchor;
    std::optional<std::size_t> FBand;
    std::size_t FBandCount = 1;
    std::optional<std::size_t> FTotalLine;
    bool FDragging = false;
    // A press that may become a click: where, and the wait for a double-click.
    std::optional<QPoint> FPressedAt;
    QTimer* FClickTimer;
    std::size_t FClickedLine = 0;
    QPoint FDragPoint;
    QTimer* FScrollTimer;
};

}  // namespace kelvoro
