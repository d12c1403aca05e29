#include "ui/InputMemo.h"

#include <QImage>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <array>
#include <bit>

#include "ui/Design.h"

namespace kelvoro {

TInputMemo::TInputMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    connect(document(), &QTextDocument::contentsChange, this, [this](int position, int, int added) {
        if (!FPreeditOnly)
            emit Edited(position, added);
    });
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!FPreeditOnly)
            emit TextEdited();
    });
}

QString TInputMemo::WithoutZeros(QString text)
{
    if (text.contains(QChar(0)))
        text.replace(QChar(0), u' ');
    return text;
}

void TInputMemo::Replace(const QString& replacement)
{
    const QString text = WithoutZeros(replacement);
    if (Holds(text))
        return;
    // characterCount() counts the closing paragraph separator as well.
    const qsizetype present = document()->characterCount() - 1;
    if (present + text.size() > kUndoableReplaceChars) {
        setPlainText(text);
        moveCursor(QTextCursor::End);
        return;
    }
    // The old text out, then the new one in: so undo puts the caret at the
    // end of the old text and redo at the end of the new. A blank put in and
    // taken out again ends the step with a removal, which the next typed
    // character cannot merge with, so the replacement stays a step of its own.
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.insertText(text);
    cursor.insertText(QStringLiteral(" "));
    cursor.deletePreviousChar();
    cursor.endEditBlock();
    // At the end, as after a replacement too large to undo: the same at any
    // size, and where typing goes on (the report's end and its total in sight).
    moveCursor(QTextCursor::End);
}

void TInputMemo::Load(const QString& text)
{
    if (!Holds(text)) {
        setPlainText(WithoutZeros(text));
        moveCursor(QTextCursor::End);  // as Replace leaves it
    }
}

bool TInputMemo::Holds(const QString& text) const
{
    // characterCount() counts the closing paragraph separator as well.
    return document()->characterCount() - 1 == text.size() && toPlainText() == WithoutZeros(text);
}

std::string TInputMemo::TextWithCrLf() const
{
    QString raw = document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, u'\n');
    const std::string text = raw.toStdString();
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

void TInputMemo::SetInputMethod(bool on) { setAttribute(Qt::WA_InputMethodEnabled, on); }

void TInputMemo::inputMethodEvent(QInputMethodEvent* event)
{
    // A composition begun over a selection takes the selection out: that is an edit.
    FPreeditOnly = event->commitString().isEmpty() && event->replacementLength() == 0 && !textCursor().hasSelection();
    const auto done = qScopeGuard([this] { FPreeditOnly = false; });
    QPlainTextEdit::inputMethodEvent(event);
}

void TInputMemo::insertFromMimeData(const QMimeData* source)
{
    if (source == nullptr || !source->hasText() || !source->text().contains(QChar(0))) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QMimeData clean;
    clean.setText(WithoutZeros(source->text()));
    QPlainTextEdit::insertFromMimeData(&clean);
}

void TInputMemo::SetMarks(bool on)
{
    FMarks = on;
    viewport()->update();
}

void TInputMemo::SetHints(bool on)
{
    FHints = on;
    viewport()->update();
}

namespace {

// A line's items, kept with the text they were found in: a paint after a key
// finds them again only for the line the key changed.
class TLineItems : public QTextBlockUserData {
public:
    QString text;
    std::vector<TLineItem> items;
    // Where each item starts and ends in its line, in the font they were
    // measured in: measuring shapes the whole line, which a paint of every
    // line in sight must not pay again.
    std::vector<std::pair<qreal, qreal>> xs;
    QFont font;
};

TLineItems* KeptItems(const QTextBlock& block)
{
    const QString text = block.text();
    auto* kept = dynamic_cast<TLineItems*>(block.userData());
    if (kept == nullptr) {
        kept = new TLineItems;
        QTextBlock(block).setUserData(kept);  // the block owns it
    } else if (kept->text == text) {
        return kept;
    }
    kept->text = text;
    kept->items = ShownItems(text);
    kept->xs.clear();
    return kept;
}

// The boxes of the line's items in viewport coordinates, for a block at
// `blockOrigin`, in the order of its items.
std::vector<QRectF> ItemBoxes(const QTextBlock& block, TLineItems& kept, QPointF blockOrigin)
{
    const QTextLayout* layout = block.layout();
    // The input does not wrap: a block is one line.
    const QTextLine line = layout->lineCount() == 1 ? layout->lineAt(0) : QTextLine();
    if (kept.items.empty() || !line.isValid())
        return {};
    const QFont font = block.document()->defaultFont();
    if (kept.xs.size() != kept.items.size() || kept.font != font) {
        kept.xs.clear();
        for (const TLineItem& item : kept.items)
            kept.xs.emplace_back(line.cursorToX(static_cast<int>(item.begin)),
                                 line.cursorToX(static_cast<int>(item.end)));
        kept.font = font;
    }
    const QPointF origin = blockOrigin + layout->position() + QPointF(0, line.y());
    std::vector<QRectF> boxes;
    boxes.reserve(kept.xs.size());
    for (const auto& [x0, x1] : kept.xs)
        boxes.emplace_back(origin.x() + x0, origin.y(), x1 - x0, line.height());
    return boxes;
}

}  // namespace

namespace {

// A translucent tint over the base colour, worked out once: solid fills are cheaper.
QColor Over(const QColor& base, const QColor& tint)
{
    const float a = tint.alphaF();
    return QColor::fromRgbF(base.redF() * (1 - a) + tint.redF() * a, base.greenF() * (1 - a) + tint.greenF() * a,
                            base.blueF() * (1 - a) + tint.blueF() * a);
}

// The zigzag under a failed item, from its box's left to its right.
QPolygonF Wave(const QRectF& box, qreal baseline)
{
    QPolygonF wave;
    const qreal half = design::kWaveLength / 2.0;
    int up = -1;
    for (qreal x = box.left(); x < box.right() + half; x += half, up = -up)
        wave << QPointF(std::min(x, box.right()), baseline + up * design::kWaveHeight);
    return wave;
}

// A hint's dots, filled from a small tile rather than stroked with a dotted
// pen, which costs far more for the many hinted items a receipt has in sight.
const QBrush& DotBrush(std::size_t kind)
{
    static const std::array<QBrush, std::size(design::clHints)> brushes = [] {
        std::array<QBrush, std::size(design::clHints)> made;
        for (std::size_t k = 0; k < made.size(); ++k) {
            const int w = design::kHintLineWidth;
            QImage tile(2 * w, w, QImage::Format_ARGB32_Premultiplied);
            tile.fill(Qt::transparent);
            for (int y = 0; y < w; ++y)
                for (int x = 0; x < w; ++x)
                    tile.setPixelColor(x, y, design::clHints[k]);
            made[k] = QBrush(tile);
        }
        return made;
    }();
    return brushes[kind];
}

// What a paint uses for every line in sight; marks or hints may be off.
struct TMarkStyle {
    bool marks, hints;
    QPen failed;
    QColor tints[2];
};

// One line's marks: tints alternating from item to item, a zigzag under a
// failed item; and a hinted item's dots, in the colour of its first kind.
void PaintLineMarks(QPainter& p, const TMarkStyle& style, const std::vector<TLineItem>& items,
                    const std::vector<QRectF>& boxes)
{
    for (std::size_t k = 0; k < boxes.size(); ++k) {
        const TLineItem& item = items[k];
        const QRectF& box = boxes[k];
        const qreal baseline = box.bottom() - design::kWaveHeight - 0.5;
        if (style.marks && item.error != TEvalError::None) {
            p.setPen(style.failed);
            p.drawPolyline(Wave(box, baseline));
        } else if (style.marks) {
            p.fillRect(box, style.tints[k % 2]);
        }
        if (style.hints && item.hints != 0) {
            const auto kind = static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(item.hints)));
            // Below the wave of a failed item, which may carry a hint too.
            const QRectF dots(box.left(), box.bottom() - design::kHintLineWidth, box.width(), design::kHintLineWidth);
            p.fillRect(dots, DotBrush(kind));
        }
    }
}

}  // namespace

void TInputMemo::paintEvent(QPaintEvent* event)
{
    if (FMarks || FHints) {
        // Everything is drawn under the text, in one painter: the underlines
        // lie below the glyphs anyway. No antialiasing: a crisp zigzag and
        // dots cost little on every paint.
        QPainter p(viewport());
        const QColor base = palette().color(QPalette::Base);
        const TMarkStyle style{FMarks,
                               FHints,
                               QPen(design::clItemFailed, 1),
                               {Over(base, design::clItemTintA), Over(base, design::clItemTintB)}};
        const int height = viewport()->height();
        QPointF origin = contentOffset();
        for (QTextBlock block = firstVisibleBlock(); block.isValid() && origin.y() <= height; block = block.next()) {
            const QPointF lineOrigin = origin;
            origin.ry() += blockBoundingRect(block).height();
            // A line too long to mark costs every paint nothing; its items
            // still have their tips, band and fixes.
            const bool marked = block.isVisible() && block.length() - 1 <= design::kMarkedLineChars;
            if (TLineItems* kept = marked ? KeptItems(block) : nullptr)
                PaintLineMarks(p, style, kept->items, ItemBoxes(block, *kept, lineOrigin));
        }
    }
    // Over the tints, under the text.
    if (FReadingOf)
        PaintReading();
    QPlainTextEdit::paintEvent(event);
}

void TInputMemo::SetReadingOf(TReadingOf readingOf)
{
    FReadingOf = std::move(readingOf);
    viewport()->update();
}

namespace {

// The corner over the top right of a number, `end`, that the user corrected.
QPainterPath HandCorner(QPointF end)
{
    const qreal side = design::kHandMarkPixels;
    QPainterPath path(end);
    path.lineTo(end + QPointF(-side, 0));
    path.lineTo(end + QPointF(0, side));
    path.closeSubpath();
    return path;
}

}  // namespace

// A number the amount reading leaves out is struck through, thinly and in
// grey, so that the text still reads and the item marks stay as they are;
// one the user counted or left out carries a small corner over its end.
void TInputMemo::PaintReading()
{
    QPainter p(viewport());
    p.setPen(QPen(design::clNotCounted, design::kNotCountedLineWidth));

    const int height = viewport()->height();
    const qreal strike = QFontMetricsF(document()->defaultFont()).capHeight() / 2;
    QPointF origin = contentOffset();
    for (QTextBlock block = firstVisibleBlock(); block.isValid() && origin.y() <= height; block = block.next()) {
        const QPointF blockOrigin = origin;
        origin.ry() += blockBoundingRect(block).height();
        const QTextLayout* layout = block.layout();
        if (!block.isVisible() || block.length() - 1 > design::kMarkedLineChars || layout == nullptr ||
            layout->lineCount() != 1)
            continue;
        const std::vector<TAmountSheet::TMark> marks = FReadingOf(static_cast<std::size_t>(block.blockNumber()));
        if (marks.empty())
            continue;
        const QString text = block.text();
        const QTextLine line = layout->lineAt(0);
        const qreal y = blockOrigin.y() + layout->position().y() + line.y() + line.ascent() - strike;
        const auto unit = [&](std::size_t column) { return UnitOfReadColumn(text, column); };
        const qreal top = blockOrigin.y() + layout->position().y() + line.y();
        for (const TAmountSheet::TMark& mark : marks) {
            if (IsCounted(mark.reading) && !mark.hand)
                continue;
            const qreal x0 = line.cursorToX(unit(mark.column)), x1 = line.cursorToX(unit(mark.column + mark.length));
            const qreal x = blockOrigin.x() + layout->position().x();
            if (!IsCounted(mark.reading))
                p.drawLine(QPointF(x + x0, y), QPointF(x + x1, y));
            if (mark.hand)
                p.fillPath(HandCorner(QPointF(x + x1, top)), design::clHandMark);
        }
    }
}

std::optional<TItemPlace> TInputMemo::ItemAt(QPoint point) const
{
    const QTextCursor near = cursorForPosition(point);
    const QTextBlock block = near.block();
    const QTextLayout* layout = block.layout();
    TLineItems* kept = KeptItems(block);
    if (kept == nullptr || layout == nullptr || layout->lineCount() != 1)
        return std::nullopt;
    // Only the items at the nearest boundary are measured: a line too long
    // to mark has too many to measure them all.
    const QTextLine line = layout->lineAt(0);
    const QPointF origin =
        blockBoundingGeometry(block).translated(contentOffset()).topLeft() + layout->position() + QPointF(0, line.y());
    const auto column = static_cast<std::size_t>(near.positionInBlock());
    for (std::size_t k = 0; k < kept->items.size(); ++k) {
        const TLineItem& item = kept->items[k];
        if (item.begin > column)
            break;
        if (column > item.end)
            continue;
        const qreal x0 = line.cursorToX(static_cast<int>(item.begin)), x1 = line.cursorToX(static_cast<int>(item.end));
        if (QRectF(origin.x() + x0, origin.y(), x1 - x0, line.height()).contains(point))
            return TItemPlace{static_cast<std::size_t>(block.blockNumber()), k};
    }
    return std::nullopt;
}

std::optional<TItemPlace> TInputMemo::ItemAtCaret() const
{
    const QTextCursor caret = textCursor();
    const QTextBlock block = caret.block();
    const auto column = static_cast<std::size_t>(caret.positionInBlock());
    const TLineItems* kept = KeptItems(block);
    if (kept == nullptr)
        return std::nullopt;
    const std::vector<TLineItem>& items = kept->items;
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (items[k].begin <= column && column <= items[k].end)
            return TItemPlace{static_cast<std::size_t>(block.blockNumber()), k};
    }
    return std::nullopt;
}

std::optional<TLineItem> TInputMemo::Item(TItemPlace place) const
{
    const QTextBlock block = document()->findBlockByNumber(static_cast<int>(place.line));
    const TLineItems* kept = block.isValid() ? KeptItems(block) : nullptr;
    if (kept == nullptr || place.ordinal >= kept->items.size())
        return std::nullopt;
    return kept->items[place.ordinal];
}

bool TInputMemo::SelectItem(TItemPlace place)
{
    const QTextBlock block = document()->findBlockByNumber(static_cast<int>(place.line));
    const std::vector<TLineItem> items = ShownItems(block.text());
    if (place.ordinal >= items.size())
        return false;
    QTextCursor select(block);
    select.setPosition(block.position() + static_cast<int>(items[place.ordinal].begin));
    select.setPosition(block.position() + static_cast<int>(items[place.ordinal].end), QTextCursor::KeepAnchor);
    setTextCursor(select);
    ensureCursorVisible();
    return true;
}

}  // namespace kelvoro
