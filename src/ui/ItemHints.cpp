/*
 * Walks the input's selection from one doubtful place to the next, offers fixes for hinted items
 * in the context menu, and answers tooltips over the input and the report. A walk step asks the
 * report for the next place, selects it in the input and remembers the selected range; an edit or
 * a different selection drops that memory, so later keys act on a walked place only while it is
 * still selected. Fixes edit the document directly, and every change of one fix shares an undo
 * step. Key presses and tooltips arrive through an event filter on the input and on both
 * viewports.
 */
#include "ui/ItemHints.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolTip>
#include <algorithm>
#include <utility>
#include <vector>

#include "ui/InputLineItems.h"
#include "ui/InputMemo.h"
#include "ui/InputReport.h"
#include "ui/ReportView.h"

namespace kelvoro {

namespace {

// The kinds with a fix, what their entries say, and the characters a line
// must hold to need one.
struct TFixKind {
    THintKind kind;
    // The wording for fixing the one item the menu was opened on; the next field words the entry
    // that goes through the whole text.
    const char* one;
    const char* all;
    const char16_t* marks;
};
// Menu entries appear in this order. Fix looks its kind up here and uses the row without checking
// that one was found, so a kind passed to it needs a row.
constexpr TFixKind kFixKinds[] = {
    {THintKind::Comma, "カンマを消す", "カンマで分かれた数をすべてつなぐ", u",，"},
    {THintKind::Times, "× ÷ を * / に直す", "× ÷ をすべて * / に直す", u"×÷xX"},
    {THintKind::Sign, "符号を数字の前に移す", "離れた符号をすべて数字の前に移す", u"-+－＋−"},
};

}  // namespace

TItemHints::TItemHints(TInputMemo* input, TReportView* output, const TInputReport& report, QWidget* window)
    : QObject(window), FInput(input), FOutput(output), FReport(report)
{
    FSwitch = new QAction(QString::fromUtf8("注意を表示"), this);
    FSwitch->setCheckable(true);
    // Checked before the connection below is made, so the input is not told of this first state,
    // only of later toggles.
    FSwitch->setChecked(true);
    connect(FSwitch, &QAction::toggled, FInput, &TInputMemo::SetHints);
    FWalkReading = new QAction(QString::fromUtf8("F8 で読み取りを確かめる"), this);
    FWalkReading->setCheckable(true);
    for (const bool forward : {true, false}) {
        auto* walk = new QAction(this);
        walk->setShortcut(forward ? QKeySequence(Qt::Key_F8) : QKeySequence(Qt::SHIFT | Qt::Key_F8));
        connect(walk, &QAction::triggered, this, [this, forward] { Walk(forward); });
        // An action's shortcut works once a widget holds the action; held by the window, both keys
        // work whichever pane has the focus.
        window->addAction(walk);
    }
    FInput->installEventFilter(this);
    FInput->viewport()->installEventFilter(this);
    FOutput->viewport()->installEventFilter(this);
    // The walked range is kept as character positions, which an edit can shift, so any change to
    // the text drops it.
    connect(FInput->document(), &QTextDocument::contentsChange, this, [this] { ForgetWalk(); });
    // A key that only drops the selection leaves the caret where it was.
    const auto moved = [this] {
        const QTextCursor caret = FInput->textCursor();
        if (FWalked && *FWalked != std::make_pair(caret.selectionStart(), caret.selectionEnd()))
            ForgetWalk();
    };
    connect(FInput, &QPlainTextEdit::cursorPositionChanged, this, moved);
    connect(FInput, &QPlainTextEdit::selectionChanged, this, moved);
}

bool TItemHints::On() const { return FSwitch->isChecked(); }

// Two walks share the keys: with FWalkReading checked, through the numbers to check, otherwise
// through hinted items while hints are on. Both start from the selection's end going forward and
// from its start going back, so the selected place is not found again.
void TItemHints::Walk(bool forward)
{
    const QTextCursor caret = FInput->textCursor();
    if (FWalkReading->isChecked()) {
        // Where a stated total differs, the numbers that would mend it
        // alone come first, then the others in text order.
        const std::vector<std::pair<int, int>> first = FReport.ToAgree();
        const std::optional<std::pair<int, int>> walked = WalkedNumber();
        const auto at = walked ? std::find(first.begin(), first.end(), *walked) : first.end();
        if (!first.empty() && at != first.end()) {
            const auto i = static_cast<std::size_t>(at - first.begin());
            // Going back stays among these numbers and wraps: with three of them and i = 0, (0 +
            // 2) % 3 gives the last. Going forward from the last one, i = 2, falls through to the
            // other numbers to check.
            if (!forward || i + 1 < first.size()) {
                SelectWalked(first[(i + (forward ? 1 : first.size() - 1)) % first.size()]);
                return;
            }
        } else if (!first.empty() && !walked) {
            SelectWalked(forward ? first.front() : first.back());
            return;
        }
        // Only a forward step off the last of the first ones gets here with this true; the others
        // are then searched from the start of the text.
        const bool fromFirst = at != first.end();
        const int origin = fromFirst ? 0 : (forward ? caret.selectionEnd() : caret.selectionStart());
        int from = origin;
        // Past the first ones, which were walked already; once round at most.
        for (std::size_t tries = 0; tries <= first.size(); ++tries) {
            // Each pass may land on a number of the first group, which is skipped by searching on
            // from its far edge. The bound of first.size() + 1 passes ends the search when no
            // other number is left.
            const std::optional<std::pair<int, int>> next = FReport.NextToCheck(from, forward);
            if (!next)
                return;
            // Round the text's end, the walk starts again with the first ones.
            if (!fromFirst && !first.empty() && (forward ? next->first < origin : next->second > origin)) {
                SelectWalked(forward ? first.front() : first.back());
                return;
            }
            if (std::find(first.begin(), first.end(), *next) == first.end()) {
                SelectWalked(*next);
                return;
            }
            from = forward ? next->second : next->first;
        }
        return;
    }
    if (!On())
        return;
    const std::optional<TItemPlace> next =
        FReport.NextHinted(forward ? caret.selectionEnd() : caret.selectionStart(), forward);
    if (next && FInput->SelectItem(*next)) {
        const QTextCursor selected = FInput->textCursor();
        ForgetWalk();
        // FWalkedNumber stays false for a hinted item, so Space on it types as usual instead of
        // asking for a correction.
        FWalked.emplace(selected.selectionStart(), selected.selectionEnd());
    }
}

// The walked number, provided the selection is still exactly the one the walk made; none for a
// walked item or after the user selected something else.
std::optional<std::pair<int, int>> TItemHints::WalkedNumber() const
{
    const QTextCursor caret = FInput->textCursor();
    if (!FWalkedNumber || !FWalked || *FWalked != std::make_pair(caret.selectionStart(), caret.selectionEnd()))
        return std::nullopt;
    return FWalked;
}

void TItemHints::SelectWalked(std::pair<int, int> number)
{
    QTextCursor selection(FInput->document());
    selection.setPosition(number.first);
    selection.setPosition(number.second, QTextCursor::KeepAnchor);
    FInput->setTextCursor(selection);
    FInput->ensureCursorVisible();
    // Set after the cursor has moved: setTextCursor signals the change, and the handler connected
    // in the constructor would forget a range that differs from the selection.
    FWalked = number;
    FWalkedNumber = true;
    SayWalkedReading();
}

// Tells the reading twice, as the input's accessible description for screen readers and as a
// tooltip just below the number's start. Does nothing when no place is walked or the report has no
// number there.
void TItemHints::SayWalkedReading()
{
    const std::optional<TAmountNumber> number = FWalked ? FReport.NumberAt(FWalked->first) : std::nullopt;
    if (!number)
        return;
    QString note = QString::fromStdString(ReadingNote(*number));
    if (note.endsWith(u'。'))
        note.chop(1);
    // Named as the line writes it: 「1,980: 単価なので金額に入れていません」.
    const QString said = FInput->textCursor().selectedText() + QStringLiteral(": ") + note;
    FInput->setAccessibleDescription(said);
    QTextCursor start(FInput->document());
    start.setPosition(FWalked->first);
    const QPoint below = FInput->cursorRect(start).bottomLeft();
    QToolTip::showText(FInput->viewport()->mapToGlobal(below), said, FInput->viewport());
}

void TItemHints::ForgetWalk()
{
    FWalked.reset();
    // The description is cleared only if a walked number had set it.
    if (std::exchange(FWalkedNumber, false))
        FInput->setAccessibleDescription(QString());
}

// Drops the selection if it is the walk's own and returns true; a selection the user made is left
// alone and gives false. The range is copied first because ForgetWalk clears it.
bool TItemHints::EndWalk()
{
    const std::optional<std::pair<int, int>> walked = FWalked;
    ForgetWalk();
    QTextCursor caret = FInput->textCursor();
    if (!walked || !caret.hasSelection() || *walked != std::make_pair(caret.selectionStart(), caret.selectionEnd()))
        return false;
    caret.clearSelection();
    FInput->setTextCursor(caret);
    return true;
}

// The item that ends right where a comma near the point begins. In 2,480 the comma is at column 1,
// and a point on either side of it gives column 1 or 2, so both column and column - 1 are tried;
// the item ending at 1 is the answer.
std::optional<TItemPlace> TItemHints::CommaAt(QPoint pos) const
{
    const QTextCursor near = FInput->cursorForPosition(pos);
    const QString text = near.block().text();
    const auto line = static_cast<std::size_t>(near.block().blockNumber());
    const int column = near.positionInBlock();
    // The boundary nearest the point may be either side of the comma.
    for (const int comma : {column, column - 1}) {
        if (comma < 0 || comma >= text.size() || (text[comma] != u',' && text[comma] != u'，'))
            continue;
        for (std::size_t k = 0;; ++k) {
            const std::optional<TLineItem> item = FInput->Item({line, k});
            // Relies on ordinals running from left to right: an item beginning past the comma ends
            // the search.
            if (!item || static_cast<int>(item->begin) > comma)
                break;
            if (static_cast<int>(item->end) == comma)
                return TItemPlace{line, k};
        }
    }
    return std::nullopt;
}

QMenu* TItemHints::AddFixesTo(QMenu* menu, QPoint pos)
{
    // The comma of 2,480 is no item's: it stands for the item before it.
    std::optional<TItemPlace> at = FInput->ItemAt(pos);
    if (!at)
        at = CommaAt(pos);
    if (!at)
        at = FInput->ItemAtCaret();
    const std::optional<TLineItem> item = at ? FInput->Item(*at) : std::nullopt;
    if (!On() || !item)
        return menu;
    // The entries go before what was the menu's first action, which keeps the table's order. In an
    // empty menu this is null, so they are appended and need no separator.
    QAction* first = menu->actions().value(0);
    bool any = false;
    for (const TFixKind& fix : kFixKinds) {
        if ((item->hints & HintBit(fix.kind)) == 0)
            continue;
        const THintKind kind = fix.kind;
        // Kind and place are captured by value, as the entry is triggered after this function has
        // returned.
        const TItemPlace place = *at;
        auto* one = new QAction(QString::fromUtf8(fix.one), menu);
        connect(one, &QAction::triggered, this, [this, kind, place] { Fix(kind, place); });
        auto* all = new QAction(QString::fromUtf8(fix.all), menu);
        connect(all, &QAction::triggered, this, [this, kind] { Fix(kind, std::nullopt); });
        menu->insertActions(first, {one, all});
        any = true;
    }
    if (any && first != nullptr)
        menu->insertSeparator(first);
    return menu;
}

// Fixes one item, or every line of the document when no item is given. If nothing needs fixing, no
// edit block is opened and the undo history gains no step.
void TItemHints::Fix(THintKind kind, std::optional<TItemPlace> item)
{
    const auto marks =
        QString::fromUtf16(std::find_if(std::begin(kFixKinds), std::end(kFixKinds), [kind](const TFixKind& f) {
                               return f.kind == kind;
                           })->marks);
    QTextDocument* doc = FInput->document();
    // An undo puts the caret where the edit cursor stood when the step began.
    QTextCursor cursor(doc);
    cursor.setPosition(FInput->textCursor().position());
    bool editing = false;
    const auto fixLine = [&](const QTextBlock& block, std::optional<std::size_t> ordinal) {
        const QString text = block.text();
        // A cheap test that spares a line without any of the marks the search for fixes.
        if (std::none_of(marks.begin(), marks.end(), [&](QChar c) { return text.contains(c); }))
            return;
        for (const TLineFix& fix : LineFixes(text, ordinal, kind)) {
            if (!editing) {
                cursor.beginEditBlock();  // every change of the fix is one undo step
                editing = true;
            }
            // The offsets count in the line as it was read, so fixes that change its length have
            // to come from right to left: in 1,234,567, removing the comma at 1 first would move
            // the one at 5 to 4.
            cursor.setPosition(block.position() + static_cast<int>(fix.begin));
            cursor.setPosition(block.position() + static_cast<int>(fix.end), QTextCursor::KeepAnchor);
            cursor.insertText(fix.text);
        }
    };
    if (item) {
        fixLine(doc->findBlockByNumber(static_cast<int>(item->line)), item->ordinal);
    } else {
        // From the last line up, so that an edit does not shift the lines still to be fixed.
        for (QTextBlock block = doc->lastBlock(); block.isValid(); block = block.previous())
            fixLine(block, std::nullopt);
    }
    if (editing)
        cursor.endEditBlock();
}

bool TItemHints::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FInput && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        // Consumed here, since a space typed over the selected number would replace it. Without a
        // walked number the key goes on to the input.
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier && WalkedNumber()) {
            emit CorrectionAsked(FWalked->first);
            // Said again after the signal, so that a reading changed by its receiver is the one
            // told; if the walk was forgotten meanwhile, this does nothing.
            SayWalkedReading();
            return true;
        }
        // The menu key opens the menu at the caret on its own; Shift+F10 is the other way to it.
        if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier) {
            const QPoint caret = FInput->cursorRect().center();
            QContextMenuEvent menu(QContextMenuEvent::Keyboard, caret, FInput->viewport()->mapToGlobal(caret));
            QCoreApplication::sendEvent(FInput->viewport(), &menu);
            return true;
        }
        return false;
    }
    if (event->type() != QEvent::ToolTip)
        return QObject::eventFilter(watched, event);
    const QPoint point = static_cast<QHelpEvent*>(event)->pos();
    auto* viewport = static_cast<QWidget*>(watched);
    QString tip;
    // Over the input, tips need the marks or the hints to be on; over the report they show either
    // way, and the switch only decides whether they include the hints' text.
    if (watched == FInput->viewport() && (FInput->Marks() || On())) {
        if (const std::optional<TItemPlace> at = FInput->ItemAt(point))
            tip = FReport.Tip(*at, On());
    } else if (watched == FOutput->viewport()) {
        tip = FReport.ReportLineTip(FOutput->PosAt(point).line, On());
    }
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(viewport->mapToGlobal(point), tip, viewport);
    // The event ends here even with no tip, after hiding a tip still showing from another place.
    return true;
}

}  // namespace kelvoro
