#include "ui/Main.h"

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSplitter>
#include <QTabBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "calc/iCalc.h"
#include "platform/AppPaths.h"
#include "platform/FileUtils.h"
#include "platform/History.h"
#include "platform/TextFile.h"
#include "rtl/Codec.h"
#include "ui/AmountCommands.h"
#include "ui/BusyPointer.h"
#include "ui/Cp932Text.h"
#include "ui/Design.h"
#include "ui/EarlierInputs.h"
#include "ui/InputLineItems.h"
#include "ui/InputMemo.h"
#include "ui/InputReport.h"
#include "ui/ItemHints.h"
#include "ui/PaneZoom.h"
#include "ui/Pictures.h"
#include "ui/ReportView.h"
#include "ui/StatusBar.h"

namespace kelvoro {

// What screen readers call the window's parts, in the window's language.
const char* const kInputName = "入力";
const char* const kReportName = "計算結果";
const char* const kLayoutName = "レイアウト";
const char* const kLogoName = "Kelvoro のロゴ";

const char* const Tips[3] = {
    "+-/*()が使用できます。",
    "[CTRL]+[A]で全選択します。",
    "[CTRL]+[R]で入力側のテキストを計算結果で置き換えます。",
};

const char* const kUsage =
    "入力した文の数をすべて足し、右に一つずつと合計を出します。\n"
    "\n"
    "F8 / Shift+F8：注意のある次 / 前の項目を選ぶ（Esc でやめる）\n"
    "　（「F8 で読み取りを確かめる」では、要確認の数を選んで読み取りの理由を示す。"
    "Space でその数を金額に入れる / 入れない）\n"
    "Shift+F10 / メニューキー：カーソルの所の修正メニューを開く\n"
    "Ctrl+Shift+C：ステータスバーの金額の合計をコピー\n"
    "　（バーの数をクリックすると、その数をコピー）\n"
    "Ctrl++ / Ctrl+- / Ctrl+ホイール：文字を大きく / 小さく\n"
    "Ctrl+0：文字を元の大きさに\n"
    "Ctrl+R：入力を合計で置き換える\n"
    "Ctrl+Delete：入力を消す　Ctrl+Z：元に戻す（金額の修正も）　Ctrl+Y：やり直す\n"
    "\n"
    "注意：日付や電話番号など、金額ではなさそうな数には点線の下線が付きます。"
    "ポインタを置くと説明が出ます。ステータスバーは注意を除いた合計も示します。\n"
    "直し：カンマで分かれた数、× ÷、離れた符号は、その数（またはカンマ）を右クリックして直せます。\n"
    "「注意を表示」で注意を隠せます。\n"
    "金額の合計：金額に入れなかった数には灰色の取り消し線が付きます。"
    "数や行を右クリックすると、金額に入れる・入れない、表の列を合計する、を選べます。";

TMainForm::TMainForm(QWidget* parent) : TBaseForm(parent)
{
    SetUpWindow();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(CreateHeader());
    outer->addWidget(CreateBody(), 1);
    stsBar = new TStatusBar(this);
    outer->addWidget(stsBar);
    CreateCommands();
    ConnectCommands();
    RunHandler(this, [this] { FormCreate(); });
}

TMainForm::~TMainForm() { TBaseForm::FormDestroy(); }

Number TMainForm::Total() const { return FReport->Total(); }

void TMainForm::SetUpWindow()
{
    setGeometry(design::kMainBounds);
    setFont(design::FixedFont(design::kMainFontPixels));
}

// The cream strip with the logo, whose tooltip shows the usage tips.
QWidget* TMainForm::CreateHeader()
{
    pnlHeader = new QWidget(this);
    pnlHeader->setAutoFillBackground(true);
    QPalette cream = pnlHeader->palette();
    cream.setColor(QPalette::Window, design::clCream);
    pnlHeader->setPalette(cream);
    auto* layout = new QHBoxLayout(pnlHeader);
    const int border = design::kHeaderBorder;
    layout->setContentsMargins(border, border, border, border);
    imgLogo = new QLabel(pnlHeader);
    imgLogo->setPixmap(LogoPicture(imgLogo->devicePixelRatioF()));
    imgLogo->setAlignment(Qt::AlignCenter);
    imgLogo->setMinimumHeight(design::kLogoMinHeight);
    imgLogo->installEventFilter(this);
    imgLogo->setAccessibleName(QString::fromUtf8(kLogoName));
    layout->addWidget(imgLogo);
    return pnlHeader;
}

// The framed body: the layout tabs over the two panes.
QWidget* TMainForm::CreateBody()
{
    Panel1 = new QFrame(this);
    Panel1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Panel1->setMinimumSize(design::kBodyMinimum);
    auto* layout = new QVBoxLayout(Panel1);
    const int border = design::kBodyBorder;
    layout->setContentsMargins(border, border, border, border);
    layout->setSpacing(0);
    tab = new QTabBar(Panel1);
    tab->addTab("HORIZONTAL");
    tab->addTab("VERTICAL");
    tab->setExpanding(false);
    tab->setDrawBase(true);
    tab->setAccessibleName(QString::fromUtf8(kLayoutName));
    // What each layout does, as a screen reader says it; the tabs show the design's words.
    tab->setAccessibleTabName(0, QString::fromUtf8("結果を右に"));
    tab->setAccessibleTabName(1, QString::fromUtf8("結果を下に"));
    layout->addWidget(tab);
    layout->addWidget(CreatePanes(Panel1), 1);
    return Panel1;
}

// The input pane and the read-only report pane, the splitter between them.
QSplitter* TMainForm::CreatePanes(QWidget* parent)
{
    Split = new QSplitter(Qt::Horizontal, parent);
    Split->setChildrenCollapsible(false);
    Split->setHandleWidth(design::kSplitterWidth);
    Split->setMinimumSize(design::kSplitMinimum);

    memIn = new TInputMemo(Split);
    memIn->setLineWrapMode(QPlainTextEdit::NoWrap);
    memIn->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memIn->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memIn->SetInputMethod(false);
    memIn->setAcceptDrops(false);
    memIn->viewport()->setAcceptDrops(false);
    memIn->setMinimumSize(design::kPaneFloor, 0);  // the splitter's floor, from the first layout on
    memIn->setAccessibleName(QString::fromUtf8(kInputName));
    FReport = std::make_shared<TInputReport>(memIn->document());
    FAmounts = new TAmountCommands(memIn, *FReport, this);
    memIn->SetReadingOf([report = FReport.get()](std::size_t line) { return report->MarksOf(line); });

    memOut = new TReportView(Split);
    memOut->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memOut->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memOut->setAcceptDrops(false);
    memOut->viewport()->setAcceptDrops(false);
    memOut->setMinimumSize(design::kReportMinimum);
    memOut->setAccessibleName(QString::fromUtf8(kReportName));
    QPalette green = memOut->palette();
    green.setColor(QPalette::Base, design::clMoneyGreen);
    green.setColor(QPalette::Text, design::clReportText);
    memOut->setPalette(green);
    memOut->SetText(design::kReportDesignText);

    FZoom = new TPaneZoom({memIn, memOut}, this);
    connect(FZoom, &TPaneZoom::Zoomed, this, [this] { FitReport(); });
    Split->addWidget(memIn);
    Split->addWidget(memOut);
    Split->setStretchFactor(0, 1);
    Split->setStretchFactor(1, 0);
    Split->setSizes({design::kInputWidth, design::kReportMinimum.width()});
    setTabOrder(memIn, memOut);
    memIn->setFocus();
    return Split;
}

void TMainForm::CreateCommands()
{
    const auto command = [this](const char* text, const QList<QKeySequence>& keys, auto triggered) {
        auto* action = new QAction(QString::fromUtf8(text), this);
        action->setShortcuts(keys);
        connect(action, &QAction::triggered, this, triggered);
        // As after any other key in the report pane, typing goes on in the input.
        connect(action, &QAction::triggered, this, [this] {
            if (memOut->hasFocus())
                memIn->setFocus();
        });
        addAction(action);
        return action;
    };
    FCopyTotal =
        command("金額の合計をコピー", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)}, [this] { CopyTotal(); });
    FCopyReportTotal = command("計算の合計をコピー", {}, [this] { CopyReportTotal(); });
    // Plus is a shifted key on most keyboards, and = is where it is not.
    command("拡大",
            {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus),
             QKeySequence(Qt::CTRL | Qt::Key_Equal)},
            [this] { FZoom->Step(1); });
    command("縮小", {QKeySequence(Qt::CTRL | Qt::Key_Minus)}, [this] { FZoom->Step(-1); });
    command("元の大きさ", {QKeySequence(Qt::CTRL | Qt::Key_0)}, [this] { FZoom->SetPoints(0); });
    // The desktop may bind redo to Ctrl+Shift+Z alone; where the input binds
    // Ctrl+Y itself, it takes the key first and this never runs.
    command("やり直し", {QKeySequence(Qt::CTRL | Qt::Key_Y)}, [this] { memIn->redo(); });
}

// Context menus, key commands, the tip timer and the change handlers.
void TMainForm::ConnectCommands()
{
    connect(stsBar, &TStatusBar::TotalClicked, this, [this] { CopyTotal(); });
    const auto switchItem = [this](const char* text, bool on, auto toggled) {
        auto* item = new QAction(QString::fromUtf8(text), this);
        item->setCheckable(true);
        item->setChecked(on);
        connect(item, &QAction::toggled, this, toggled);
        return item;
    };
    FMarkItems = switchItem("項目を色分け", memIn->Marks(), [this](bool on) { memIn->SetMarks(on); });
    FInputMethod = switchItem("日本語入力", false, [this](bool on) { memIn->SetInputMethod(on); });
    FUsage = new QAction(QString::fromUtf8("使い方"), this);
    connect(FUsage, &QAction::triggered, this, [this] { ShowUsage(); });
    OfferMenu(pnlHeader, [this](QPoint) { return new QMenu(this); });
    FEarlier = new TEarlierInputs(ChangeFileExt(DataFileName(), ".history"), this);
    connect(FEarlier, &TEarlierInputs::Chosen, this, [this](const std::string& path) {
        RunHandler(this, [&] { LoadInputFile(path, true, THistory::CorrectionsPath(path)); });
    });
    FHints = new TItemHints(memIn, memOut, *FReport, this);
    connect(FHints->Switch(), &QAction::toggled, this, [this] { ShowSelection(); });
    connect(FHints, &TItemHints::CorrectionAsked, this,
            [this](int position) { RunHandler(this, [&] { FAmounts->ToggleNumber(position); }); });
    OfferMenu(memIn, [this](QPoint pos) {
        return FEarlier->AddTo(FAmounts->AddTo(FHints->AddFixesTo(memIn->createStandardContextMenu(pos), pos), pos,
                                               {FCopyTotal, FCopyReportTotal}));
    });
    OfferMenu(memOut, [this](QPoint) { return memOut->createStandardContextMenu(); });

    // Ctrl+R is the window's; the keys the panes would take themselves
    // (Ctrl+A, Ctrl+Delete) and the focus moving reach it through the filter.
    AddKeyCommand({QKeySequence(Qt::CTRL | Qt::Key_R)}, Qt::Key_R);
    for (QWidget* control : {static_cast<QWidget*>(memIn), static_cast<QWidget*>(memOut), static_cast<QWidget*>(tab)})
        PreviewKeysOf(control);
    // The wheel gives the focus to what it turns over.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);

    FTipTimer = new QTimer(this);
    FTipTimer->setInterval(design::kTipReshowMs);
    connect(FTipTimer, &QTimer::timeout, this, [this] { ShowTip(); });

    connect(memIn, &TInputMemo::Edited, this,
            [this](int position, int added) { RunHandler(this, [&] { memInContentsChange(position, added); }); });
    connect(memIn, &TInputMemo::TextEdited, this, [this] { RunHandler(this, [this] { memInChange(); }); });
    connect(FReport.get(), &TInputReport::ReportChanged, this, [this](const TLinesChange& c) { ShowReport(c); });
    connect(FReport.get(), &TInputReport::SelectionChanged, this, [this] { ShowSelection(); });
    connect(FReport.get(), &TInputReport::ReadingChanged, memIn->viewport(), qOverload<>(&QWidget::update));
    connect(memIn, &QPlainTextEdit::cursorPositionChanged, this, [this] { TellInputSelection(); });
    connect(memIn, &QPlainTextEdit::selectionChanged, this, [this] { TellInputSelection(); });
    connect(memOut, &TReportView::SelectionChanged, this, [this] { TellReportSelection(); });
    connect(memOut, &TReportView::LineClicked, this, [this](std::size_t line) { memOutLineClicked(line); });
    connect(tab, &QTabBar::currentChanged, this, [this] { RunHandler(this, [this] { tabChange(); }); });
}

void TMainForm::FormCreate()
{
    TBaseForm::FormCreate();
    LoadState();  // an unreadable saved input ends the set-up here, as an error does
    tabChange();
    // The tips appear in the window's font.
    QToolTip::setFont(font());
}

void TMainForm::FormClose()
{
    SaveState();  // an error ends the close here: the bounds are not stored
    TBaseForm::FormClose();
    for (const TSetting& setting : Settings())
        WriteSetting(setting.key, setting.get(*this));
}

const std::vector<TMainForm::TSetting>& TMainForm::Settings()
{
    static const std::vector<TSetting> settings = {
        {"MarkItems", 1, [](const TMainForm& f) { return f.FMarkItems->isChecked() ? 1 : 0; },
         [](TMainForm& f, int on) { f.FMarkItems->setChecked(on != 0); }},
        {"FontSize", 0, [](const TMainForm& f) { return f.FZoom->Points(); },
         [](TMainForm& f, int points) { f.FZoom->SetPoints(points); }},
        {"InputMethod", 0, [](const TMainForm& f) { return f.FInputMethod->isChecked() ? 1 : 0; },
         [](TMainForm& f, int on) { f.FInputMethod->setChecked(on != 0); }},
        {"Hints", 1, [](const TMainForm& f) { return f.FHints->On() ? 1 : 0; },
         [](TMainForm& f, int on) { f.FHints->Switch()->setChecked(on != 0); }},
        {"History", 1, [](const TMainForm& f) { return f.FEarlier->On() ? 1 : 0; },
         [](TMainForm& f, int on) { f.FEarlier->SetOn(on != 0); }},
        {"WalkReading", 0, [](const TMainForm& f) { return f.FHints->WalkReading()->isChecked() ? 1 : 0; },
         [](TMainForm& f, int on) { f.FHints->WalkReading()->setChecked(on != 0); }},
    };
    return settings;
}

void TMainForm::ExtendMenu(QMenu* menu)
{
    TBaseForm::ExtendMenu(menu);
    menu->addActions(
        {FCopyTotal, FCopyReportTotal, FMarkItems, FHints->Switch(), FHints->WalkReading(), FInputMethod, FUsage});
}

void TMainForm::ShowUsage()
{
    // Left open beside the window while the keys are tried.
    auto* box = new QMessageBox(QMessageBox::Information, QString::fromUtf8("使い方"), QString::fromUtf8(kUsage),
                                QMessageBox::Close, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

void TMainForm::LoadState()
{
    for (const TSetting& setting : Settings())
        setting.set(*this, ReadSetting(setting.key, setting.byDefault));
    const int index = ReadSetting("TabIndex", tab->currentIndex());
    if (index >= 0 && index < tab->count()) {
        const QSignalBlocker quiet(tab);  // selecting from code raises no change event
        tab->setCurrentIndex(index);
    }
    // Loaded once the window is drawn (FormShow); until then, and if it
    // cannot be read, it is not overwritten.
    FSavedInputUnread = access(DataFileName().c_str(), F_OK) == 0;
}

void TMainForm::showEvent(QShowEvent* event)
{
    TBaseForm::showEvent(event);
    if (FirstShowDone() || FStartBusy)
        return;
    // The pointer is busy from the first paint on when the first intake will be slow.
    bool slow = FSavedInputUnread && LoadsSlowly(DataFileName());
    for (const std::string& path : CommandLine())
        slow = slow || LoadsSlowly(path);
    if (slow)
        FStartBusy.emplace();
}

void TMainForm::changeEvent(QEvent* event)
{
    TBaseForm::changeEvent(event);
    // Back from minimised (or maximised), the report shows its end, as after a resize.
    if (event->type() == QEvent::WindowStateChange && !isMinimized())
        memOut->ShowEnd();
}

void TMainForm::FormShow()
{
    // The busy pointer of the show goes when the intake ends, however it ends.
    const auto release = qScopeGuard([this] { FStartBusy.reset(); });
    // Unless something was put in the input meanwhile: the saved input, then the command line.
    if (FSavedInputUnread && !FirstShowDone()) {
        RunHandler(this, [this] {
            // Before the text, so that the reading of the text follows them from the first.
            FAmounts->Load();
            LoadInputFile(DataFileName(), false);
            FSavedInputUnread = false;
        });
    }
    TBaseForm::FormShow();
}

void TMainForm::SaveState()
{
    WriteSetting("TabIndex", tab->currentIndex());
    // An empty input must not replace a saved text that could not be read.
    if (!FSavedInputUnread) {
        const std::string text = memIn->TextWithCrLf();
        // The input before is kept after the save, not before it: on a nearly
        // full disk, a copy that does not fit fails alone, and the save does not.
        const std::optional<TEarlierInputs::TBefore> before =
            FEarlier->Before(DataFileName(), EncodeForSaving(text), FAmounts->FileToKeep());
        SaveTextFile(DataFileName(), text);
        FAmounts->Save();
        if (before)
            FEarlier->Keep(*before);
    }
}

void TMainForm::SetInputText(const QString& text) { memIn->Replace(text); }

void TMainForm::tabChange()
{
    if (tab->currentIndex() == 0)
        LayoutHorizontal();
    else if (tab->currentIndex() == 1)
        LayoutVertical();
    else
        return;
    memOut->ShowEnd();  // the total stays in sight, whatever is selected
}

void TMainForm::LayoutHorizontal() { LayOut(Qt::Horizontal); }

void TMainForm::LayoutVertical() { LayOut(Qt::Vertical); }

void TMainForm::LayOut(Qt::Orientation orientation)
{
    if (Split->orientation() == orientation)
        return;
    // The report keeps its breadth: its height below becomes its width at the right, and back.
    const bool across = orientation == Qt::Horizontal;
    const int breadth = across ? memOut->height() : memOut->width();
    Split->setOrientation(orientation);
    memIn->setMinimumSize(across ? design::kPaneFloor : 0, across ? 0 : design::kPaneFloor);
    KeepReportWhole();
    const int total = (across ? Split->width() : Split->height()) - Split->handleWidth();
    Split->setSizes({std::max(design::kPaneFloor, total - breadth), breadth});
}

int TMainForm::KeepReportWhole()
{
    const int width = std::max(design::kReportMinimum.width(), memOut->WidthFor(design::kReportColumns));
    memOut->setMinimumWidth(width);
    // The splitter's and the body's floors are set, so they must grow with
    // the report's for the window to widen rather than cut the report.
    const int across =
        Split->orientation() == Qt::Horizontal ? design::kPaneFloor + Split->handleWidth() + width : width;
    Split->setMinimumWidth(std::max(design::kSplitMinimum.width(), across));
    const int body = Split->minimumWidth() + 2 * (design::kBodyBorder + Panel1->frameWidth());
    Panel1->setMinimumWidth(std::max(design::kBodyMinimum.width(), body));
    return width;
}

void TMainForm::FitReport()
{
    const int width = KeepReportWhole();
    if (Split->orientation() == Qt::Horizontal) {
        const int total = Split->width() - Split->handleWidth();
        Split->setSizes({std::max(design::kPaneFloor, total - width), width});
    }
    memOut->ShowEnd();
}

void TMainForm::LoadInputFile(const std::string& path, bool undoable, const std::string& corrections)
{
    bool cut = false;
    std::uint64_t replaced = 0;
    {
        // The file's bytes are let go before the pane's document is built,
        // which is the largest thing a load makes.
        const QString text = QString::fromUtf8(LoadTextFile(path, "\n", &cut, &replaced));
        if (!memIn->Holds(text)) {
            // The corrections were made on the lines of the text replaced, and go with it.
            if (undoable)
                FAmounts->Forget();
            if (!corrections.empty())
                FAmounts->TakeEarlier(corrections);
            FReport->PutText(text, [&] {
                if (undoable)
                    memIn->Replace(text);
                else
                    memIn->Load(text);
            });
        }
    }
    if (cut)
        ShowNotice(this, CutAtZeroMessage(path));
    if (replaced > 0)
        ShowNotice(this, ReplacedBytesMessage(path, replaced));
}

void TMainForm::memInContentsChange(int position, int added) { FReport->Edited(position, added); }

void TMainForm::memInChange()
{
    FSavedInputUnread = false;
    TellInputSelection();  // an edit may have moved it without moving the caret
    FReport->Calculate();
}

void TMainForm::ShowReport(const TLinesChange& change)
{
    // The status bar and the band follow the model once, after the caret's scroll.
    const QSignalBlocker quiet(memOut);
    const bool hadSelection = memOut->HasSelection();
    memOut->SetLines(FReport, change);
    memIn->viewport()->update();  // an edit may change how numbers of other lines read
    memOut->SetTotalLine(FReport->TotalLine());
    memOut->SetCaret(memOut->End());
    memOut->EnsureCaretVisible();
    if (hadSelection)
        FReport->SetReportSelection(std::nullopt);
}

void TMainForm::TellInputSelection()
{
    const QTextCursor caret = memIn->textCursor();
    FReport->SetInputSelection(caret.selectionStart(), caret.selectionEnd(), caret.position());
}

void TMainForm::TellReportSelection()
{
    if (memOut->HasSelection())
        FReport->SetReportSelection(std::pair(memOut->Anchor().line, memOut->Caret().line));
    else
        FReport->SetReportSelection(std::nullopt);
}

void TMainForm::ShowSelection()
{
    if (!FReport->Current() || memOut->LineCount() != FReport->Count())
        return;  // both follow once the report is calculated and shown
    TStatusText shown;
    if (FReport->MeantCurrent())
        shown.meant = FReport->Meant();
    shown.meantPending = !FReport->MeantCurrent();
    shown.selectedMeant = FReport->SelectionMeant();
    shown.whole = {FReport->ItemCount(), FReport->FailedCount(), FReport->Total(), FReport->HintedCount(),
                   FReport->UnhintedTotal()};
    if (const std::optional<TInputReport::TItemRun>& selected = FReport->Selection()) {
        const TLineReport::TItemsSum& sum = FReport->SelectionSum();
        shown.selected = TStatusFigures{selected->count, sum.failed, sum.total, sum.hinted, sum.unhinted};
        shown.cut = selected->cut;
    }
    shown.hints = FHints->On();
    stsBar->ShowFigures(shown);
    const std::optional<TInputReport::TBand> band = FReport->Band();
    if (band)
        memOut->SetBand(band->first, band->count);
    else
        memOut->SetBand(std::nullopt);
}

void TMainForm::CopyTotal()
{
    if (!FReport->MeantCurrent())
        return;  // nothing to copy until the reading is done
    const std::optional<TDecimal>& selected = FReport->SelectionMeant();
    if (!selected && FReport->Meant().overflow)
        return;  // no sum to copy: the bar says 桁あふれ
    stsBar->CopyPlain(QString::fromStdString((selected ? *selected : FReport->Meant().total).Text()));
}

void TMainForm::CopyReportTotal() { stsBar->CopyNumber(FReport->ShownTotal()); }

void TMainForm::memOutLineClicked(std::size_t line)
{
    const std::optional<TItemPlace> item = FReport->ItemOf(line);
    if (item && memIn->SelectItem(*item))
        memIn->setFocus(Qt::MouseFocusReason);
}

void TMainForm::ControlKey(QWidget* sender, int key, Qt::KeyboardModifiers shift)
{
    // Key preview: the window's handler first, then the memos' own.
    FormKeyDown(sender, key, shift);
    if (sender == memIn || sender == memOut)
        memInKeyDown(sender, key, shift);
}

void TMainForm::FormKeyDown(QWidget* sender, int key, Qt::KeyboardModifiers shift)
{
    // Escape drops the item F8 selected before it closes the window (a tip
    // still goes first): people walking the hints press it to leave the walk.
    if (key == Qt::Key_Escape && !QToolTip::isVisible() && FHints->EndWalk()) {
        memIn->setFocus();
        return;
    }
    if (key == Qt::Key_Escape && QToolTip::isVisible())
        FTipTimer->stop();  // the logo's tip, closed below, stays closed
    TBaseForm::FormKeyDown(sender, key, shift);
    // A modifier pressed on its own is half a command (the Ctrl of Ctrl+C): the
    // focus moves with the key it modifies, which the report then still handles.
    if (!IsModifierKey(key))
        memIn->setFocus();
}

void TMainForm::memInKeyDown(QWidget* sender, int key, Qt::KeyboardModifiers shift)
{
    if (!(shift & Qt::ControlModifier))
        return;
    switch (key) {
    case Qt::Key_Delete: SetInputText(QString()); break;
    case Qt::Key_A:
        if (sender == memOut)
            memOut->selectAll();
        else
            memIn->selectAll();
        break;
    case Qt::Key_R:
        SetInputText(FromCp932(TotalText(FReport->Total(), LocaleFormatSettings())));
        memIn->moveCursor(QTextCursor::End);  // so that typing goes on from the total
        break;
    default: break;
    }
}

void TMainForm::FilesReceived()
{
    if (!FFiles.empty()) {
        const TBusyPointer busy(LoadsSlowly(FFiles.front()));
        LoadInputFile(FFiles.front(), true);
    }
}

void TMainForm::FormMouseWheel(QPoint globalPos)
{
    // The innermost control with a window of its own: a memo, the tab strip,
    // a panel or the window; the logo and the splitter's handle belong to their panel.
    QWidget* under = QApplication::widgetAt(globalPos);
    for (QWidget* w = under; w != nullptr; w = w->parentWidget()) {
        if (w == memIn || w == memOut || w == tab || w == pnlHeader || w == Panel1 || w == this) {
            w->setFocus(Qt::MouseFocusReason);
            return;
        }
    }
}

bool TMainForm::AppShowHint(QWidget* control, QString& hint, int& reshowTimeout)
{
    if (control != imgLogo)
        return false;
    hint = QString::fromUtf8(Tips[FTipRandom.Next(3)]);
    reshowTimeout = design::kTipReshowMs;
    return true;
}

void TMainForm::ShowTip()
{
    QString tip;
    int reshow = 0;
    if (!imgLogo->underMouse() || !AppShowHint(imgLogo, tip, reshow)) {
        FTipTimer->stop();
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(QCursor::pos(), tip, imgLogo, QRect(), 3600 * 1000);
    FTipTimer->start(reshow);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == imgLogo) {
        if (event->type() == QEvent::ToolTip) {
            // A tip already shown stays until its re-show, however the pointer moves.
            if (!FTipTimer->isActive() || !QToolTip::isVisible())
                ShowTip();
            return true;
        }
        if (event->type() == QEvent::Leave) {
            FTipTimer->stop();
            QToolTip::hideText();
        }
        return false;
    }
    // A report selection left behind stops counting once the user clicks back into the input.
    if (watched == memIn->viewport() && event->type() == QEvent::MouseButtonPress && memOut->HasSelection())
        memOut->SetCaret(memOut->Caret());
    if (event->type() == QEvent::Wheel && FZoom->Wheel(*static_cast<QWheelEvent*>(event)))
        return true;  // Ctrl with the wheel zooms both panes and scrolls nothing
    if (event->type() == QEvent::Wheel && isActiveWindow() && watched == QApplication::widgetAt(QCursor::pos()))
        FormMouseWheel(static_cast<QWheelEvent*>(event)->globalPosition().toPoint());
    return TBaseForm::eventFilter(watched, event);
}

}  // namespace kelvoro
