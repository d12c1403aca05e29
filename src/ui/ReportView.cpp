/*
 * Shows a long read-only text by fetching lines from a TViewLines object and decoding them from
 * code page 932 when needed. New content enters through SetLines, which swaps the lines, mends the
 * cached line starts, sets the scroll bars and then informs screen readers. Mouse points become
 * text places in PosAt and reach SetCaret, whose CaretMoved repaints and notifies. Screen readers
 * address the text by UTF-16 offsets into the lines joined by line feeds, so FLineOffsets and
 * FToldText must stay in step with the lines. The vertical scroll bar counts lines, the horizontal
 * one pixels.
 */
#include "ui/ReportView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "ui/Cp932Text.h"
#include "ui/Design.h"

namespace kelvoro {

namespace {

constexpr int kMargin = 4;  // as a plain-text edit control leaves around its text
// Lines longer than this are measured as fixed pitch: shaping a megabyte-long
// failed item for every paint would stall the window.
constexpr int kLongLine = 2048;
// One scroll step per tick while a drag is held outside the viewport: at 50 ms, about 20 lines a
// second.
constexpr int kAutoScrollMs = 50;

// The ideographic space U+3000 counts too, so a double-click stops at full-width gaps in Japanese
// text.
bool IsBlank(QChar c) { return c == u' ' || c == u'\t' || c == QChar(0x3000); }

// What screen readers see: a read-only multi-line text with a caret and a
// selection, as the toolkit's own edit controls present themselves.
class TReportViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TReportViewAccessible(TReportView* view) : QAccessibleWidget(view, QAccessible::EditableText) {}

    // Qt reaches the text methods below through this cast. The static_cast is needed because the
    // second base lies at another address than the object, and a void* can't be adjusted
    // afterwards.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        // The value is the text last told, not a fresh reading of the lines, so it agrees with the
        // update events sent so far.
        return t == QAccessible::Value ? View()->AccessibleText() : QAccessibleWidget::text(t);
    }

    // Gives the ends in ascending order whichever one the caret is at; an index other than 0, or
    // no selection, leaves both at 0.
    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        if (index == 0 && View()->HasSelection()) {
            const qsizetype a = View()->Offset(View()->Anchor()), c = View()->Offset(View()->Caret());
            *start = static_cast<int>(std::min(a, c));
            *end = static_cast<int>(std::max(a, c));
        }
    }
    int selectionCount() const override { return View()->HasSelection() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        // Setting the caret to its own place without keepAnchor pulls the anchor there, which
        // empties the selection.
        if (index == 0)
            View()->SetCaret(View()->Caret());
    }
    void setSelection(int index, int start, int end) override
    {
        if (index != 0)
            return;
        // The first call drops both anchor and caret at start, the second moves the caret alone.
        // Swapping them would turn the selection's direction round.
        View()->SetCaret(View()->PosAtOffset(start));
        View()->SetCaret(View()->PosAtOffset(end), true);
    }
    int cursorPosition() const override { return static_cast<int>(View()->Offset(View()->Caret())); }
    void setCursorPosition(int position) override { View()->SetCaret(View()->PosAtOffset(position)); }
    QString text(int start, int end) const override
    {
        // An end before start gives an empty string; without the max, a length of -1 would ask mid
        // for the whole rest of the text.
        return View()->AccessibleText().mid(start, std::max(0, end - start));
    }
    int characterCount() const override { return static_cast<int>(View()->Offset(View()->End())); }
    QRect characterRect(int offset) const override
    {
        // The view answers in viewport coordinates while accessibility works in screen
        // coordinates; offsetAtPoint maps the other way.
        const QRect r = View()->CharacterRect(View()->PosAtOffset(offset));
        return QRect(View()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        return static_cast<int>(View()->Offset(View()->PosAt(View()->viewport()->mapFromGlobal(point))));
    }
    void scrollToSubstring(int start, int) override
    {
        // EnsureCaretVisible scrolls to the caret, so the caret has to move first; a selection is
        // given up with it.
        View()->SetCaret(View()->PosAtOffset(start));
        View()->EnsureCaretVisible();
    }
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = *end = offset;
        return {};
    }

private:
    TReportView* View() const { return static_cast<TReportView*>(widget()); }
};

// A text held whole, its line starts found in one pass.
class TTextLines : public TViewLines {
public:
    // Scanning single bytes is enough: the second byte of a code page 932 character is 0x40 or
    // higher and can't be taken for CR or LF. For "ab\r\nc\n" the starts are 0, 4 and 6, the last
    // one being the empty line after the final break.
    explicit TTextLines(std::string text) : FText(std::move(text))
    {
        // Pushed before a byte is read, so an empty text has one empty line. The view computes
        // Count() - 1 in many places, which would wrap at a count of 0.
        FStarts.push_back(0);
        std::size_t longest = 0;
        const char* p = FText.data();
        const std::size_t n = FText.size();
        std::size_t start = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const char c = p[i];
            if (c != '\r' && c != '\n')
                continue;
            if (i - start > longest) {
                longest = i - start;
                FLongest = FStarts.size() - 1;
            }
            // CR LF is one break: stepping over the LF keeps it from starting an extra empty line.
            if (c == '\r' && i + 1 < n && p[i + 1] == '\n')
                ++i;
            start = i + 1;
            FStarts.push_back(start);
        }
        // The last line has no break behind it, so the loop hasn't compared its length.
        if (n - start > longest)
            FLongest = FStarts.size() - 1;
    }
    std::size_t Count() const override { return FStarts.size(); }
    std::string Bytes(std::size_t index) const override
    {
        const std::size_t begin = FStarts[index];
        std::size_t end = FText.size();
        if (index + 1 < FStarts.size()) {
            end = FStarts[index + 1] - 1;
            if (FText[end] == '\n' && end > begin && FText[end - 1] == '\r')
                --end;
        }
        return FText.substr(begin, end - begin);
    }
    // Longest in bytes, not in measured pixels; of equally long lines the first is kept.
    std::size_t Widest() const override { return FLongest; }

private:
    std::string FText;
    std::vector<std::size_t> FStarts;  // where each line begins
    std::size_t FLongest = 0;
};

// Returning null for other objects lets Qt go on to its other accessibility factories.
QAccessibleInterface* ReportViewAccessible(const QString&, QObject* object)
{
    auto* view = qobject_cast<TReportView*>(object);
    return view != nullptr ? new TReportViewAccessible(view) : nullptr;
}

}  // namespace

// FLines starts as an empty text rather than null, so the other methods can use it without a check
// before SetText or SetLines is called.
TReportView::TReportView(QWidget* parent)
    : QAbstractScrollArea(parent), FLines(std::make_shared<TTextLines>(std::string()))
{
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    setFocusPolicy(Qt::StrongFocus);
    FScrollTimer = new QTimer(this);
    FScrollTimer->setInterval(kAutoScrollMs);
    connect(FScrollTimer, &QTimer::timeout, this, [this] { AutoScroll(); });
    FClickTimer = new QTimer(this);
    FClickTimer->setSingleShot(true);
    connect(FClickTimer, &QTimer::timeout, this, [this] { emit LineClicked(FClickedLine); });
    // The initialiser of a local static runs once, so further views don't install the factory
    // again.
    static const bool accessible = (QAccessible::installFactory(ReportViewAccessible), true);
    (void)accessible;
}

// A new object differs from the one still shown, so SetLines discards the old line starts even if
// the text is equal.
void TReportView::SetText(std::string text) { SetLines(std::make_shared<TTextLines>(std::move(text))); }

void TReportView::SetLines(std::shared_ptr<const TViewLines> lines, const TLinesChange& change)
{
    // The old lines stay readable until the new ones are shown, for screen readers.
    const std::shared_ptr<const TViewLines> old = std::exchange(FLines, std::move(lines));
    // The same object passed again means its lines changed in place, and `change` says where. For
    // another object `change` is not used, and the starts are measured from scratch.
    const bool same = old == FLines;
    const qsizetype oldRange = same ? MoveLineOffsets(change) : -1;
    if (!same)
        FLineOffsets.clear();
    // The old places may lie beyond the new lines. They are reset directly, so SelectionChanged is
    // not emitted here, and a caller who wants a band has to set it again.
    FCaret = FAnchor = TTextPos{};
    FBand.reset();
    // If the auto-scroll timer is running, its next tick sees this and stops it.
    FDragging = false;
    UpdateScrollBars();
    viewport()->update();
    // Without a listener the told copy is dropped, which saves holding the whole text twice and
    // makes the first update for a later listener a full one.
    if (QAccessible::isActive())
        TellAccessibility(same ? change : TLinesChange{}, oldRange);
    else
        FToldText.reset();
}

qsizetype TReportView::MoveLineOffsets(const TLinesChange& change)
{
    std::vector<qsizetype>& starts = FLineOffsets;
    const std::size_t count = FLines->Count(), first = change.first;
    qsizetype oldRange = -1;
    const bool ranged = change.removed != TLinesChange::kToTheEnd && change.added != TLinesChange::kToTheEnd;
    // Holds when the cache covers the whole old text and at least one old line follows the
    // replaced ones; that line's start marks where the replaced range ended.
    if (ranged && starts.size() == count + change.removed - change.added && first + change.removed < starts.size()) {
        // Every start is known: the replaced lines' starts are made anew,
        // the later ones move by what the replacement added or took away.
        const std::size_t oldEnd = first + change.removed;
        // Counts the line feed behind each replaced line as well, as TellAccessibility expects.
        oldRange = starts[oldEnd] - starts[first];
        std::vector<qsizetype> made;
        qsizetype at = starts[first];
        for (std::size_t i = first; i < first + change.added; ++i)
            made.push_back(at += Line(i).size() + 1);
        const qsizetype delta = at - starts[oldEnd];
        // The start of `first` depends on earlier lines alone and stays. What goes are the starts
        // after it, up to and including that of the line behind the range, whose new start is the
        // last one made.
        const auto from = starts.begin() + static_cast<std::ptrdiff_t>(first + 1);
        starts.insert(starts.erase(from, from + static_cast<std::ptrdiff_t>(change.removed)), made.begin(), made.end());
        for (std::size_t i = first + change.added + 1; i < starts.size(); ++i)
            starts[i] += delta;
    } else {
        // Starts up to `first` are kept; LineOffsets makes the later ones again when they are
        // asked for.
        starts.resize(std::min(first + 1, starts.size()));
    }
    // Lines changed in place move the lines after them by what their length changed.
    for (std::size_t line : change.also) {
        // No later start is known, so there is nothing to move.
        if (line + 1 >= starts.size())
            continue;
        // The old length is the gap between two starts less the line feed: starts 3 and 6 mean 2
        // characters, and a line now 5 long moves the later starts by 3. A line already measured
        // anew above gives 0.
        const qsizetype grown = Line(line).size() - (starts[line + 1] - starts[line] - 1);
        for (std::size_t i = line + 1; grown != 0 && i < starts.size(); ++i)
            starts[i] += grown;
    }
    starts.resize(std::min(starts.size(), count));
    return oldRange;
}

// Edits FToldText into the new text piece by piece and sends an event for each piece that differs.
// The pieces go from front to back: everything before the current one then matches the new lines
// already, so the new starts are valid positions in the half-edited copy.
void TReportView::TellAccessibility(const TLinesChange& change, qsizetype oldRange)
{
    const auto tell = [this](qsizetype position, const QString& before, const QString& after) {
        QAccessibleTextUpdateEvent event(this, static_cast<int>(position), before, after);
        QAccessible::updateAccessibility(&event);
    };
    // With no told copy, or a change from the first line on or past the end, the whole text is
    // told as one replacement.
    if (!FToldText || change.first == 0 || change.first >= FLines->Count()) {
        const QString before = FToldText.value_or(QString());
        FToldText = toPlainText();
        tell(0, before, *FToldText);
        return;
    }
    QString& told = *FToldText;
    const std::vector<qsizetype>& starts = LineOffsets();
    const auto replace = [&](qsizetype at, qsizetype length, const QString& after) {
        const QString before = told.mid(at, length);
        if (before == after)
            return;
        told.replace(at, before.size(), after);
        tell(at, before, after);
    };
    const auto replaceLine = [&](std::size_t line) {
        // The line's old length isn't stored, so its end is found at the next line feed in the
        // told text; none means it is the last line.
        const qsizetype at = starts[line], end = told.indexOf(u'\n', at);
        replace(at, end < 0 ? told.size() - at : end - at, Line(line));
    };
    const std::size_t first = change.first;
    // Changed lines before the range come first, since their growth shifts the place where the
    // range begins.
    for (std::size_t line : change.also)
        if (line < first)
            replaceLine(line);
    if (oldRange < 0) {  // every line from `first` on
        QString after;
        for (std::size_t i = first; i < FLines->Count(); ++i)
            after += (i != first ? QStringLiteral("\n") : QString()) + Line(i);
        replace(starts[first], told.size() - starts[first], after);
        return;
    }
    QString after;
    // Each added line takes its line feed along, because oldRange counts those of the removed
    // lines and another line follows the range.
    for (std::size_t i = first; i < first + change.added; ++i)
        after += Line(i) + u'\n';
    replace(starts[first], oldRange, after);
    // Lines inside the added range were told with it just above; what remains is behind it.
    for (std::size_t line : change.also)
        if (line >= first + change.added && line < FLines->Count())
            replaceLine(line);
}

// Decodes at each call and caches nothing, so callers that need a line repeatedly hold on to the
// string. The index must be below LineCount().
QString TReportView::Line(std::size_t index) const { return FromCp932(FLines->Bytes(index)); }

QString TReportView::toPlainText() const
{
    QString text;
    // Breaks become one line feed whatever they were in the source, which is why LineOffsets adds
    // 1 per line.
    for (std::size_t i = 0; i < FLines->Count(); ++i) {
        if (i != 0)
            text += u'\n';
        text += Line(i);
    }
    return text;
}

TTextPos TReportView::End() const
{
    const std::size_t last = FLines->Count() - 1;
    return TTextPos{last, static_cast<int>(Line(last).size())};
}

QString TReportView::SelectedText() const
{
    // TTextPos compares by line, then by column, so this puts the ends in text order even when the
    // selection was dragged upwards.
    const TTextPos from = std::min(FCaret, FAnchor), to = std::max(FCaret, FAnchor);
    if (from.line == to.line)
        return Line(from.line).mid(from.column, to.column - from.column);
    QString text = Line(from.line).mid(from.column);
    for (std::size_t i = from.line + 1; i < to.line; ++i) {
        text += u'\n';
        text += Line(i);
    }
    text += u'\n';
    text += Line(to.line).left(to.column);
    return text;
}

void TReportView::SetCaret(TTextPos pos, bool keepAnchor)
{
    // The line is limited first, because the column's limit is the length of that line.
    pos.line = std::min(pos.line, FLines->Count() - 1);
    pos.column = std::clamp(pos.column, 0, static_cast<int>(Line(pos.line).size()));
    FCaret = pos;
    if (!keepAnchor)
        FAnchor = pos;
    CaretMoved();
}

void TReportView::selectAll()
{
    // Both ends are set directly so that listeners are told once, and the view doesn't scroll.
    FAnchor = TTextPos{};
    FCaret = End();
    CaretMoved();
}

void TReportView::CaretMoved()
{
    viewport()->update();
    emit SelectionChanged();
    // Checked before Offset is called, which may have to decode the whole text to find the line
    // starts.
    if (!QAccessible::isActive())
        return;
    QAccessibleTextCursorEvent caret(this, static_cast<int>(Offset(FCaret)));
    QAccessible::updateAccessibility(&caret);
    const qsizetype a = Offset(FAnchor), c = Offset(FCaret);
    QAccessibleTextSelectionEvent selection(this, static_cast<int>(std::min(a, c)), static_cast<int>(std::max(a, c)));
    QAccessible::updateAccessibility(&selection);
}

// Continues the cache from where it ends: a start is the previous start plus that line's length
// plus 1. "ab", "", "c" give 0, 3, 4. The first call after new lines decodes all but the last of
// them, so painting and scrolling keep away from it.
const std::vector<qsizetype>& TReportView::LineOffsets() const
{
    if (FLineOffsets.empty())
        FLineOffsets.push_back(0);
    for (std::size_t i = FLineOffsets.size(); i < FLines->Count(); ++i)
        FLineOffsets.push_back(FLineOffsets.back() + Line(i - 1).size() + 1);
    return FLineOffsets;
}

qsizetype TReportView::Offset(TTextPos pos) const
{
    pos.line = std::min(pos.line, FLines->Count() - 1);
    return LineOffsets()[pos.line] + std::clamp<qsizetype>(pos.column, 0, Line(pos.line).size());
}

TTextPos TReportView::PosAtOffset(qsizetype offset) const
{
    const std::vector<qsizetype>& starts = LineOffsets();
    const auto after = std::upper_bound(starts.begin(), starts.end(), std::max<qsizetype>(offset, 0));
    const auto line = static_cast<std::size_t>(after - starts.begin()) - 1;
    const qsizetype column = std::min<qsizetype>(offset - starts[line], Line(line).size());
    return TTextPos{line, static_cast<int>(std::max<qsizetype>(column, 0))};
}

QRect TReportView::CharacterRect(TTextPos pos) const
{
    const QString line = Line(std::min(pos.line, FLines->Count() - 1));
    const int column = std::clamp(pos.column, 0, static_cast<int>(line.size()));
    const qreal x0 = ColumnX(line, column);
    // At the end of a line there is no character to measure, so the box is as wide as a space.
    const qreal x1 = column < line.size() ? ColumnX(line, column + 1) : x0 + fontMetrics().horizontalAdvance(u' ');
    const long long row = static_cast<long long>(pos.line) - verticalScrollBar()->value();
    return QRect(static_cast<int>(kMargin - horizontalScrollBar()->value() + x0),
                 static_cast<int>(kMargin + row * LineHeight()), std::max(1, static_cast<int>(x1 - x0)), LineHeight());
}

void TReportView::copy() const
{
    if (HasSelection())
        QApplication::clipboard()->setText(SelectedText());
}

// At least 1, because rows are found by dividing by it; Pitch keeps the same limit for columns.
int TReportView::LineHeight() const { return std::max(1, fontMetrics().height()); }

int TReportView::Pitch() const { return std::max(1, fontMetrics().horizontalAdvance(u'0')); }

int TReportView::WidthFor(int columns) const
{
    // The margins and the extra pixel are those UpdateScrollBars adds to the content, so a line of
    // that many digits leaves nothing to scroll.
    const int text = fontMetrics().horizontalAdvance(QString(columns, u'0')) + 2 * kMargin + 1;
    return text + 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
}

// A line cut off at the bottom doesn't count: 100 pixels and lines of 16 give (100 - 4) / 16 = 6.
int TReportView::FullLinesInView() const { return std::max(1, (viewport()->height() - kMargin) / LineHeight()); }

// Gives x from the start of the text, without margin or scrolling. ColumnAt and paintEvent switch
// to fixed pitch at the same length; if one differed, clicks would miss the drawn characters.
qreal TReportView::ColumnX(const QString& line, int column) const
{
    if (line.size() > kLongLine)
        return column * Pitch();
    return fontMetrics().horizontalAdvance(line.left(column));
}

int TReportView::ColumnAt(const QString& line, qreal x) const
{
    if (line.size() > kLongLine) {
        return std::clamp(static_cast<int>(std::lround(x / Pitch())), 0, static_cast<int>(line.size()));
    }
    // The boundary nearest to x: the first one at or right of x, or the one before it.
    int lo = 0, hi = static_cast<int>(line.size());
    // Binary search, relying on ColumnX not falling as the column grows. With boundaries at 0, 8,
    // 16 and x = 11 it ends at column 2; 11 - 8 = 3 is less than 16 - 11 = 5, so the result is 1.
    // A tie goes to the right.
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (ColumnX(line, mid) < x)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo > 0 && x - ColumnX(line, lo - 1) < ColumnX(line, lo) - x)
        --lo;
    return lo;
}

TTextPos TReportView::PosAt(QPoint point) const
{
    // floor, not truncation, so a point above the first row means the line before it: with a
    // height of 16, y = 2 gives -2 / 16, thus -1 and not 0.
    const auto row =
        verticalScrollBar()->value() + static_cast<long long>(std::floor((point.y() - kMargin) / double(LineHeight())));
    const std::size_t line =
        static_cast<std::size_t>(std::clamp<long long>(row, 0, static_cast<long long>(FLines->Count()) - 1));
    const QString text = Line(line);
    return TTextPos{line, ColumnAt(text, point.x() - kMargin + horizontalScrollBar()->value())};
}

void TReportView::UpdateScrollBars()
{
    const int lines = static_cast<int>(std::min<std::size_t>(FLines->Count(), INT_MAX));
    const int page = FullLinesInView();
    // The maximum is the top line that puts the last line at the bottom of the page.
    verticalScrollBar()->setRange(0, std::max(0, lines - page));
    verticalScrollBar()->setPageStep(page);
    verticalScrollBar()->setSingleStep(1);

    // Measures this one line in place of the whole text, so the horizontal range is as good as the
    // line Widest() names.
    const QString longest = Line(FLines->Widest());
    const qreal widest = ColumnX(longest, static_cast<int>(longest.size()));
    const int content = static_cast<int>(std::ceil(widest)) + 2 * kMargin + 1;
    horizontalScrollBar()->setRange(0, std::max(0, content - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(Pitch());
}

void TReportView::SetBand(std::optional<std::size_t> line, std::size_t count)
{
    // A line past the end counts as no band.
    if (line && *line >= FLines->Count())
        line.reset();
    count = std::max<std::size_t>(count, 1);
    // Setting the same band again leaves the user's scrolling alone.
    if (line == FBand && (!line || count == FBandCount))
        return;
    FBand = line;
    FBandCount = count;
    // A selection's items (a band of several lines) are where the user is
    // looking already: only a single line's band scrolls.
    if (FBand && FBandCount == 1) {
        // The tops of the view that show the band, narrowed to those that
        // show the total too when both fit; the nearest of them.
        QScrollBar* v = verticalScrollBar();
        const long long page = FullLinesInView(), band = static_cast<long long>(*FBand);
        // With a page of 10 and the band at 50, tops 41 to 50 show it. A total at 55 raises the
        // lowest to 46: a view at 20 moves to 46, one at 48 stays. The test total - band < page
        // also keeps lowest from passing highest, which std::clamp requires.
        long long lowest = band - page + 1;
        const long long highest = band;
        if (FTotalLine) {
            const auto total = static_cast<long long>(*FTotalLine);
            if (total >= band && total - band < page)
                lowest = std::max(lowest, total - page + 1);
        }
        v->setValue(static_cast<int>(std::clamp<long long>(v->value(), std::max(0LL, lowest), highest)));
    } else if (!FBand) {
        ShowEnd();  // no band to show: the total
    }
    viewport()->update();
}

// Relies on the bar's maximum being current, so resizeEvent and changeEvent call UpdateScrollBars
// first.
void TReportView::ShowEnd()
{
    QScrollBar* v = verticalScrollBar();
    v->setValue(v->maximum());
    if (FBand && FBandCount == 1 && static_cast<long long>(*FBand) < v->value())
        v->setValue(static_cast<int>(*FBand));
}

std::size_t TReportView::FirstVisibleLine() const { return static_cast<std::size_t>(verticalScrollBar()->value()); }

std::size_t TReportView::LastVisibleLine() const
{
    const std::size_t last = FirstVisibleLine() + static_cast<std::size_t>(std::max(1, FullLinesInView())) - 1;
    return std::min(last, FLines->Count() - 1);
}

// Scrolls just far enough: a caret above the page becomes its first line, one below it its last
// full line, and the horizontal bar follows the same rule in pixels.
void TReportView::EnsureCaretVisible()
{
    QScrollBar* v = verticalScrollBar();
    const long long caretLine = static_cast<long long>(FCaret.line);
    if (caretLine < v->value())
        v->setValue(static_cast<int>(caretLine));
    else if (caretLine >= v->value() + FullLinesInView())
        v->setValue(static_cast<int>(caretLine - FullLinesInView() + 1));

    QScrollBar* h = horizontalScrollBar();
    const int x = static_cast<int>(ColumnX(Line(FCaret.line), FCaret.column));
    const int room = viewport()->width() - 2 * kMargin;
    if (x < h->value())
        h->setValue(x);
    else if (x > h->value() + room)
        h->setValue(x - room);
}

void TReportView::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    const QFontMetrics fm = fontMetrics();
    const int lineHeight = LineHeight();
    const int height = viewport()->height();
    const qreal left = kMargin - horizontalScrollBar()->value();
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    const TTextPos from = std::min(FCaret, FAnchor), to = std::max(FCaret, FAnchor);
    const int pitch = Pitch();
    p.setPen(palette().color(group, QPalette::Text));

    QColor band = palette().color(group, QPalette::Highlight);
    band.setAlpha(design::kReportBandAlpha);
    int y = kMargin;
    // Starts at the top line in sight and ends at the viewport's bottom, so the cost depends on
    // the pane's height and not on the text's length.
    for (std::size_t i = static_cast<std::size_t>(verticalScrollBar()->value()); i < FLines->Count() && y < height;
         ++i, y += lineHeight) {
        // The order matters: the unsigned difference would wrap for lines above the band.
        if (FBand && i >= *FBand && i - *FBand < FBandCount)
            p.fillRect(QRect(0, y, viewport()->width(), lineHeight), band);
        const QString line = Line(i);
        // A long line is drawn from the first column in sight only.
        int first = 0;
        QString shown = line;
        if (line.size() > kLongLine) {
            // kMargin - left is the horizontal scroll value: at 800 with a pitch of 8, drawing
            // starts at column 99. The spare columns on both sides cover characters cut by the
            // edges.
            first = std::clamp(static_cast<int>((kMargin - left) / pitch) - 1, 0, static_cast<int>(line.size()));
            shown = line.mid(first, viewport()->width() / pitch + 3);
        }
        const QPointF baseline(left + first * pitch, y + fm.ascent());
        p.drawText(baseline, shown);
        if (from == to || i < from.line || i > to.line)
            continue;
        const qreal x0 = left + ColumnX(line, i == from.line ? from.column : 0);
        qreal x1 = left + ColumnX(line, i == to.line ? to.column : static_cast<int>(line.size()));
        // Makes selected empty lines visible too, which would otherwise have no width.
        if (i != to.line)
            x1 += fm.horizontalAdvance(u' ');  // the selected line break
        const QRectF selected(x0, y, x1 - x0, lineHeight);
        p.fillRect(selected, palette().brush(group, QPalette::Highlight));
        p.save();
        // The same string is drawn again at the same baseline, clipped to the selection, so its
        // characters change colour without shifting.
        p.setClipRect(selected);
        p.setPen(palette().color(group, QPalette::HighlightedText));
        p.drawText(baseline, shown);
        p.restore();
    }
}

void TReportView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
    ShowEnd();
}

void TReportView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    // Both the lines per page and the widths depend on the font.
    if (event->type() == QEvent::FontChange) {
        UpdateScrollBars();
        ShowEnd();
    }
}

// The deltas are in scroll bar units, lines in the vertical case, so they are ignored; paintEvent
// reads the bars' values anew.
void TReportView::scrollContentsBy(int, int) { viewport()->update(); }

// The document and line keys move the scroll bars and leave caret and selection as they are.
void TReportView::keyPressEvent(QKeyEvent* event)
{
    QScrollBar* v = verticalScrollBar();
    QScrollBar* h = horizontalScrollBar();
    if (event->matches(QKeySequence::Copy))
        copy();
    else if (event->matches(QKeySequence::SelectAll))
        selectAll();
    else if (event->matches(QKeySequence::MoveToStartOfDocument))
        v->setValue(v->minimum());
    else if (event->matches(QKeySequence::MoveToEndOfDocument))
        v->setValue(v->maximum());
    else if (event->matches(QKeySequence::MoveToStartOfLine))
        h->setValue(h->minimum());
    else if (event->matches(QKeySequence::MoveToEndOfLine))
        h->setValue(h->maximum());
    else
        QAbstractScrollArea::keyPressEvent(event);  // arrows and pages scroll
}

void TReportView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const bool extend = (event->modifiers() & Qt::ShiftModifier) != 0;
    SetCaret(PosAt(event->position().toPoint()), extend);
    FDragging = true;
    // A press during the double-click wait withdraws the click still pending.
    FClickTimer->stop();
    FPressedAt.reset();
    // Extending a selection with Shift is not a click, so no place is remembered for it.
    if (!extend)
        FPressedAt = event->position().toPoint();
}

void TReportView::mouseMoveEvent(QMouseEvent* event)
{
    if (!FDragging || !(event->buttons() & Qt::LeftButton))
        return;
    DragTo(event->position().toPoint());
}

void TReportView::DragTo(QPoint point)
{
    if (FPressedAt && (point - *FPressedAt).manhattanLength() >= QApplication::startDragDistance())
        FPressedAt.reset();  // a drag, not a click
    // Kept for AutoScroll, which goes on from here while the mouse rests outside the viewport and
    // sends no moves.
    FDragPoint = point;
    SetCaret(PosAt(point), true);
    if (viewport()->rect().contains(point))
        FScrollTimer->stop();
    else if (!FScrollTimer->isActive())
        FScrollTimer->start();
}

void TReportView::AutoScroll()
{
    if (!FDragging) {
        FScrollTimer->stop();
        return;
    }
    const QRect r = viewport()->rect();
    QScrollBar* v = verticalScrollBar();
    QScrollBar* h = horizontalScrollBar();
    if (FDragPoint.y() < r.top())
        v->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (FDragPoint.y() > r.bottom())
        v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    if (FDragPoint.x() < r.left())
        h->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (FDragPoint.x() > r.right())
        h->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // Comes after the scrolling, since PosAt reads the scroll bars: the same point now lies on
    // another line, and the selection grows.
    SetCaret(PosAt(FDragPoint), true);
}

void TReportView::mouseReleaseEvent(QMouseEvent* event)
{
    // The release that ends a double-click leaves here as well, because mouseDoubleClickEvent
    // doesn't set FDragging; so it can't start the click timer.
    if (event->button() != Qt::LeftButton || !FDragging)
        return;
    FDragging = false;
    FScrollTimer->stop();
    // A click waits for the double-click that would make it a word's selection.
    if (FPressedAt && !HasSelection()) {
        // Stored now, as the caret may move before the timer fires.
        FClickedLine = FCaret.line;
        FClickTimer->start(QApplication::doubleClickInterval());
    }
    FPressedAt.reset();
    // What X users paste with the middle button.
    if (HasSelection() && QApplication::clipboard()->supportsSelection())
        QApplication::clipboard()->setText(SelectedText(), QClipboard::Selection);
}

void TReportView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Stops the wait begun by the first release, so LineClicked isn't emitted for a double-click.
    FClickTimer->stop();
    FPressedAt.reset();
    const TTextPos at = PosAt(event->position().toPoint());
    const QString line = Line(at.line);
    int begin = std::min(at.column, static_cast<int>(line.size()));
    int end = begin;
    // Widens to the blanks on both sides: in "foo bar", column 5 gives 4 to 7. Column 3, right
    // behind "foo", still selects "foo"; between two blanks the selection stays empty.
    while (begin > 0 && !IsBlank(line[begin - 1]))
        --begin;
    while (end < line.size() && !IsBlank(line[end]))
        ++end;
    SetCaret(TTextPos{at.line, begin});
    SetCaret(TTextPos{at.line, end}, true);
    if (HasSelection() && QApplication::clipboard()->supportsSelection())
        QApplication::clipboard()->setText(SelectedText(), QClipboard::Selection);
}

QMenu* TReportView::createStandardContextMenu(QWidget* parent)
{
    // The texts and shortcuts of the toolkit's own edit menus, translations included.
    auto* menu = new QMenu(parent != nullptr ? parent : this);
    // The tab puts the shortcut's text in the menu's right column without binding the key, which
    // keyPressEvent handles. Passing `this` as receiver ends the connection with the view, even if
    // the menu has another parent.
    QAction* copyAction = menu->addAction(QCoreApplication::translate("QWidgetTextControl", "&Copy") + u'\t' +
                                              QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText),
                                          this, [this] { copy(); });
    // Read when the menu is made, so a menu kept for later wouldn't follow the selection.
    copyAction->setEnabled(HasSelection());
    menu->addSeparator();
    QAction* all = menu->addAction(QCoreApplication::translate("QWidgetTextControl", "Select All") + u'\t' +
                                       QKeySequence(QKeySequence::SelectAll).toString(QKeySequence::NativeText),
                                   this, [this] { selectAll(); });
    all->setEnabled(FLines->Count() > 1 || !FLines->Bytes(0).empty());
    return menu;
}

}  // namespace kelvoro
