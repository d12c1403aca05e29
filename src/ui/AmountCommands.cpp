#include "ui/AmountCommands.h"

#include <QAbstractUndoItem>
#include <QAction>
#include <QMenu>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <utility>
#include <vector>

#include "platform/AppPaths.h"
#include "platform/FileUtils.h"
#include "platform/TextFile.h"
#include "ui/Base.h"
#include "ui/Cp932Text.h"
#include "ui/InputLineItems.h"
#include "ui/InputMemo.h"
#include "ui/InputReport.h"

namespace kelvoro {

namespace {

// A change of the corrections as a step of the input's undo history, among
// the text's edits, so that Ctrl+Z and Ctrl+Y take it in its turn. It holds
// the corrections before and after: undone, the text is as it was right
// after the change, so the lines they name are the ones they were made on.
class TCorrectionStep : public QAbstractUndoItem {
public:
    using TApply = std::function<void(const TAmountCorrections&)>;
    TCorrectionStep(TAmountCorrections before, TAmountCorrections after, TApply apply)
        : FBefore(std::move(before)), FAfter(std::move(after)), FApply(std::move(apply))
    {
    }
    void undo() override { FApply(FBefore); }
    void redo() override { FApply(FAfter); }

private:
    TAmountCorrections FBefore, FAfter;  // snapshots, their maps shared
    TApply FApply;
};

// What the user is told of a corrections file that cannot be read, then
// what became of the file, if anything did.
std::string UnreadCorrectionsMessage(const std::string& path, const std::string& kept = {})
{
    const std::string message = CannotOpenMessage(path) + "。金額の修正なしで読み取ります";
    return kept.empty() ? message : message + "。" + kept;
}

// The line of a table's header, `header` as read, nearest above or at `block`.
std::optional<std::size_t> HeaderAbove(QTextBlock block, const std::string& header)
{
    if (header.empty())
        return std::nullopt;
    for (; block.isValid(); block = block.previous())
        if (LineAsRead(block.text()) == header)
            return static_cast<std::size_t>(block.blockNumber());
    return std::nullopt;
}

}  // namespace

TAmountCommands::TAmountCommands(TInputMemo* input, TInputReport& report, QWidget* window)
    : QObject(window), FInput(input), FReport(report), FWindow(window)
{
    FReport.FollowCorrections(&FCorrections);
}

std::string TAmountCommands::FileName() { return ChangeFileExt(DataFileName(), ".fix"); }

std::string TAmountCommands::FileToKeep() const { return FUnread ? std::string() : FileName(); }

void TAmountCommands::Load()
{
    const std::string path = FileName();
    if (FCorrections.Load(path) == TAmountCorrections::TFound::Unreadable) {
        // Kept out of the way of the next save, which would replace it; where
        // it cannot be moved, the saves leave it alone until a correction is made.
        const std::optional<std::string> aside = MoveAside(path, ".unreadable");
        FUnread = !aside;
        ShowNotice(FWindow, UnreadCorrectionsMessage(path, aside ? "このファイルは " + *aside + " に移して残しました"
                                                                 : "このファイルはそのまま残します"));
    }
    FReport.SetCorrections(FCorrections.Reader(), {});
}

void TAmountCommands::TakeEarlier(const std::string& path)
{
    TAmountCorrections earlier;
    if (earlier.Load(path) == TAmountCorrections::TFound::Unreadable)
        ShowNotice(FWindow, UnreadCorrectionsMessage(path));
    if (!earlier.Empty()) {
        FCorrections.Merge(earlier);
        FUnread = false;
    }
}

void TAmountCommands::Save()
{
    // Only the corrections of lines the input still has are worth keeping.
    if (!FCorrections.Empty()) {
        std::vector<std::string> lines;
        for (QTextBlock block = FInput->document()->begin(); block.isValid(); block = block.next())
            lines.push_back(LineAsRead(block.text()));
        FCorrections.Keep(lines);
    }
    if (!FUnread && !FCorrections.Save(FileName()))
        qWarning("kelvoro: the corrections could not be saved in %s", FileName().c_str());
}

void TAmountCommands::Correct(const std::function<void(TAmountCorrections&)>& change, std::optional<std::size_t> line)
{
    const TAmountCorrections before = FCorrections;
    change(FCorrections);
    // The input's document owns the step, which goes with the window.
    FInput->document()->appendUndoItem(new TCorrectionStep(before, FCorrections, [this](const TAmountCorrections& c) {
        // Lines the step did not name may differ too (a correction a removed line took with it): all are read.
        FCorrections = c;
        Take(std::nullopt);
    }));
    Take(line);
}

void TAmountCommands::Take(std::optional<std::size_t> line)
{
    FUnread = false;
    FReport.SetCorrections(FCorrections.Reader(), line ? std::vector<std::size_t>{*line} : std::vector<std::size_t>{});
    FInput->viewport()->update();
}

void TAmountCommands::SetNumber(std::size_t line, const TAmountNumber& number, bool count)
{
    const std::string text = LineAsRead(FInput->document()->findBlockByNumber(static_cast<int>(line)).text());
    Correct([&](TAmountCorrections& c) { c.SetNumber(line, text, number.column, count); }, line);
}

void TAmountCommands::ToggleNumber(int position)
{
    const std::optional<TAmountNumber> number = FReport.NumberAt(position);
    if (number)
        SetNumber(number->line, *number, !IsCounted(number->reading));
}

std::size_t TAmountCommands::Holding() const
{
    if (FCorrections.Empty())
        return 0;
    const QTextDocument* document = FInput->document();
    return FCorrections.Count([document](std::size_t n) {
        const QTextBlock block = document->findBlockByNumber(static_cast<int>(n));
        return block.isValid() ? LineAsRead(block.text()) : std::string("\n");  // no line's text
    });
}

QMenu* TAmountCommands::AddTo(QMenu* menu, QPoint pos, const QList<QAction*>& after)
{
    const QTextCursor at = FInput->cursorForPosition(pos);
    const QString text = at.block().text();
    const auto lineNumber = static_cast<std::size_t>(at.block().blockNumber());
    const std::optional<TAmountNumber> number = FReport.NumberAt(at.position());
    const std::string line = LineAsRead(text);
    QList<QAction*> actions;
    const auto offer = [&](const QString& label, auto done) {
        auto* action = new QAction(label, menu);
        connect(action, &QAction::triggered, this, [this, done] { RunHandler(FWindow, done); });
        actions.append(action);
    };
    if (number) {
        const bool count = !IsCounted(number->reading);
        // Named as the line writes it, which its reading in code page 932 may not (¥).
        const auto length = static_cast<std::size_t>(FromCp932(number->text).size());
        const int from = UnitOfReadColumn(text, number->column);
        const QString written = text.mid(from, UnitOfReadColumn(text, number->column + length) - from);
        offer(written + QString::fromUtf8(count ? " を金額に入れる" : " を金額に入れない"),
              [this, lineNumber, n = *number, count] { SetNumber(lineNumber, n, count); });
    }
    if (!FReport.NumbersOf(lineNumber).empty()) {
        offer(QString::fromUtf8("この行を金額に入れない"), [this, lineNumber, line] {
            Correct([&](TAmountCorrections& c) { c.LeaveLine(lineNumber, line); }, lineNumber);
        });
    }
    const std::optional<std::size_t> header =
        number && number->field >= 0 ? HeaderAbove(at.block(), number->header) : std::nullopt;
    if (header) {
        offer(QString::fromUtf8("この列を合計する"),
              [this, at = *header, text = number->header, field = number->field] {
                  Correct([&](TAmountCorrections& c) { c.SumColumn(at, text, static_cast<std::size_t>(field)); }, at);
              });
    }
    if (const std::size_t holding = Holding(); holding > 0)
        offer(QString::fromUtf8("金額の修正をすべて取り消す (%1 件)").arg(holding),
              [this] { Correct([](TAmountCorrections& c) { c.Clear(); }, std::nullopt); });
    actions.append(after);
    QAction* first = menu->actions().value(0);
    menu->insertActions(first, actions);
    menu->insertSeparator(first);
    return menu;
}

}  // namespace kelvoro
