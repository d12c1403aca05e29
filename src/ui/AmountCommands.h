// The user's corrections of the amount reading in the window: the input's
// menu entries that make them (a number counted or left out, a line left
// out, a column summed, all of them undone), each a step of the input's
// undo history; the corrections file beside the saved input and those kept
// with an earlier input. The model (TInputReport) reads with them.
#pragma once

#include <QObject>
#include <functional>
#include <optional>
#include <string>

#include "ui/AmountCorrections.h"

class QAction;
class QMenu;
class QWidget;

namespace kelvoro {

class TInputMemo;
class TInputReport;

class TAmountCommands : public QObject {
    Q_OBJECT
public:
    // `report` follows the corrections from now on; notices go to `window`.
    TAmountCommands(TInputMemo* input, TInputReport& report, QWidget* window);

    // Puts the corrections the number or the line at `pos` (in the input's
    // viewport) offers at the top of `menu`, then `after`; returns `menu`.
    QMenu* AddTo(QMenu* menu, QPoint pos, const QList<QAction*>& after);
    // The number at the input's character `position` counted where it is
    // left out and left out where it is counted, as its menu entry does.
    void ToggleNumber(int position);

    // The saved input's corrections, read at start; one that cannot be read
    // is moved aside and the user told.
    void Load();
    // The corrections kept with an earlier input (in the file `path`), which
    // its text, when chosen, is read with.
    void TakeEarlier(const std::string& path);
    // The text they were made on is replaced: they go.
    void Forget() { FCorrections.Clear(); }
    // The corrections of the lines the input has, beside the saved input.
    void Save();
    // The file to keep with an earlier input; none while the file could not be read.
    std::string FileToKeep() const;

private:
    // Beside the saved input.
    static std::string FileName();
    // Changes the corrections, as a step of the input's undo history, and
    // the reading of input line `line`, of every line when none is given, follows.
    void Correct(const std::function<void(TAmountCorrections&)>& change, std::optional<std::size_t> line);
    // The reading follows the corrections as they are now.
    void Take(std::optional<std::size_t> line);
    // Number `number` of input line `line` counted (`count`) or left out.
    void SetNumber(std::size_t line, const TAmountNumber& number, bool count);
    // How many hold on the input's lines now.
    std::size_t Holding() const;

    TInputMemo* FInput;
    TInputReport& FReport;
    QWidget* FWindow;
    TAmountCorrections FCorrections;
    // The corrections file could not be read at start, nor moved aside: it is
    // not replaced at exit unless the corrections have changed since.
    bool FUnread = false;
};

}  // namespace kelvoro
