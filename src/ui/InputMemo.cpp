#include "ui/InputMemo.h"

#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include "ui/Design.h"

namespace kelvoro {

TInputMemo::TInputMemo(QWidget* parent) : QPlainTextEdit(parent) {}

QString TInputMemo::WithoutZeros(QString text)
{
    if (text.contains(QChar(0)))
        text.replace(QChar(0), u' ');
    return text;
}

void TInputMemo::Replace(const QString& replacement)
{
    const QString text = WithoutZeros(replacement);
    const QTextDocument* doc = document();
    // characterCount() counts the closing paragraph separator as well.
    const qsizetype present = doc->characterCount() - 1;
    if (present == text.size() && toPlainText() == text)
        return;
    if (present + text.size() > kUndoableReplaceChars) {
        setPlainText(text);
        return;
    }
    // The new text first, then the old one out: the step ends with a removal,
    // which the next typed character cannot merge with, so it stays one step.
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    if (!text.isEmpty())
        cursor.insertText(text);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.endEditBlock();
}

void TInputMemo::Load(const QString& text)
{
    const QString clean = WithoutZeros(text);
    if (toPlainText() != clean)
        setPlainText(clean);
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

std::vector<TShownItem> TInputMemo::ItemsOf(const QTextBlock& block)
{
    if (block.length() - 1 > design::kMarkedLineChars)
        return {};
    return ShownItems(block.text());
}

QRectF TInputMemo::ItemRect(const QTextBlock& block, const TShownItem& item) const
{
    const QTextLayout* layout = block.layout();
    const QTextLine line = layout->lineForTextPosition(item.from);
    if (!line.isValid())
        return {};
    const QPointF origin = blockBoundingGeometry(block).translated(contentOffset()).topLeft() + layout->position();
    const qreal x0 = line.cursorToX(item.from), x1 = line.cursorToX(item.to);
    return QRectF(origin.x() + x0, origin.y() + line.y(), x1 - x0, line.height());
}

void TInputMemo::paintEvent(QPaintEvent* event)
{
    if (!FMarks) {
        QPlainTextEdit::paintEvent(event);
        return;
    }
    // The lines in sight and their items, looked at once for the tints under
    // the text and once more for the lines over it.
    std::vector<std::pair<QTextBlock, std::vector<TShownItem>>> shown;
    const int height = viewport()->height();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF box = blockBoundingGeometry(block).translated(contentOffset());
        if (box.top() > height)
            break;
        if (block.isVisible())
            shown.emplace_back(block, ItemsOf(block));
    }
    {
        QPainter p(viewport());
        for (const auto& [block, items] : shown) {
            for (std::size_t k = 0; k < items.size(); ++k) {
                if (items[k].error == TEvalError::None)
                    p.fillRect(ItemRect(block, items[k]), k % 2 == 0 ? design::clItemTintA : design::clItemTintB);
            }
        }
    }
    QPlainTextEdit::paintEvent(event);
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    for (const auto& [block, items] : shown) {
        for (const TShownItem& item : items) {
            const QRectF box = ItemRect(block, item);
            const qreal base = box.bottom() - design::kWaveHeight - 0.5;
            if (item.error != TEvalError::None) {
                QPainterPath wave(QPointF(box.left(), base));
                const qreal half = design::kWaveLength / 2.0;
                int up = 1;
                for (qreal x = box.left() + half; x <= box.right() + half; x += half, up = -up)
                    wave.lineTo(std::min(x, box.right()), base - up * design::kWaveHeight);
                p.setPen(QPen(design::clItemFailed, 1));
                p.drawPath(wave);
            } else if (item.commaSplit) {
                p.setPen(QPen(palette().color(QPalette::Text), 1, Qt::DotLine));
                p.drawLine(QPointF(box.left(), base + 1), QPointF(box.right(), base + 1));
            }
        }
    }
}

std::optional<TInputMemo::TItemAt> TInputMemo::ItemAt(QPoint point) const
{
    const QTextBlock block = cursorForPosition(point).block();
    const std::vector<TShownItem> items = ItemsOf(block);
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (ItemRect(block, items[k]).contains(point))
            return TItemAt{block.blockNumber(), static_cast<int>(k), items[k]};
    }
    return std::nullopt;
}

std::optional<TInputMemo::TItemAt> TInputMemo::ItemAtCaret() const
{
    const QTextCursor caret = textCursor();
    const QTextBlock block = caret.block();
    const int column = caret.positionInBlock();
    const std::vector<TShownItem> items = ItemsOf(block);
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (items[k].from <= column && column <= items[k].to)
            return TItemAt{block.blockNumber(), static_cast<int>(k), items[k]};
    }
    return std::nullopt;
}

bool TInputMemo::SelectItem(int line, int ordinal)
{
    const QTextBlock block = document()->findBlockByNumber(line);
    const std::vector<TShownItem> items = ShownItems(block.text());
    if (ordinal < 0 || static_cast<std::size_t>(ordinal) >= items.size())
        return false;
    QTextCursor select(block);
    select.setPosition(block.position() + items[static_cast<std::size_t>(ordinal)].from);
    select.setPosition(block.position() + items[static_cast<std::size_t>(ordinal)].to, QTextCursor::KeepAnchor);
    setTextCursor(select);
    ensureCursorVisible();
    return true;
}

}  // namespace kelvoro
