// Start-up and loading figures.
//   bench_startup [MB]   prints, as medians of several runs:
//   - from process start to the main window shown with a saved input of 1,000
//     lines, beside a bare Qt program that shows two QPlainTextEdits;
//   - a file of MB megabytes (default 10) named on the command line: until its
//     report is shown, a keystroke at its end and one at its start afterwards,
//     and the resident memory then.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TextGen.h"
#include "platform/AppPaths.h"
#include "rtl/Codec.h"
#include "ui/About.h"
#include "ui/Design.h"
#include "ui/Main.h"
#include "ui/WindowParts.h"

extern char** environ;
using namespace kelvoro;
using P = TWindowParts;

namespace {

double NowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// One child run: prints the milliseconds from `startMs` until its window has painted.
int Child(int argc, char** argv, const std::string& mode, double startMs)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName("Kelvoro");
    if (mode == "bare" || mode == "bare-text") {
        QWidget w;
        auto* row = new QHBoxLayout(&w);
        auto* input = new QPlainTextEdit(&w);
        row->addWidget(input);
        row->addWidget(new QPlainTextEdit(&w));
        if (mode == "bare-text") {
            // What any program showing this text pays: its font, its document, its glyphs.
            w.setFont(design::FixedFont(design::kMainFontPixels));
            std::ifstream in(DataFileName(), std::ios::binary);
            const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            input->setPlainText(QString::fromStdString(Cp932ToUtf8(saved)).remove(u'\r'));
        }
        w.show();
        QApplication::processEvents();
        w.repaint();
    } else {
        TMainForm form;
        TAboutBox about(&form);
        form.show();
        while (!form.FirstShowDone())  // the saved input loads once the window is drawn
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        form.repaint();
    }
    std::printf("%.3f\n", NowMs() - startMs);
    return 0;
}

double RunChild(const std::string& self, const std::string& mode)
{
    char tmpl[] = "/tmp/kelvoro-bench-XXXXXX";
    const int fd = mkstemp(tmpl);
    const std::string start = std::to_string(NowMs());
    const std::string m = mode;
    char* argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>("--child"), const_cast<char*>(m.c_str()),
                    const_cast<char*>(start.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, 1);
    pid_t pid = 0;
    posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    waitpid(pid, nullptr, 0);
    close(fd);
    std::ifstream in(tmpl);
    double ms = 0;
    in >> ms;
    unlink(tmpl);
    return ms;
}

double ResidentMB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024;
    return 0;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0)
        return Child(argc, argv, argv[2], std::atof(argv[3]));
    const long megabytes = argc > 1 ? std::atol(argv[1]) : 10;

    // Start-up with a saved input of 1,000 lines.
    const std::string saved = DataFileName();
    {
        std::ofstream(saved, std::ios::binary) << bench::GenerateLines(1000);
    }
    std::vector<double> kelvoro, bare, bareText;
    for (int i = 0; i < 21; ++i) {
        bare.push_back(RunChild(argv[0], "bare"));
        bareText.push_back(RunChild(argv[0], "bare-text"));
        kelvoro.push_back(RunChild(argv[0], "kelvoro"));
    }
    std::printf(
        "start-up, saved input of 1,000 lines: %.1f ms; bare Qt with two QPlainTextEdits: %.1f ms; ratio %.2f\n",
        Median(kelvoro), Median(bare), Median(kelvoro) / Median(bare));
    std::printf("  the bare program showing the same text in the same font: %.1f ms; ratio %.2f\n", Median(bareText),
                Median(kelvoro) / Median(bareText));
    unlink(saved.c_str());

    // A 10 MB file named on the command line.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    char tmpl[] = "/tmp/kelvoro-bench-XXXXXX";
    const int fd = mkstemp(tmpl);
    const std::string big = bench::GenerateText(static_cast<std::size_t>(megabytes) << 20);
    (void)!write(fd, big.data(), big.size());
    close(fd);
    TBaseForm::SetCommandLine({tmpl});
    {
        QElapsedTimer timer;
        TMainForm form;
        form.resize(600, 700);
        timer.start();
        form.show();  // takes the command line once drawn: loads the file and computes its report
        while (!form.FirstShowDone())
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        form.repaint();
        const double load = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        // The total the text meant follows from the second thread.
        while (!P::Report(form).MeantCurrent())
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        form.repaint();
        const double meant = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        const auto medianKey = [&](QTextCursor::MoveOperation where) {
            QTextCursor at = P::memIn(form)->textCursor();
            at.movePosition(where);
            P::memIn(form)->setTextCursor(at);
            std::vector<double> keys;
            for (int i = 0; i < 9; ++i) {
                timer.start();
                const bool type = i % 2 == 0;
                const int erase = where == QTextCursor::End ? Qt::Key_Backspace : Qt::Key_Delete;
                QKeyEvent press(QEvent::KeyPress, type ? Qt::Key_7 : erase, Qt::NoModifier,
                                type ? QString("7") : QString());
                QApplication::sendEvent(P::memIn(form), &press);
                if (type && where != QTextCursor::End)
                    P::memIn(form)->moveCursor(QTextCursor::Left);
                form.repaint();
                QApplication::processEvents();
                keys.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
            }
            return Median(keys);
        };
        const double atEnd = medianKey(QTextCursor::End);
        const double atStart = medianKey(QTextCursor::Start);
        std::printf(
            "%ld MB file on the command line: report shown after %.0f ms, the meant total after %.0f ms; then a "
            "keystroke takes %.1f ms at its end, %.1f ms at its start; resident memory %.0f MB\n",
            megabytes, load, meant, atEnd, atStart, ResidentMB());
        form.SetInputText(QString());
    }
    {
        // The floor: a bare QPlainTextEdit given the same text, already decoded.
        QString text = QString::fromStdString(Cp932ToUtf8(big));
        text.remove(u'\r');
        QPlainTextEdit plain;
        plain.setLineWrapMode(QPlainTextEdit::NoWrap);
        plain.resize(600, 700);
        plain.show();
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        plain.setPlainText(text);
        QApplication::processEvents();
        plain.repaint();
        std::printf("floor: the same text decoded, into a bare QPlainTextEdit: %.0f ms\n",
                    static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    unlink(tmpl);
    unlink(DataFileName().c_str());
    unlink(SettingsFileName().c_str());
    return 0;
}
