/*
 * Turns the figures given to ShowFigures into a row of pieces, wraps them to the bar's width and
 * paints them itself, with numbers that a click copies. ShowFigures builds the pieces, ShowPieces
 * keeps them in FPieces, and LayOut turns those into FLines, which painting, hit-testing and
 * ShownLines read; a change of FPieces or of the width therefore needs a LayOut after it. A
 * non-empty FNotice hides the lines without touching them until the timer clears it. FHeldLines
 * links the layout to the size hint and so sets the bar's height.
 */
#include "ui/StatusBar.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>

#include "calc/iCalc.h"
#include "ui/Design.h"
#include "ui/InputLineItems.h"

namespace kelvoro {

// Words in their full and their short form, after a separator (full and
// short) that a line's start leaves out; a number is the same in both.
struct TStatusWords {
    const char* text;
    const char* brief;
    const char* separator = "";
    const char* briefSeparator = "";
};

namespace {

using TWords = TStatusWords;
// Without a separator, words stick to whatever piece stands before them; the spaces needed around
// a number are part of the words themselves.
constexpr TWords kMeant{"金額の合計 ", "金額 "};
constexpr TWords kPending{"読み取り中", "読み取り中"};
constexpr TWords kOverflow{"桁あふれ", "桁あふれ"};
constexpr TWords kAgrees{"文中の合計と一致", "合計と一致", "　", " "};
constexpr TWords kStated{"文中の合計 ", "文中 ", "　", " "};
constexpr TWords kAgreeCount{"文中の合計 ", "合計", "　", " "};
constexpr TWords kAgreeEnd{" 件と一致", "件と一致"};
// Stands between the stated total and the difference: 800 and 200 give "文中の合計 800 より 200 多い".
constexpr TWords kThan{" より ", " より "};
constexpr TWords kOf{"（", "（"};
constexpr TWords kOfAgree{" 件中 ", "件中"};
constexpr TWords kAgreeClose{" 件一致）", "件一致）"};
constexpr TWords kMore{" 多い", " 多い"};
constexpr TWords kLess{" 少ない", " 少ない"};
constexpr TWords kTaken{" を使用（数の和はこれより ", " を使用（和は "};
constexpr TWords kTakenClose{"）", "）"};
constexpr TWords kToCheck{"要確認 ", "要確認", "　", " "};  // 確認 alone would read as checked
constexpr TWords kPaidIn{"入金の合計 ", "入金 ", "　", " "};
constexpr TWords kItems{"項目 ", "項目"};
constexpr TWords kItemsAfterTotal{"項目 ", "項目", "　｜　", " ｜ "};
constexpr TWords kItemsAfterSelected{"項目 ", "項目", "　", " "};
constexpr TWords kFailed{"（失敗 ", "（失敗"};
constexpr TWords kClose{"）", "）"};
constexpr TWords kTotal{"計算の合計 ", "計算", "　", " "};
constexpr TWords kHinted{"注意 ", "注意", "　", " "};
constexpr TWords kUnhinted{"（注意を除く合計 ", "（除く"};
constexpr TWords kSelected{"選択 ", "選択 ", "　｜　", " ｜ "};
constexpr TWords kCut{"途中で切れた ", "切れた", "　", " "};
constexpr TWords kCutEnd{" 項目を除く", "を除く"};

// Deduced, since the piece is the bar's own.
template <typename TPieces>
void AddWords(TPieces& pieces, const TWords& words, bool group = false)
{
    pieces.push_back({QString::fromUtf8(words.text), QString::fromUtf8(words.brief), QString::fromUtf8(words.separator),
                      QString::fromUtf8(words.briefSeparator), group});
}
template <typename TPieces>
void AddFigure(TPieces& pieces, const QString& text, const QString& copy = {})
{
    // A figure has no separator, so no line breaks between it and the words before it, and its
    // clickable run is the number alone. The text doubles as the copy when none is given, so that
    // FigureAt does not return an empty string for it.
    pieces.push_back({text, text, {}, {}, false, true, copy.isEmpty() ? text : copy});
}

// A number as a copy takes it: no grouping or padding, an ASCII minus.
QString PlainDigits(QString shown)
{
    // For example, "  −1,980" becomes "-1980"; both U+2212 and the full-width U+FF0D are taken as
    // a minus.
    shown.remove(u',').remove(u' ');
    shown.replace(QChar(0x2212), u'-').replace(QChar(0xFF0D), u'-');
    return shown;
}

QString Money(const TDecimal& d) { return QString::fromStdString(d.Grouped()); }

}  // namespace

QString TStatusBar::NumberText(Number total) const { return FromCp932(TotalText(total, FSettings)); }

TStatusBar::TStatusBar(QWidget* parent) : QLabel(parent), FSettings(LocaleFormatSettings())
{
    setTextInteractionFlags(Qt::NoTextInteraction);
    // A long text takes more lines, never more width: were the bar to widen
    // the window, the input pane would lay out its whole document again.
    setSizePolicy(QSizePolicy::Ignored, sizePolicy().verticalPolicy());
    setMinimumWidth(0);
    const int margin = design::kStatusMargin;
    setContentsMargins(margin, margin, margin, margin);
    FNoticeTimer = new QTimer(this);
    FNoticeTimer->setSingleShot(true);
    FNoticeTimer->setInterval(design::kCopiedNoticeMs);
    // FLines stays as it was under the notice, so a repaint is enough to bring the figures back.
    connect(FNoticeTimer, &QTimer::timeout, this, [this] {
        FNotice.clear();
        update();
    });
    // Gives the bar its zero counts at once, so FPieces and FLines are filled before the first
    // paint or click.
    ShowFigures({});
}

void TStatusBar::ShowFigures(const TStatusText& shown)
{
    TPieces pieces;
    // A finished reading wins over the pending mark if both are set.
    if (shown.meant) {
        AddMeant(pieces, *shown.meant);
    } else if (shown.meantPending) {
        AddWords(pieces, kMeant);
        AddWords(pieces, kPending);
    }
    // The items need a separator only if a meant total, or its pending mark, precedes them;
    // otherwise they open the text.
    AddCounts(pieces, shown.whole, shown.hints, shown.meant || shown.meantPending ? kItemsAfterTotal : kItems);
    FTotal = shown.whole.total;
    if (shown.selected) {
        // Total() follows the selection for as long as there is one, and falls back to the whole
        // text's total at the next call without one.
        FTotal = shown.selected->total;
        // Marks where LayOut may split the text. The words that follow have no separator, so "選択 "
        // is never left alone at a line's end.
        AddWords(pieces, kSelected, true);
        if (shown.selectedMeant) {
            AddWords(pieces, kMeant);
            AddFigure(pieces, Money(*shown.selectedMeant), QString::fromStdString(shown.selectedMeant->Text()));
        }
        AddCounts(pieces, *shown.selected, shown.hints, shown.selectedMeant ? kItemsAfterSelected : kItems);
        if (shown.cut > 0) {
            AddWords(pieces, kCut);
            AddFigure(pieces, QString::number(shown.cut));
            AddWords(pieces, kCutEnd);
        }
    }
    ShowPieces(pieces);
}

void TStatusBar::AddMeant(TPieces& pieces, const TAmountTotals& meant) const
{
    AddWords(pieces, kMeant);
    // Amounts past what the sum holds: no figure at all rather than a wrong one.
    if (meant.overflow) {
        AddWords(pieces, kOverflow);
        // Leaves out the stated total, the numbers to check and the paid-in total as well.
        return;
    }
    AddFigure(pieces, Money(meant.total), QString::fromStdString(meant.total.Text()));
    // Each document pasted in states its own total: the bar names the first
    // that differs, and how many of them all agree.
    const TStatedCheck& check = meant.check;
    // One list that agrees gets words only; three that all agree read "文中の合計 3 件と一致". With three
    // lists of which two agree, the branch below names the stated total and the difference, then
    // adds "（3 件中 2 件一致）".
    if (check.lists > 0 && check.agree == check.lists) {
        if (check.lists == 1) {
            AddWords(pieces, kAgrees);
        } else {
            AddWords(pieces, kAgreeCount);
            AddFigure(pieces, QString::number(check.lists));
            AddWords(pieces, kAgreeEnd);
        }
    } else if (check.lists > 0) {
        // A total counted in place of numbers that miss it says so, and by how much.
        AddWords(pieces, kStated);
        AddFigure(pieces, Money(check.stated), QString::fromStdString(check.stated.Text()));
        AddWords(pieces, check.statedTaken ? kTaken : kThan);
        // The sign goes into the words instead: a difference of -200 shows, and copies, 200
        // followed by " 少ない".
        const TDecimal by = check.by.Negative() ? check.by.Negated() : check.by;
        AddFigure(pieces, Money(by), QString::fromStdString(by.Text()));
        AddWords(pieces, check.by.Negative() ? kLess : kMore);
        if (check.statedTaken)
            AddWords(pieces, kTakenClose);
        if (check.lists > 1) {
            AddWords(pieces, kOf);
            AddFigure(pieces, QString::number(check.lists));
            AddWords(pieces, kOfAgree);
            AddFigure(pieces, QString::number(check.agree));
            AddWords(pieces, kAgreeClose);
        }
    }
    // Where no stated total vouches for the reading, the numbers it judged
    // from their words may be misread: the bar says how many to check.
    if ((check.lists == 0 || check.agree < check.lists) && meant.toCheck > 0) {
        AddWords(pieces, kToCheck);
        AddFigure(pieces, QString::number(meant.toCheck));
    }
    if (meant.paidIn) {
        AddWords(pieces, kPaidIn);
        AddFigure(pieces, Money(*meant.paidIn), QString::fromStdString(meant.paidIn->Text()));
    }
}

// Serves the whole text and the selection alike; `items` differs only in the separator that sets
// the counts off from what precedes them.
void TStatusBar::AddCounts(TPieces& pieces, const TStatusFigures& figures, bool hints, const TWords& items) const
{
    AddWords(pieces, items);
    AddFigure(pieces, QString::number(figures.items));
    if (figures.failed > 0) {
        AddWords(pieces, kFailed);
        AddFigure(pieces, QString::number(figures.failed));
        AddWords(pieces, kClose);
    }
    AddWords(pieces, kTotal);
    AddFigure(pieces, NumberText(figures.total), PlainDigits(NumberText(figures.total)));
    // Named for what it leaves out, so that nobody takes it for the total.
    if (hints && figures.hinted > 0) {
        AddWords(pieces, kHinted);
        AddFigure(pieces, QString::number(figures.hinted));
        AddWords(pieces, kUnhinted);
        AddFigure(pieces, NumberText(figures.unhinted), PlainDigits(NumberText(figures.unhinted)));
        AddWords(pieces, kClose);
    }
}

void TStatusBar::ShowPieces(const TPieces& pieces)
{
    // Kept in both wordings, so that a resize can choose between them again without new figures.
    FPieces = pieces;
    QString text;
    for (const TPiece& piece : pieces)
        text += piece.separator + piece.text;
    // The label's own text is always the full wording. Painting does not use it, since paintEvent
    // draws FLines, but QLabel::sizeHint takes its width from it.
    setText(text);
    setToolTip(text + u'\n' + QString::fromUtf8("数をクリックするとその数を、ほかの所では合計をコピー"));
    LayOut();
}

// Wraps the pieces twice, in full and in short words, and returns one of the two results; the
// wordings are not mixed within one call.
std::vector<TStatusBar::TLine> TStatusBar::Lines(std::size_t first, std::size_t last, int width) const
{
    const QFontMetrics metrics = fontMetrics();
    // Broken before a piece with a separator only where the line is full;
    // whether every line fits, and how many there are.
    const auto wrap = [&](bool brief, std::vector<TLine>& lines) {
        // Starts with one empty line, so even an empty range of pieces yields a line.
        lines.assign(1, TLine());
        bool fits = true;
        int x = 0;
        for (std::size_t i = first; i < last;) {
            // A piece and those after it without a separator form one unit, which moves to the
            // next line whole: "項目 " and its number, for instance.
            std::size_t end = i + 1;
            while (end < last && FPieces[end].separator.isEmpty())
                ++end;
            const auto word = [&](std::size_t j) {
                const TPiece& piece = FPieces[j];
                const QString& separator = brief ? piece.briefSeparator : piece.separator;
                // The separator belongs to the unit's first piece, and only if the line already
                // holds something.
                return (j == i && !lines.back().empty() ? separator : QString()) + (brief ? piece.brief : piece.text);
            };
            int breadth = 0;
            for (std::size_t j = i; j < end; ++j)
                breadth += metrics.horizontalAdvance(word(j));
            // On an empty line the unit stays even if it is too wide, since a new line would not
            // help; `fits` then turns false. With a width of 100, x at 70 and a unit of 40, the
            // unit moves down.
            if (!lines.back().empty() && x + breadth > width) {
                lines.emplace_back();
                x = 0;
                breadth = 0;
                for (std::size_t j = i; j < end; ++j)
                    breadth += metrics.horizontalAdvance(word(j));
            }
            for (std::size_t j = i; j < end; ++j) {
                // Taken once, before the run is added: afterwards the line is no longer empty, and
                // a first piece would gain the separator it has just left out.
                const QString text = word(j);
                lines.back().push_back({text, x, FPieces[j].figure, FPieces[j].copy});
                x += metrics.horizontalAdvance(text);
            }
            fits = fits && x <= width;
            i = end;
        }
        return fits;
    };
    // Full words where they fit on as few lines as short ones.
    std::vector<TLine> full, brief;
    const bool fullFits = wrap(false, full);
    wrap(true, brief);
    // Full words on two lines lose to short ones on one, but win if both take two. If the full
    // ones do not fit, the short ones are used even if they are too wide as well.
    return fullFits && full.size() <= brief.size() ? full : brief;
}

void TStatusBar::LayOut()
{
    const int width = contentsRect().width();
    FLines = Lines(0, FPieces.size(), width);
    const auto group = std::find_if(FPieces.begin(), FPieces.end(), [](const TPiece& p) { return p.group; });
    // A text that fits on one line keeps the selection beside the rest. Otherwise both parts are
    // laid out anew, and each chooses full or short words for itself.
    if (FLines.size() > 1 && group != FPieces.end()) {
        // The whole text's figures above, the selection's below.
        const auto split = static_cast<std::size_t>(group - FPieces.begin());
        FLines = Lines(0, split, width);
        const std::vector<TLine> selection = Lines(split, FPieces.size(), width);
        FLines.insert(FLines.end(), selection.begin(), selection.end());
    }
    const int lines = static_cast<int>(FLines.size());
    // Growth counts at once, shrinking only without a selection. If one selection takes two lines
    // and the next takes one, two stay held; when the selection ends and the text takes one, the
    // bar drops to one.
    if (lines > FHeldLines || (group == FPieces.end() && lines != FHeldLines)) {
        FHeldLines = lines;
        updateGeometry();
    }
    update();
}

QStringList TStatusBar::ShownLines() const
{
    if (!FNotice.isEmpty())
        return {FNotice};
    QStringList shown;
    for (const TLine& line : FLines) {
        QString text;
        for (const TRun& run : line)
            text += run.text;
        shown.append(text);
    }
    return shown;
}

QSize TStatusBar::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    const QMargins margins = contentsMargins();
    // The room is for FHeldLines, not for the lines shown now. The last line needs no leading:
    // with a height of 16 and a spacing of 18, three lines take 16 + 36 = 52, plus the margins.
    return {QLabel::sizeHint().width(),
            metrics.height() + (FHeldLines - 1) * metrics.lineSpacing() + margins.top() + margins.bottom()};
}

// A layout may squeeze the width to nothing, but not the height the held lines need.
QSize TStatusBar::minimumSizeHint() const { return {0, sizeHint().height()}; }

void TStatusBar::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    // A change of height alone often comes from the bar's own updateGeometry. Going on would reset
    // FHeldLines and give up the room held during a selection.
    if (event->size().width() == event->oldSize().width())
        return;
    // The count held belongs to the old width, so it starts again from one.
    FHeldLines = 1;
    LayOut();
    // Needed even after LayOut: when two lines become one, LayOut finds the count equal to the
    // reset one and does not report the new height.
    updateGeometry();
}

void TStatusBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    const QFontMetrics metrics = fontMetrics();
    // drawText takes the baseline at a point, not the top of the text, hence the ascent.
    int baseline = area.top() + metrics.ascent();
    if (!FNotice.isEmpty()) {
        painter.drawText(QPoint(area.left(), baseline), FNotice);
        return;
    }
    for (const TLine& line : FLines) {
        for (const TRun& run : line)
            painter.drawText(QPoint(area.left() + run.x, baseline), run.text);
        baseline += metrics.lineSpacing();
    }
}

void TStatusBar::CopyNumber(Number total) { Copy(PlainDigits(NumberText(total))); }

void TStatusBar::CopyPlain(const QString& digits) { Copy(digits); }

void TStatusBar::Copy(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
    FNotice = QString::fromUtf8("%1 をコピーしました").arg(text);
    // Starting a running timer begins its interval again, so a second copy's notice gets its full
    // time.
    FNoticeTimer->start();
    update();
}

QString TStatusBar::FigureAt(QPoint point) const
{
    const QRect area = contentsRect();
    const QFontMetrics metrics = fontMetrics();
    const int line = (point.y() - area.top()) / metrics.lineSpacing();
    if (!FNotice.isEmpty() || point.y() < area.top() || line >= static_cast<int>(FLines.size()))
        return {};
    for (const TRun& run : FLines[static_cast<std::size_t>(line)]) {
        const int x = point.x() - area.left() - run.x;
        // The right edge is excluded, so a point where two runs meet belongs to the second alone.
        if (run.figure && x >= 0 && x < metrics.horizontalAdvance(run.text))
            return run.copy;
    }
    return {};
}

void TStatusBar::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    const QPoint point = event->position().toPoint();
    // Letting go outside the bar cancels the click. The margins are still inside, and count as
    // beside the numbers.
    if (event->button() != Qt::LeftButton || !rect().contains(point))
        return;
    const QString figure = FigureAt(point);
    // This is also the case while a notice shows, since FigureAt then finds no number.
    if (figure.isEmpty())
        emit TotalClicked();
    else
        Copy(figure);
}

}  // namespace kelvoro
