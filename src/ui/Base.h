// The base of the program's working windows: bounds kept in the settings
// file, files taken from drops and the command line, the About and
// install-folder commands, Escape to close.
#pragma once

#include <QPoint>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/IniFile.h"

class QAction;
class QMenu;

namespace kelvoro {

class TAboutBox;

// The commands the Win32 system menu carried; offered in context menus here,
// since a Linux window manager's menus cannot be extended by a program.
constexpr int ID_ABOUT = 101;
constexpr int ID_INSTALLFOLDER = 103;

// Longest path a drop passes on, in bytes.
constexpr std::size_t kMaxDropPath = 255;

// A modifier or lock key, which on its own is half a command (the Ctrl of Ctrl+C).
bool IsModifierKey(int key);

class TBaseForm : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TBaseForm)
public:
    explicit TBaseForm(QWidget* parent = nullptr);
    ~TBaseForm() override;

    // The settings section of the window: its class name, letter for letter.
    virtual const char* ClassName() const = 0;

    std::int32_t ReadSetting(const char* key, std::int32_t def) const;
    void WriteSetting(const char* key, std::int32_t value);

    // The box the About command shows; not owned.
    void SetAboutBox(TAboutBox* box) { FAboutBox = box; }
    // Appends the separator and the two commands to a menu of the window.
    virtual void ExtendMenu(QMenu* menu);
    // `control`'s context menu: the one `makeMenu` makes at a point of the
    // control, extended as above.
    void OfferMenu(QWidget* control, const std::function<QMenu*(QPoint)>& makeMenu);

    const std::vector<std::string>& Files() const { return FFiles; }
    const std::vector<std::string>& Folders() const { return FFolders; }
    QPoint DropPoint() const { return FDropPoint; }
    QWidget* DropTarget() const { return FDropTarget; }

    // The command-line paths handed over at the first show (the program's own path not included).
    static void SetCommandLine(std::vector<std::string> paths);

    // Carries out ID_ABOUT or ID_INSTALLFOLDER; other values do nothing.
    void WMSysCommand(int command);

    // Takes the given paths as one intake, as a drop at `point` does, and calls
    // FilesReceived; an error it raises goes to the error report.
    void TakeDrop(const std::vector<std::string>& paths, QPoint point);
    // The same for paths a second start handed over: an intake like the
    // command line's, which leaves the drop point alone.
    void TakeHandedPaths(const std::vector<std::string>& paths);

    // True once the intake of the first show has run: the window is drawn
    // first, so that a large file never keeps the screen empty.
    bool FirstShowDone() const { return FFirstShowDone; }

    // What the program must keep at exit, done now (a log-out may end the
    // program without closing the window). Errors go to the error report.
    void SaveNow();

signals:
    // The window is closing, before anything is saved.
    void Closing();

protected:
    // Set-up and teardown, in the order the subclass calls them: its create
    // handler calls FormCreate first, its destroy handler calls FormDestroy last.
    void FormCreate();
    void FormDestroy();
    // The saving part of the teardown, run when the window closes: the
    // subclass saves first and calls this last; the bounds are stored only
    // when no error came before.
    virtual void FormClose();
    // The show's intake, run once the window has been drawn (or, if it is
    // never exposed, minimised say, a moment after the show).
    virtual void FormShow();
    virtual void FormKeyDown(QWidget* sender, int key, Qt::KeyboardModifiers shift);
    // Called after every intake, drop or command line.
    virtual void FilesReceived() = 0;

    // Key preview: a key for `control` reaches the window's key handling
    // (ControlKey) before the control's own.
    void PreviewKeysOf(QWidget* control);
    // A key on its way to `sender`, a control of this window; by default the
    // window's key handler.
    virtual void ControlKey(QWidget* sender, int key, Qt::KeyboardModifiers shift);
    // A window command for `keys`: ControlKey for the control that has the
    // focus, instead of the key reaching it.
    QAction* AddKeyCommand(const QList<QKeySequence>& keys, int key);

    void WMDropFiles(const std::vector<std::string>& paths, QPoint point);
    // False when the path names neither a file nor a folder (it is skipped).
    bool AddPath(const std::string& path);
    void TakeCommandLine();
    static const std::vector<std::string>& CommandLine() { return FCommandLine; }
    void TakePaths(const std::vector<std::string>& paths);
    void LoadBounds();
    void SaveBounds();
    // Moves (and if need be shrinks) the window so that its frame, known once
    // the window manager has framed it, lies inside the screen's available area.
    void FitFrame();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

    bool FCloseOnEscape = false;
    std::vector<std::string> FFiles;
    std::vector<std::string> FFolders;
    QPoint FDropPoint{-1, -1};
    QWidget* FDropTarget = nullptr;
    std::unique_ptr<TIniFile> FIni;

private:
    void RunFormShow();
    void NoteNormalBounds();

    TAboutBox* FAboutBox = nullptr;
    // The bounds as read from the settings, as fitted to this screen, and
    // the last ones of the normal (not maximised or minimised) window.
    QRect FStoredBounds, FFittedBounds, FNormalBounds;
    bool FShowPending = false;
    bool FFirstShowDone = false;
    static std::vector<std::string> FCommandLine;
};

// Closes the tip on show at once; false when none shows.
bool CloseToolTip();

// Bounds moved inside `available` and shrunk only as far as they must be to
// fit it, never below `minimum`; bounds that fit come back as they are.
QRect FitBounds(QRect bounds, QRect available, QSize minimum);

// The standard error report: a critical message box with the message (a "."
// appended when its last character sorts after "."), the application title as caption.
void ShowErrorReport(QWidget* parent, const std::string& message);
// A warning that is not an error (the action went ahead), in a message box
// with a warning icon, or to the reporter below; the text as given.
void ShowNotice(QWidget* parent, const std::string& message);
// The text the error report shows for a message.
QString ErrorReportText(const std::string& message);
// Where error reports and notices go instead of a message box (tests); nullptr restores the box.
using TErrorReporter = void (*)(QWidget* parent, const QString& text);
void SetErrorReporter(TErrorReporter reporter);

// Loads Qt's own translations (its menus' Undo, Copy, ...) for the desktop's
// language; false when there are none for it.
bool InstallQtTranslations();

// Runs an event handler's body; an error that escapes it ends the handler and
// reaches the standard error report.
template <typename F>
void RunHandler(QWidget* parent, F&& body);

}  // namespace kelvoro

#include "ui/Base.inl"
