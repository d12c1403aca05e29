// Program start-up: one copy per log-in, the two windows, the message loop,
// and an orderly end that saves the input and the settings.
#include <QApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include "platform/AppPaths.h"
#include "platform/FileUtils.h"
#include "platform/InstanceGuard.h"
#include "ui/About.h"
#include "ui/Main.h"

using namespace kelvoro;

namespace {

TMainForm* MainForm = nullptr;

// Log-out, kill and Ctrl+C end the program as closing the window does, so
// nothing typed is lost. The handler only writes a byte; the loop does the rest.
int signalPipe[2] = {-1, -1};

void OnSignal(int)
{
    const char byte = 1;
    const int saved = errno;
    (void)!write(signalPipe[1], &byte, 1);
    errno = saved;
}

void InstallSignalHandlers()
{
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGHUP, SIGINT})
        sigaction(sig, &sa, nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    // Decided before anything else runs: where the two files live.
    DataFileName();
    SettingsFileName();

    if (AcquireInstanceGuard() == TGuardResult::AnotherCopyRuns)
        return 0;  // another copy runs: end at once, silently
    // Only now, with no other copy saving: what interrupted saves left behind.
    RemoveLeftoverTemporaries(DataFileName());
    RemoveLeftoverTemporaries(SettingsFileName());

    // The paths exactly as given, before the toolkit looks at the arguments.
    std::vector<std::string> paths(argv + 1, argv + argc);
    InstallSignalHandlers();

    QApplication app(argc, argv);
    // The name alone, not a display name, which X11 would append to every
    // window title that does not end with it ("バージョン情報 — Kelvoro").
    QApplication::setApplicationName("Kelvoro");
    TBaseForm::SetCommandLine(std::move(paths));

    auto mainForm = std::make_unique<TMainForm>();
    MainForm = mainForm.get();
    auto aboutBox = std::make_unique<TAboutBox>(mainForm.get());
    AboutBox = aboutBox.get();

    std::unique_ptr<QSocketNotifier> signalNotifier;
    if (signalPipe[0] >= 0) {
        signalNotifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
        QObject::connect(signalNotifier.get(), &QSocketNotifier::activated, [] {
            char buf[16];
            while (read(signalPipe[0], buf, sizeof buf) > 0) {
            }
            if (MainForm != nullptr)
                MainForm->close();
        });
    }

    QObject::connect(&app, &QApplication::lastWindowClosed, &app, &QApplication::quit);
    mainForm->show();
    app.exec();

    // The About box goes first, then the main window, whose teardown saves.
    AboutBox = nullptr;
    aboutBox.reset();
    MainForm = nullptr;
    mainForm.reset();
    return 0;
}
