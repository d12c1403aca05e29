#include "ui/StatusBar.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPlainTextEdit>

#include "calc/iCalc.h"
#include "rtl/Codec.h"
#include "ui/Design.h"
#include "ui/ReportView.h"

namespace kelvoro {

QString TStatusBar::NumberText(Number total) const
{
    return QString::fromStdString(Cp932ToUtf8(TotalText(total, FSettings)));
}

TStatusBar::TStatusBar(const TInputReport& report, const QPlainTextEdit* input, const TReportView* output,
                       QWidget* parent)
    : QLabel(parent), FReport(report), FInput(input), FOutput(output), FSettings(LocaleFormatSettings())
{
    setTextInteractionFlags(Qt::NoTextInteraction);
    // A long text is cut at the window's edge: were the bar to widen the
    // window, the input pane would lay out its whole document again.
    setSizePolicy(QSizePolicy::Ignored, sizePolicy().verticalPolicy());
    setMinimumWidth(0);
    const int margin = design::kStatusMargin;
    setContentsMargins(margin, margin, margin, margin);
    setToolTip(QString::fromUtf8("クリックで合計をコピー"));
    Update();
}

void TStatusBar::Update()
{
    const QTextCursor caret = FInput->textCursor();
    const TSelections shown(caret.selectionStart(), caret.selectionEnd(), FOutput->Anchor(), FOutput->Caret());
    if (FShown == shown)
        return;
    FShown = shown;
    FSelected.reset();
    if (caret.hasSelection()) {
        FSelected = FReport.ItemsWithin(caret.selectionStart(), caret.selectionEnd());
    } else if (FOutput->HasSelection()) {
        const std::size_t a = FOutput->Anchor().line, c = FOutput->Caret().line;
        FSelected = FReport.ItemsOfReportLines(std::min(a, c), std::max(a, c));
    }
    TPieces pieces;
    FTotal = FReport.Total();
    AddCounts(pieces, FReport.ItemCount(), FReport.FailedCount(), FTotal, FReport.HintedCount(),
              FReport.UnhintedTotal());
    if (FSelected) {
        const TLineReport::TItemsSum sum = FReport.Sum(*FSelected);
        FTotal = sum.total;
        pieces.push_back({QString::fromUtf8("　｜　選択 ")});
        AddCounts(pieces, FSelected->count, sum.failed, sum.total, sum.hinted, sum.unhinted);
        if (FSelected->cut > 0)
            pieces.push_back({QString::fromUtf8("　途中で切れた %1 項目を除く").arg(FSelected->cut)});
    }
    Show(pieces);
}

void TStatusBar::AddCounts(TPieces& pieces, std::size_t items, std::size_t failed, Number total, std::size_t hinted,
                           Number unhinted) const
{
    pieces.push_back({QString::fromUtf8("項目 %1").arg(items)});
    if (failed > 0)
        pieces.push_back({QString::fromUtf8("（失敗 %1）").arg(failed)});
    pieces.push_back({QString::fromUtf8("　合計 %1").arg(NumberText(total))});
    // Named for what it leaves out, so that nobody takes it for the total.
    if (FHints && hinted > 0)
        pieces.push_back({QString::fromUtf8("　注意 %1（注意を除く合計 %2）").arg(hinted).arg(NumberText(unhinted))});
}

void TStatusBar::Show(const TPieces& pieces)
{
    QString text;
    for (const TPiece& piece : pieces)
        text += piece.text;
    setText(text);
}

void TStatusBar::SetHints(bool on)
{
    FHints = on;
    FShown.reset();
    Update();
}

void TStatusBar::CopyTotal() const { QGuiApplication::clipboard()->setText(NumberText(FTotal)); }

QAction* TStatusBar::CreateCopyAction(QObject* parent) const
{
    const QKeySequence key(Qt::CTRL | Qt::SHIFT | Qt::Key_C);
    auto* action =
        new QAction(QString::fromUtf8("合計をコピー") + u'\t' + key.toString(QKeySequence::NativeText), parent);
    connect(action, &QAction::triggered, this, [this] { CopyTotal(); });
    return action;
}

void TStatusBar::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Clicked();
}

}  // namespace kelvoro
