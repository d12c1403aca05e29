// Typing into the real main window with thousands of lines in it: one
// keystroke at the end of the text until the report memo and the status bar
// (the meant total first) hold the new figures and have painted, with
// everything on: marks, hints and the amount reading. Printed beside its
// floor: the same keystroke into a bare QPlainTextEdit holding the same text,
// with nothing recomputed. Also typed at the start of the text, where a
// changed value changes every running total after it, and in its middle. The window marks the items in sight and shows
// their hints, as it does by default; the keystroke at the end is also timed with the marks off
// ("unmarked") and with the hints off ("no hints": the line report still finds
// them, for the count it keeps, but nothing is drawn or said of them).
//   bench_typing [LINES...]   (default: 10000 100000 1000000)
//   QT_QPA_PLATFORM=xcb xvfb-run -a bench_typing   (the same through an X server)
//   bench/in-x-server.sh [--a11y] bench_typing     (... with a screen reader's bus listening)
#include <unistd.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "TextGen.h"
#include "platform/AppPaths.h"
#include "rtl/Codec.h"
#include "ui/Main.h"
#include "ui/WindowParts.h"

using namespace kelvoro;
using P = TWindowParts;

namespace {

constexpr int kKeystrokes = 41;

void Type(QWidget* to, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(to, &release);
}

// Where a keystroke goes: the end of the text, its start, or the start of its middle line.
enum class TWhere { End, Start, Middle };

// Median milliseconds of a keystroke, typed alternately as a digit and a
// backspace (a Delete away from the end), each until everything has painted.
double MedianKeystroke(QPlainTextEdit* input, const std::vector<QWidget*>& repaint, TWhere where = TWhere::End)
{
    QTextCursor at = input->textCursor();
    if (where == TWhere::Middle)
        at.setPosition(input->document()->findBlockByNumber(input->document()->blockCount() / 2).position());
    else
        at.movePosition(where == TWhere::End ? QTextCursor::End : QTextCursor::Start);
    input->setTextCursor(at);
    std::vector<double> ms;
    QElapsedTimer timer;
    for (int i = 0; i < kKeystrokes; ++i) {
        timer.start();
        if (i % 2 == 0) {
            Type(input, Qt::Key_7, "7");
            if (where != TWhere::End)
                input->moveCursor(QTextCursor::Left);  // so that Delete takes it again
        } else
            Type(input, where == TWhere::End ? Qt::Key_Backspace : Qt::Key_Delete, QString());
        for (QWidget* w : repaint)
            w->repaint();
        QApplication::processEvents();
        ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// Median milliseconds of a selection from character `from` to the end of the
// text, until the status bar has its total and everything has painted.
double MedianSelection(QPlainTextEdit* input, int from, const std::vector<QWidget*>& repaint)
{
    std::vector<double> ms;
    QElapsedTimer timer;
    for (int i = 0; i < 9; ++i) {
        input->moveCursor(QTextCursor::End);
        QApplication::processEvents();
        timer.start();
        QTextCursor selection(input->document());
        selection.setPosition(from);
        selection.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        input->setTextCursor(selection);
        for (QWidget* w : repaint)
            w->repaint();
        QApplication::processEvents();
        ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    input->moveCursor(QTextCursor::End);
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

long ResidentKB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Offscreen unless told otherwise: QT_QPA_PLATFORM=xcb under an X server
    // measures the same keys painted through a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<std::size_t> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::strtoul(argv[i], nullptr, 10));
    if (sizes.empty())
        sizes = {10000, 100000, 1000000};
    unlink(DataFileName().c_str());

    std::printf("platform %s\n", qPrintable(QGuiApplication::platformName()));
    // "all ms": everything selected, the status bar's total included; "part
    // ms": from the second line to the end, whose total is added item by item.
    std::printf("%-8s %10s %14s %14s %8s %10s %10s %10s %10s %12s %9s %8s %8s %10s %5s\n", "lines", "bytes",
                "keystroke ms", "floor ms", "ratio", "start ms", "floor ms", "middle ms", "floor ms", "unmarked ms",
                "no hints", "all ms", "part ms", "RSS MB", "a11y");
    for (std::size_t lines : sizes) {
        const QString text = QString::fromStdString(Cp932ToUtf8(bench::GenerateLines(lines)));

        QPlainTextEdit bare;
        bare.resize(400, 600);
        bare.setLineWrapMode(QPlainTextEdit::NoWrap);
        bare.show();
        bare.setPlainText(text);
        QApplication::processEvents();
        const double floor = MedianKeystroke(&bare, {bare.viewport()});
        const double startFloor = MedianKeystroke(&bare, {bare.viewport()}, TWhere::Start);
        const double middleFloor = MedianKeystroke(&bare, {bare.viewport()}, TWhere::Middle);
        bare.hide();
        bare.clear();

        TMainForm form;
        form.resize(600, 700);
        form.show();
        form.SetInputText(text);
        QApplication::processEvents();
        // The amount reading of a text put in whole comes from the second thread; the keys wait for it.
        while (!P::Report(form).MeantCurrent())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QApplication::processEvents();  // a screen reader's bridge hears of the new window
        const std::vector<QWidget*> panes = {P::memIn(form)->viewport(), P::memOut(form)->viewport(), P::stsBar(form)};
        const double typing = MedianKeystroke(P::memIn(form), panes);
        const double atStart = MedianKeystroke(P::memIn(form), panes, TWhere::Start);
        const double atMiddle = MedianKeystroke(P::memIn(form), panes, TWhere::Middle);
        P::MarkItems(form)->setChecked(false);
        const double unmarked = MedianKeystroke(P::memIn(form), panes);
        P::MarkItems(form)->setChecked(true);
        P::Hints(form).Switch()->setChecked(false);
        const double unhinted = MedianKeystroke(P::memIn(form), panes);
        P::Hints(form).Switch()->setChecked(true);
        const double all = MedianSelection(P::memIn(form), 0, panes);
        const double part =
            MedianSelection(P::memIn(form), P::memIn(form)->document()->findBlockByNumber(1).position(), panes);
        // a11y: whether a screen reader's bridge was listening while the keys were typed.
        std::printf(
            "%-8zu %10lld %14.2f %14.2f %8.2f %10.2f %10.2f %10.2f %10.2f %12.2f %9.2f %8.2f %8.2f %10.1f %5s\n", lines,
            static_cast<long long>(text.toUtf8().size()), typing, floor, typing / floor, atStart, startFloor, atMiddle,
            middleFloor, unmarked, unhinted, all, part, ResidentKB() / 1024.0, QAccessible::isActive() ? "on" : "off");
        std::fflush(stdout);
        form.SetInputText(QString());
    }
    unlink(DataFileName().c_str());
    unlink(SettingsFileName().c_str());
    return 0;
}
