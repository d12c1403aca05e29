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
    QString text;
    if (FSelected) {
        const TLineReport::TItemsSum sum = FReport.Sum(*FSelected);
        FTotal = sum.total;
        text = QString::fromUtf8("選択 項目 %1").arg(FSelected->count);
        if (sum.failed > 0)
            text += QString::fromUtf8("（失敗 %1）").arg(sum.failed);
        text += QString::fromUtf8("　合計 %1").arg(NumberText(sum.total));
        if (FSelected->cut > 0)
            text += QString::fromUtf8("　途中で切れた %1 項目を除く").arg(FSelected->cut);
        if (FHints && sum.hinted > 0)
            text += HintsText(sum.hinted, sum.unhinted);
    } else {
        FTotal = FReport.Total();
        text = QString::fromUtf8("項目 %1").arg(FReport.ItemCount());
        if (FReport.FailedCount() > 0)
            text += QString::fromUtf8("（失敗 %1）").arg(FReport.FailedCount());
        text += QString::fromUtf8("　合計 %1").arg(NumberText(FTotal));
        if (FHints && FReport.HintedCount() > 0)
            text += HintsText(FReport.HintedCount(), FReport.UnhintedTotal());
    }
    setText(text);
}

void TStatusBar::SetHints(bool on)
{
    FHints = on;
    FShown.reset();
    Update();
}

QString TStatusBar::HintsText(std::size_t hinted, Number unhinted) const
{
    // Named for what it leaves out, so that nobody takes it for the total.
    return QString::fromUtf8("　注意 %1（注意を除く合計 %2）").arg(hinted).arg(NumberText(unhinted));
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
