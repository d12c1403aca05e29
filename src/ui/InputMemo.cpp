#include "ui/InputMemo.h"

#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>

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

}  // namespace kelvoro
