// The report view on its own: lines, selection, copying and drawing, through
// real mouse and key events on the offscreen platform.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include "ui/ReportView.h"

using namespace kelvoro;

namespace {

void Mouse(TReportView& v, QEvent::Type type, QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, v.viewport()->mapToGlobal(at), Qt::LeftButton, held, mods);
    QApplication::sendEvent(v.viewport(), &e);
}

// Just right of the boundary before `column` on line `line` of the first screen.
QPoint At(TReportView& v, int line, int column)
{
    const QFontMetrics fm = v.fontMetrics();
    const int x = fm.horizontalAdvance(v.Line(static_cast<std::size_t>(line)).left(column));
    return QPoint(4 + x + 1, 4 + line * fm.height() + fm.height() / 2);
}

TEST(ReportView, LinesAsAnEditControlHasThem)
{
    struct Case {
        std::string text;
        std::vector<QString> lines;
        QString plain;
    };
    const Case cases[] = {
        {"", {""}, ""},
        {"abc", {"abc"}, "abc"},
        {"a\r\nb\r\n", {"a", "b", ""}, "a\nb\n"},
        {"a\rb\nc\r\n\r\nd", {"a", "b", "c", "", "d"}, "a\nb\nc\n\nd"},
        {"\x82\x50\x82\x4f\r\n", {"１０", ""}, "１０\n"},  // code page 932
    };
    TReportView v;
    for (const Case& c : cases) {
        v.SetText(c.text);
        ASSERT_EQ(v.LineCount(), c.lines.size()) << c.text;
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(v.Line(i), c.lines[i]) << c.text;
        EXPECT_EQ(v.toPlainText(), c.plain);
        EXPECT_EQ(v.End(), (TTextPos{c.lines.size() - 1, static_cast<int>(c.lines.back().size())}));
    }
}

TEST(ReportView, SelectionCopyAndMenu)
{
    TReportView v;
    v.resize(300, 200);
    v.show();
    v.SetText("   12.000000\r\n  345.000000\r\nA.   357\r\n");
    EXPECT_FALSE(v.HasSelection());
    std::unique_ptr<QMenu> menu(v.createStandardContextMenu());
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_FALSE(menu->actions()[0]->isEnabled());  // nothing to copy yet

    // Drag from the "3" of line 1 into line 2.
    Mouse(v, QEvent::MouseButtonPress, At(v, 1, 2));
    Mouse(v, QEvent::MouseMove, At(v, 2, 3));
    Mouse(v, QEvent::MouseButtonRelease, At(v, 2, 3));
    EXPECT_EQ(v.SelectedText(), "345.000000\nA. ");
    if (QApplication::clipboard()->supportsSelection()) {
        EXPECT_EQ(QApplication::clipboard()->text(QClipboard::Selection), "345.000000\nA. ");
    }
    // Shift+click keeps the anchor and moves the other end back.
    Mouse(v, QEvent::MouseButtonPress, At(v, 0, 9), Qt::ShiftModifier);
    Mouse(v, QEvent::MouseButtonRelease, At(v, 0, 9), Qt::ShiftModifier);
    EXPECT_EQ(v.SelectedText(), "000\n  ");

    QTest::keyClick(&v, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "000\n  ");

    // A double click takes the word under it.
    Mouse(v, QEvent::MouseButtonDblClick, At(v, 1, 5));
    EXPECT_EQ(v.SelectedText(), "345.000000");

    menu.reset(v.createStandardContextMenu());
    EXPECT_TRUE(menu->actions()[0]->isEnabled());
    menu->actions()[2]->trigger();
    EXPECT_EQ(v.SelectedText(), v.toPlainText());
    // A new text drops the selection.
    v.SetText("1\r\n");
    EXPECT_FALSE(v.HasSelection());
}

TEST(ReportView, ScreenReadersSeeTheTextCaretAndSelection)
{
    TReportView v;
    v.resize(300, 200);
    v.show();
    v.SetText("  12.000000\r\n\x82\x50\x82\x4f\r\nA.   22\r\n");  // second line "１０"
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&v);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::EditableText);
    EXPECT_TRUE(a->state().readOnly);
    EXPECT_TRUE(a->state().multiLine);
    QAccessibleTextInterface* t = a->textInterface();
    ASSERT_NE(t, nullptr);
    const QString plain = v.toPlainText();
    EXPECT_EQ(a->text(QAccessible::Value), plain);
    EXPECT_EQ(t->characterCount(), plain.size());
    EXPECT_EQ(t->text(12, 14), QString::fromUtf8("１０"));

    // Offsets and places agree both ways, across lines.
    for (int offset = 0; offset <= plain.size(); ++offset)
        EXPECT_EQ(v.Offset(v.PosAtOffset(offset)), offset);
    v.SetCaret(v.End());
    EXPECT_EQ(t->cursorPosition(), plain.size());

    // A selection set from outside is the view's selection, and reads back.
    t->setSelection(0, 8, 14);
    EXPECT_EQ(v.SelectedText(), plain.mid(8, 6));
    int start = -1, end = -1;
    t->selection(0, &start, &end);
    EXPECT_EQ(start, 8);
    EXPECT_EQ(end, 14);
    EXPECT_EQ(t->selectionCount(), 1);
    t->removeSelection(0);
    EXPECT_EQ(t->selectionCount(), 0);

    // The box of a character is where the point that finds it lies.
    const QRect box = t->characterRect(13);
    EXPECT_EQ(t->offsetAtPoint(box.topLeft() + QPoint(1, box.height() / 2)), 13);
}

TEST(ReportView, EndInSightAndOnlyVisibleLinesCost)
{
    // A million lines, one of them a megabyte long: shown at the end at once.
    std::string text;
    for (int i = 0; i < 1000000; ++i)
        text += "          " + std::to_string(i) + ".000000\r\n";
    text += "[" + std::string(1 << 20, '-') + "]\r\n";
    text += "A.  1\r\n";
    TReportView v;
    v.resize(220, 300);
    v.show();
    v.SetText(std::move(text));
    v.SetCaret(v.End());
    v.EnsureCaretVisible();
    QScrollBar* bar = v.verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_GT(bar->maximum(), 999000);
    EXPECT_EQ(v.horizontalScrollBar()->value(), 0);
    EXPECT_GT(v.horizontalScrollBar()->maximum(), 1 << 20);  // the long line can be scrolled to

    // What is drawn at the bottom is the end of the text.
    QImage shot(v.viewport()->size(), QImage::Format_RGB32);
    v.viewport()->render(&shot);
    QImage blank(shot.size(), QImage::Format_RGB32);
    blank.fill(v.palette().color(QPalette::Base));
    EXPECT_NE(shot, blank);
    // Scrolled to the far right of the long line, it still draws (only its visible part).
    v.horizontalScrollBar()->setValue(v.horizontalScrollBar()->maximum());
    v.viewport()->render(&shot);
    EXPECT_NE(shot, blank);
}

}  // namespace
