// Program start-up: one copy per log-in, the two windows, the message loop,
// and an orderly end that saves the input and the settings.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string_view>
#include <utility>

#include "BuildInfo.h"
#include "platform/AppPaths.h"
#include "platform/FileUtils.h"
#include "platform/InstanceChannel.h"
#include "platform/InstanceGuard.h"
#include "ui/About.h"
#include "ui/CommandLine.h"
#include "ui/Main.h"
#include "ui/Pictures.h"

using namespace kelvoro;

namespace {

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

// --version and --help answer without a window; other arguments are paths.
bool AnswersAlone(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--")
            return false;
        if (arg == "--version") {
            std::printf("kelvoro %s\n", kVersion);
            return true;
        }
        if (arg == "--help" || arg == "-h") {
            std::printf(
                "Usage: kelvoro [FILE]\n\n"
                "Adds up every number in a text: type or paste into the left pane, or name\n"
                "a FILE (code page 932, UTF-8, or UTF-16 with a byte-order mark) to load into it.\n"
                "A file's text ends at its first zero character; Kelvoro says so when that\n"
                "leaves part of the file unread.\n"
                "With Kelvoro already running, FILE opens in the running window.\n"
                "Qt's own options (-style NAME, -platform NAME, ...) are Qt's, not files.\n\n"
                "  --help     print this help\n"
                "  --version  print the version\n");
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (AnswersAlone(argc, argv))
        return 0;

    // Decided before anything else runs: where the two files live.
    DataFileName();
    SettingsFileName();

    // The paths exactly as given, before the toolkit looks at the arguments.
    std::vector<std::string> paths = PathsOf(std::vector<std::string>(argv + 1, argv + argc));

    TGuardResult guard = AcquireInstanceGuard();
    if (guard == TGuardResult::AnotherCopyRuns) {
        // End at once and silently, but let the running copy open the file;
        // a copy that is ending no longer listens, and this one takes over.
        switch (HandOverOrTakeOver(paths, std::chrono::seconds(30))) {
        case THandOver::Handed: return 0;
        case THandOver::GaveUp: return 1;
        case THandOver::TookOver: guard = TGuardResult::Guarded; break;
        case THandOver::Unguarded: guard = TGuardResult::Unguarded; break;
        }
    }
    int channel = guard == TGuardResult::Guarded ? ListenForOtherCopies() : -1;
    // Only now, with no other copy saving: what interrupted saves left behind.
    RemoveLeftoverTemporaries(DataFileName());
    RemoveLeftoverTemporaries(ChangeFileExt(DataFileName(), ".fix"));  // the corrections, saved as the input is
    RemoveLeftoverTemporaries(SettingsFileName());

    InstallSignalHandlers();

    QApplication app(argc, argv);
    // The name alone, not a display name, which X11 would append to every
    // window title that does not end with it ("バージョン情報 — Kelvoro").
    QApplication::setApplicationName("Kelvoro");
    QApplication::setApplicationVersion(kVersion);
    QGuiApplication::setDesktopFileName(kAppId);
    QApplication::setWindowIcon(AppIcon(kAppId));
    InstallQtTranslations();
    TBaseForm::SetCommandLine(std::move(paths));

    // A signal saves as closing the window does, then ends every event loop,
    // a modal box's or a menu's included, so that nothing holds the end up.
    TMainForm* form = nullptr;
    bool ending = false;
    std::unique_ptr<QSocketNotifier> signalNotifier;
    if (signalPipe[0] >= 0) {
        signalNotifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
        QObject::connect(signalNotifier.get(), &QSocketNotifier::activated, &app, [&form, &ending] {
            char buf[16];
            while (read(signalPipe[0], buf, sizeof buf) > 0) {
            }
            if (ending)
                return;
            ending = true;
            if (form != nullptr)
                form->close();  // which saves
            QApplication::exit(0);
        });
    }

    // The About box is declared last, so it goes first at the end, as the
    // main window's teardown expects; neither has a parent to own it as well.
    TMainForm mainForm;
    TAboutBox aboutBox;
    mainForm.SetAboutBox(&aboutBox);
    form = &mainForm;
    if (ending) {  // a signal came while the set-up showed a message
        mainForm.SaveNow();
        return 0;
    }
    // A log-out may end the program without closing the window.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &mainForm,
                     [&mainForm](QSessionManager&) { mainForm.SaveNow(); });

    std::unique_ptr<QSocketNotifier> channelNotifier;
    if (channel >= 0) {
        channelNotifier = std::make_unique<QSocketNotifier>(channel, QSocketNotifier::Read);
        QObject::connect(channelNotifier.get(), &QSocketNotifier::activated, &mainForm, [channel, &mainForm] {
            const auto handed = ReceiveFromOtherCopy(channel);
            if (!handed)
                return;
            if (!handed->empty())
                mainForm.TakeHandedPaths(*handed);
            if (mainForm.isMinimized())
                mainForm.showNormal();
            mainForm.raise();
            mainForm.activateWindow();
        });
        // A closing copy hears no more: a second start then takes over.
        QObject::connect(&mainForm, &TBaseForm::Closing, &app, [&channelNotifier, &channel] {
            channelNotifier.reset();
            StopListening(std::exchange(channel, -1));
        });
    }

    QObject::connect(&app, &QApplication::lastWindowClosed, &app, &QApplication::quit);
    mainForm.show();
    return app.exec();
}
