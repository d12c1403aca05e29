// The input memo: a plain-text editor that never holds a zero character,
// whose whole-text replacements can be undone, and which marks the items of
// the lines in sight.
//
// The marks are painted under the text for the lines in sight only, each
// line's items kept with its block until its text changes. Neither a
// QSyntaxHighlighter nor extra selections would do: both format every block
// of the document, which a large load cannot pay.
#pragma once

#include <QPlainTextEdit>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "calc/AmountSheet.h"
#include "calc/Hints.h"
#include "ui/InputLineItems.h"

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
    // The caret ends at the end of the text, at any size.
    void Replace(const QString& text);
    // Sets the text with no undo history, as at start; the caret as Replace leaves it.
    void Load(const QString& text);
    // Whether the input holds `text` already, as Replace and Load would put it.
    bool Holds(const QString& text) const;

    // The text with CR LF breaks, as a file holds it. No-break spaces stay
    // as they are, unlike in toPlainText().
    std::string TextWithCrLf() const;

    // A zero character ends a file's text and a saved input's; here it becomes
    // a blank, which separates items just as it did.
    static QString WithoutZeros(QString text);

    // The input method (Japanese input): off at first, so that keys type digits directly.
    void SetInputMethod(bool on);

    // Items tinted, failed ones underlined; on at first.
    void SetMarks(bool on);
    bool Marks() const { return FMarks; }
    // Hinted items underlined with dots in their kind's colour; on at first.
    void SetHints(bool on);
    bool Hints() const { return FHints; }
    // How the amount reading read the numbers of a line, which the pane
    // shows: a number it leaves out is struck through.
    using TReadingOf = std::function<std::vector<TAmountSheet::TMark>(std::size_t line)>;
    void SetReadingOf(TReadingOf readingOf);

    // The item under a viewport point, or the one the caret is in or touches.
    // Hit tests of the lines in sight, which are marked.
    std::optional<TItemPlace> ItemAt(QPoint point) const;
    std::optional<TItemPlace> ItemAtCaret() const;
    // An item's columns in its line and how it evaluated.
    std::optional<TLineItem> Item(TItemPlace place) const;
    // Selects the item and brings it into sight; false when there is none.
    bool SelectItem(TItemPlace place);

signals:
    // The document's characters [position, position + added) are new, and
    // then (as textChanged) its text changed. Neither comes for a composition
    // that changes what it shows but commits nothing: the text is as it was.
    void Edited(int position, int added);
    void TextEdited();

protected:
    void insertFromMimeData(const QMimeData* source) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void PaintReading();
    TReadingOf FReadingOf;
    bool FMarks = true;
    bool FHints = true;
    bool FPreeditOnly = false;
};

}  // namespace kelvoro
