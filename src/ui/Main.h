// The main window: input pane, report pane, status bar, the two layouts,
// the key commands, the settings, the saved input and the tips on the logo.
//
// The roads through it, for the next reader. The window layer is one-way,
// as Qt's model/view is: the model (TInputReport, ui/InputReport.h) works on
// the input's QTextDocument, knows no widget and emits; the views display
// what they are told and pass the user's gestures on to it.
// - A keystroke: the input pane (TInputMemo) changes its document and, for
//   a real edit (never for a composition on show), emits Edited with the
//   characters that changed: memInContentsChange passes it to the model,
//   which hands the lines they touch to its line report (calc/LineReport.h);
//   the line report reads them, as code page 932, evaluates their items and
//   finds their hints (calc/Hints.h: what the text around an item suggests
//   it is). Then the pane emits TextEdited and memInChange tells the model
//   the caret and has it Calculate: the model adds up the values, emits
//   ReportChanged with the report lines that changed (ShowReport passes that
//   to the report pane, TReportView, whose lines the model is; the pane reads
//   the lines in sight only, tells screen readers the lines that changed and
//   puts its caret at the end), and then SelectionChanged. The report is
//   byte for byte the engine's whole-text CalcReport (calc/iCalc.h), which
//   the report tool uses. Beside the report, the model brings the amount
//   reading up to date (calc/AmountSheet.h over calc/Amounts.h: the lines'
//   blocks an edit touched are read again, on the second thread when an edit
//   leaves most of a large text to read); the status bar leads with its
//   total, the input pane strikes through the numbers it leaves out, and the
//   input's menu records the user's corrections (AmountCorrections) through
//   TAmountCommands (ui/AmountCommands.h), each a step of the input's undo
//   history; the model moves them with their lines at each edit and the
//   reading follows them by a line's place and text.
// - A selection: the input pane's caret and selection (TellInputSelection)
//   and the report pane's selected lines (TellReportSelection) are told to
//   the model, which adds up the items they hold once, finds the report line
//   of the caret's item, and emits SelectionChanged when any of it changed.
//   ShowSelection then tells the status bar (TStatusBar) the figures to show
//   and sets the report pane's band to the model's; the bar reads neither
//   the model nor a pane. Ctrl+Shift+C, 「合計をコピー」 and a click beside
//   the bar's numbers copy the total the model says is shown.
// - Where an item came from: the input pane marks the items of the lines in
//   sight when it paints (ui/InputLineItems.h, over the engine's LineItems);
//   the views do the hit tests (which item is under this point, on this
//   report line) and the model answers by place (TItemPlace): the tip of the
//   item at a place, the report line of an item, the item of a report line.
//   A click on a report line selects its item (memOutLineClicked). The hints
//   show the same way (ui/ItemHints.h): dots under hinted items in sight,
//   their tips, F8 to walk them, quick fixes in the input's menu; the model
//   counts them from the line report, which keeps them per line and per
//   chunk as it keeps the total.
// - Keys first reach the window: the window's commands are actions with
//   their shortcuts (CreateCommands: Ctrl+Shift+C and the zoom keys; F8 in
//   TItemHints); Escape and Ctrl+R are key commands (AddKeyCommand); every
//   other key for a pane passes the pane's event filter (PreviewKeysOf),
//   which runs FormKeyDown and then memInKeyDown before the pane's own
//   handling, in that order.
// - A file: named on the command line (at the first show), dropped on the
//   window, or handed over by a second start (kelvoro.cpp) becomes an intake
//   in TBaseForm (FFiles, FFolders), and FilesReceived loads the first file
//   into the input pane as one undo step (TInputReport::PutText, where a
//   second thread computes the report while the document takes the text);
//   its change takes the road above.
// - Settings: the window's own (MarkItems, FontSize, InputMethod, Hints,
//   History) stand in one table (Settings) that LoadState and FormClose walk.
// - Closing (the window, Escape, SIGTERM/SIGHUP/SIGINT through kelvoro.cpp)
//   runs closeEvent, which saves the tab and the input (SaveState) and then
//   the bounds and the settings (FormClose); a log-out's commitDataRequest
//   saves the same way. Destruction only lets go.
//
// Words that mean one thing each:
// - Hint: the 注意 feature, what the text around an item suggests it is
//   (a date, a split number); its dots, tips, walk, fixes and switch. The
//   logo's usage tips (Tips, AppShowHint) keep the names of the window's
//   design, where "hint" is the toolkit's tooltip; nothing else uses the
//   word for a tooltip.
// - Tip: a tooltip; an item's tip tells its value, why it failed and its hints.
// - Mark: the tint or underline the input pane paints under an item.
// - Band: the report pane's background behind the selected items' lines or
//   the caret item's line.
// - Selection: what the user selected in either pane, which the model owns.
// - Item: a piece of the text the report counts; its place is its input line
//   and its ordinal there.
// - Report: the green pane's text; the model is the input's report.
//
// Names that look unusual to a Qt reader come from the program's first
// design and are kept on purpose: T for classes (TMainForm), F for fields
// (FReport, FFiles), E for exception classes (ESyntaxError), a short type
// prefix on controls (memIn: the input memo, memOut: the report memo, tab,
// Split, pnlHeader, imgLogo), enumeration prefixes (paRight of TPadAlign),
// TStrings for a line list, and handlers named control plus event
// (memInChange, memInKeyDown, tabChange, FormCreate). Please do not rename
// them: the design documents and the settings file (section "TMainForm") use them.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rtl/SysUtils.h"
#include "ui/Base.h"
#include "ui/BusyPointer.h"

class QAction;
class QFrame;
class QLabel;
class QSplitter;
class QTabBar;
class QTimer;

namespace kelvoro {

class TAmountCommands;
class TEarlierInputs;
class TItemHints;
class TInputMemo;
class TInputReport;
class TReportView;
class TPaneZoom;
class TStatusBar;
struct TLinesChange;

// The accessible names of the input, the report, the layout tabs and the logo.
extern const char* const kInputName;
extern const char* const kReportName;
extern const char* const kLayoutName;
extern const char* const kLogoName;

// The usage tips of the logo's hint.
extern const char* const Tips[3];
// What 「使い方」 in the context menus shows: the keys and the hints.
extern const char* const kUsage;

// The hint's random index: a generator that starts at 0 in every run, so the
// tips come in the same order each time.
class TTipRandom {
public:
    int Next(int range)
    {
        FState = FState * 134775813u + 1u;
        return static_cast<int>((static_cast<std::uint64_t>(FState) * static_cast<std::uint32_t>(range)) >> 32);
    }

private:
    std::uint32_t FState = 0;
};

class TMainForm : public TBaseForm {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TMainForm)
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    const char* ClassName() const override { return "TMainForm"; }

    // Replaces the input pane's text as one step of its undo history; nothing
    // happens when it is the text already there.
    void SetInputText(const QString& text);
    // The total of the last calculation; 0 before the first.
    Number Total() const;

protected:
    void FormKeyDown(QWidget* sender, int key, Qt::KeyboardModifiers shift) override;
    void FormClose() override;
    void FormShow() override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void FilesReceived() override;
    void ControlKey(QWidget* sender, int key, Qt::KeyboardModifiers shift) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The window's menus also offer the marks' switch.
    void ExtendMenu(QMenu* menu) override;

private:
    friend struct TWindowParts;  // what the tests and benchmarks look at

    // Construction, in this order.
    void SetUpWindow();
    QWidget* CreateHeader();
    QWidget* CreateBody();
    QSplitter* CreatePanes(QWidget* parent);
    // The window's key commands as actions, each with its keys.
    void CreateCommands();
    void ConnectCommands();

    void FormCreate();
    // The window's settings in the settings file, each with its key and its
    // default, which loading and saving both walk.
    struct TSetting {
        const char* key;
        int byDefault;
        int (*get)(const TMainForm& form);
        void (*set)(TMainForm& form, int value);
    };
    static const std::vector<TSetting>& Settings();
    void LoadState();
    void SaveState();
    void tabChange();
    void LayoutHorizontal();
    void LayoutVertical();
    void LayOut(Qt::Orientation orientation);
    // The report pane at least as wide as its lines at the panes' size, the
    // window widening for it if need be; returns that width.
    int KeepReportWhole();
    // The report pane that wide, the input taking the rest; its end in sight.
    void FitReport();
    void memInContentsChange(int position, int added);
    void memInChange();
    // The report pane shows what the last calculation changed, its end in sight.
    void ShowReport(const TLinesChange& change);
    // The panes tell the model what they select.
    void TellInputSelection();
    void TellReportSelection();
    // The status bar is told the model's figures and the band is set to the
    // model's: the selected items' report lines, or the caret item's.
    void ShowSelection();
    // Ctrl+Shift+C, 「金額の合計をコピー」 and a click beside the bar's
    // numbers: the meant total the bar shows first (the selection's or the
    // whole text's), onto the clipboard; 「計算の合計をコピー」: the report's.
    void CopyTotal();
    void CopyReportTotal();
    // A click on an item's report line selects the item in the input.
    void memOutLineClicked(std::size_t line);
    void memInKeyDown(QWidget* sender, int key, Qt::KeyboardModifiers shift);
    void FormMouseWheel(QPoint globalPos);
    // The logo's tooltip (the toolkit's "hint" in the design's names): sets its text and
    // its re-show time-out; false when none shows.
    bool AppShowHint(QWidget* control, QString& hint, int& reshowTimeout);
    void ShowTip();
    // 「使い方」: the keys and the hints, in a box beside the window.
    void ShowUsage();

    QWidget* pnlHeader;
    QLabel* imgLogo;
    QFrame* Panel1;
    QTabBar* tab;
    QSplitter* Split;
    TInputMemo* memIn;
    TReportView* memOut;
    TStatusBar* stsBar;

    // The input's report, kept in step with it; the report pane's model.
    std::shared_ptr<TInputReport> FReport;
    // A file's text into the input (line feeds ending its lines), and the
    // notice when a zero character ended it early. Undoable, it replaces the
    // text and its corrections, taking those kept in `corrections`, if any.
    void LoadInputFile(const std::string& path, bool undoable, const std::string& corrections = {});

    QAction* FMarkItems = nullptr;
    QAction* FCopyTotal = nullptr;
    QAction* FCopyReportTotal = nullptr;
    QAction* FInputMethod = nullptr;
    QAction* FUsage = nullptr;
    TPaneZoom* FZoom = nullptr;
    TEarlierInputs* FEarlier = nullptr;
    TItemHints* FHints = nullptr;
    // The user's corrections of the amount reading: the menu, the undo steps, the file.
    TAmountCommands* FAmounts = nullptr;
    TTipRandom FTipRandom;
    QTimer* FTipTimer = nullptr;
    // The saved input could not be read at start: it is not overwritten at
    // exit unless the input has changed since.
    bool FSavedInputUnread = false;
    // The busy pointer set at the first show for a slow first intake.
    std::optional<TBusyPointer> FStartBusy;
};

}  // namespace kelvoro
