// The input memo: a plain-text editor that never holds a zero character and
// whose whole-text replacements can be undone.
#pragma once

#include <QPlainTextEdit>

namespace kelvoro {

// Above this many UTF-16 units, old and new text together, a replacement
// clears the undo history instead of keeping the old text in it.
constexpr qsizetype kUndoableReplaceChars = qsizetype{8} << 20;

class TInputMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TInputMemo(QWidget* parent = nullptr);

    // Replaces the whole text as one step of the undo history (within
    // kUndoableReplaceChars); nothing happens when the text is already there.
    void Replace(const QString& text);
    // Sets the text with no undo history, as at start.
    void Load(const QString& text);

    // A zero character ends a file's text and a saved input's; here it becomes
    // a blank, which separates items just as it did.
    static QString WithoutZeros(QString text);

protected:
    void insertFromMimeData(const QMimeData* source) override;
};

}  // namespace kelvoro
