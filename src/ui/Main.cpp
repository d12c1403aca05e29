#include "ui/Main.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QTabBar>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <unistd.h>

#include "calc/iCalc.h"
#include "platform/AppPaths.h"
#include "platform/TextFile.h"
#include "rtl/Codec.h"
#include "ui/Pictures.h"

namespace kelvoro {

const char* const Tips[3] = {
    "+-/*()が使用できます。",
    "[CTRL]+[A]で全選択します。",
    "[CTRL]+[R]で入力側のテキストを計算結果で置き換えます。",
};

namespace {

const QColor clCream(255, 251, 240);
const QColor clMoneyGreen(192, 220, 192);
constexpr int kTipReshow = 3000;
constexpr int kMinPane = 80;

// A memo's text with CR LF breaks, as a file or the engine holds it, and back.
// The raw text keeps what the plain one would change (no-break spaces).
std::string MemoText(const QPlainTextEdit* memo)
{
    QString raw = memo->document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, u'\n');
    std::string text = raw.toStdString();
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

QString MemoForm(std::string_view crlfText)
{
    // In one pass of our own: the toolkit's replace moves the rest of the text
    // for every few thousand matches, ten seconds for a 100 MB file.
    std::string lf;
    lf.reserve(crlfText.size());
    std::size_t i = 0;
    while (i < crlfText.size()) {
        const std::size_t cr = crlfText.find('\r', i);
        if (cr == std::string_view::npos) {
            lf.append(crlfText.substr(i));
            break;
        }
        lf.append(crlfText.substr(i, cr - i));
        if (cr + 1 == crlfText.size() || crlfText[cr + 1] != '\n')
            lf += '\r';  // a lone CR stays
        i = cr + 1;
    }
    return QString::fromUtf8(lf.data(), static_cast<qsizetype>(lf.size()));
}

// The design's font where installed, else its usual stand-in on Linux. One
// family rather than a list, since each listed family costs a fallback search
// per script at start; looked up in the installed list, since a missing family
// asked for by name is resolved as an alias, as costly again.
QString MemoFamily()
{
    const QStringList installed = QFontDatabase::families();
    for (const QString& family : {QString::fromUtf8("ＭＳ ゴシック"), QStringLiteral("IPAGothic")})
        if (installed.contains(family, Qt::CaseInsensitive))
            return family;
    return QStringLiteral("Monospace");
}

bool IsModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

}  // namespace

int TTipRandom::Next(int range)
{
    FState = FState * 134775813u + 1u;
    return static_cast<int>((static_cast<std::uint64_t>(FState) * static_cast<std::uint32_t>(range)) >> 32);
}

std::string TMemoLines::GetText() const
{
    const QString text = FMemo->toPlainText();
    return Utf16ToCp932(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                            static_cast<std::size_t>(text.size())),
                        true);
}

void TMemoLines::SetText(std::string_view text)
{
    FMemo->setPlainText(MemoForm(Cp932ToUtf8(text)));
}

TMainForm::TMainForm(QWidget* parent) : TBaseForm(parent)
{
    // The design.
    setGeometry(236, 194, 292, 376);
    QFont font;
    font.setFamily(MemoFamily());
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(13);
    setFont(font);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    pnlHeader = new QWidget(this);
    pnlHeader->setAutoFillBackground(true);
    QPalette cream = pnlHeader->palette();
    cream.setColor(QPalette::Window, clCream);
    pnlHeader->setPalette(cream);
    auto* headerLayout = new QHBoxLayout(pnlHeader);
    headerLayout->setContentsMargins(2, 2, 2, 2);
    imgLogo = new QLabel(pnlHeader);
    imgLogo->setPixmap(LogoPicture(imgLogo->devicePixelRatioF()));
    imgLogo->setAlignment(Qt::AlignCenter);
    imgLogo->setMinimumHeight(61);
    headerLayout->addWidget(imgLogo);
    pnlHeader->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pnlHeader, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu menu(this);
        ExtendMenu(&menu);
        menu.exec(pnlHeader->mapToGlobal(pos));
    });
    outer->addWidget(pnlHeader);

    Panel1 = new QFrame(this);
    Panel1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Panel1->setMinimumSize(284, 284);
    auto* body = new QVBoxLayout(Panel1);
    body->setContentsMargins(2, 2, 2, 2);
    body->setSpacing(0);
    tab = new QTabBar(Panel1);
    tab->addTab("HORIZONTAL");
    tab->addTab("VERTICAL");
    tab->setExpanding(false);
    tab->setDrawBase(true);
    body->addWidget(tab);

    Split = new QSplitter(Qt::Horizontal, Panel1);
    Split->setChildrenCollapsible(false);
    Split->setHandleWidth(5);
    Split->setMinimumSize(272, 252);

    memIn = new TInputMemo(Split);
    memIn->setLineWrapMode(QPlainTextEdit::NoWrap);
    memIn->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memIn->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memIn->setAttribute(Qt::WA_InputMethodEnabled, false);
    memIn->setAcceptDrops(false);
    memIn->setMinimumSize(kMinPane, 0);  // the splitter's floor, from the first layout on
    memOut = new TReportView(Split);
    memOut->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memOut->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memOut->setAcceptDrops(false);
    memOut->setMinimumSize(170, 100);
    QPalette green = memOut->palette();
    green.setColor(QPalette::Base, clMoneyGreen);
    memOut->setPalette(green);
    memOut->SetText("01234567890123456789");
    Split->addWidget(memIn);
    Split->addWidget(memOut);
    Split->setStretchFactor(0, 1);
    Split->setStretchFactor(1, 0);
    Split->setSizes({97, 170});
    body->addWidget(Split, 1);
    outer->addWidget(Panel1, 1);

    const auto withSystemCommands = [this](QWidget* memo, auto makeMenu) {
        memo->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(memo, &QWidget::customContextMenuRequested, this, [this, memo, makeMenu](const QPoint& pos) {
            std::unique_ptr<QMenu> menu(makeMenu(pos));
            ExtendMenu(menu.get());
            menu->exec(memo->mapToGlobal(pos));
        });
    };
    memIn->viewport()->setAcceptDrops(false);
    memOut->viewport()->setAcceptDrops(false);
    withSystemCommands(memIn, [this](QPoint pos) { return memIn->createStandardContextMenu(pos); });
    withSystemCommands(memOut, [this](QPoint) { return memOut->createStandardContextMenu(); });
    setTabOrder(memIn, memOut);
    memIn->setFocus();

    FInLines = TMemoLines(memIn);
    FOutLines = TReportLines(memOut);
    FTipTimer = new QTimer(this);
    FTipTimer->setInterval(kTipReshow);
    connect(FTipTimer, &QTimer::timeout, this, [this] { ShowTip(); });

    connect(memIn, &QPlainTextEdit::textChanged, this, [this] { RunHandler(this, [this] { memInChange(); }); });
    connect(tab, &QTabBar::currentChanged, this, [this] { RunHandler(this, [this] { tabChange(); }); });

    RunHandler(this, [this] { FormCreate(); });
}

TMainForm::~TMainForm()
{
    RunHandler(this, [this] { FormDestroy(); });
}

void TMainForm::FormCreate()
{
    TBaseForm::FormCreate();
    LoadState();  // an unreadable saved input ends the set-up here, as an error does
    tabChange();
    // The tips appear in the window's font.
    QToolTip::setFont(font());
}

void TMainForm::FormDestroy()
{
    // A failed save ends the teardown before the bounds are stored; what the
    // window holds of the program is let go all the same.
    try {
        SaveState();
    } catch (...) {
        ReleaseBase();
        throw;
    }
    TBaseForm::FormDestroy();
}

void TMainForm::LoadState()
{
    const int index = ReadSetting("TabIndex", tab->currentIndex());
    if (index >= 0 && index < tab->count()) {
        const QSignalBlocker quiet(tab);  // selecting from code raises no change event
        tab->setCurrentIndex(index);
    }
    if (access(DataFileName().c_str(), F_OK) == 0) {
        FSavedInputUnread = true;
        memIn->Load(MemoForm(LoadTextFile(DataFileName())));
        FSavedInputUnread = false;
    }
}

void TMainForm::SaveState()
{
    WriteSetting("TabIndex", tab->currentIndex());
    // An empty input must not replace a saved text that could not be read.
    if (!FSavedInputUnread)
        SaveTextFile(DataFileName(), MemoText(memIn));
}

void TMainForm::SetInputText(const QString& text)
{
    memIn->Replace(text);
}

void TMainForm::tabChange()
{
    if (tab->currentIndex() == 0)
        LayoutHorizontal();
    else if (tab->currentIndex() == 1)
        LayoutVertical();
    else
        return;
    memOut->EnsureCaretVisible();  // the total stays in sight
}

void TMainForm::LayoutHorizontal()
{
    if (Split->orientation() == Qt::Horizontal)
        return;
    // The report keeps its breadth: its height below becomes its width at the right.
    const int breadth = memOut->height();
    Split->setOrientation(Qt::Horizontal);
    memIn->setMinimumSize(kMinPane, 0);
    const int total = Split->width() - Split->handleWidth();
    Split->setSizes({std::max(kMinPane, total - breadth), breadth});
}

void TMainForm::LayoutVertical()
{
    if (Split->orientation() == Qt::Vertical)
        return;
    const int breadth = memOut->width();
    Split->setOrientation(Qt::Vertical);
    memIn->setMinimumSize(0, kMinPane);
    const int total = Split->height() - Split->handleWidth();
    Split->setSizes({std::max(kMinPane, total - breadth), breadth});
}

void TMainForm::memInChange()
{
    FSavedInputUnread = false;
    FTotal = CalcSheet(FInLines, FOutLines);
    memOut->SetCaret(memOut->End());
    memOut->EnsureCaretVisible();
}

void TMainForm::FormKeyDown(QWidget* sender, int key, Qt::KeyboardModifiers shift)
{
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
    case Qt::Key_Delete:
        SetInputText(QString());
        break;
    case Qt::Key_A:
        if (sender == memOut)
            memOut->selectAll();
        else
            memIn->selectAll();
        break;
    case Qt::Key_R:
        SetInputText(QString::fromStdString(Cp932ToUtf8(TotalText(FTotal, LocaleFormatSettings()))));
        memIn->moveCursor(QTextCursor::End);  // so that typing goes on from the total
        break;
    default:
        break;
    }
}

void TMainForm::FilesReceived()
{
    if (!FFiles.empty())
        SetInputText(MemoForm(LoadTextFile(FFiles.front())));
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
    reshowTimeout = kTipReshow;
    return true;
}

void TMainForm::ShowTip()
{
    QString hint;
    int reshow = 0;
    if (!imgLogo->underMouse() || !AppShowHint(imgLogo, hint, reshow)) {
        FTipTimer->stop();
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(QCursor::pos(), hint, imgLogo, QRect(), 3600 * 1000);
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
    if ((watched == memIn || watched == memOut) && event->type() == QEvent::KeyPress) {
        // The window's key handler first, then the memo's, then the memo's own handling.
        TBaseForm::eventFilter(watched, event);
        auto* key = static_cast<QKeyEvent*>(event);
        auto* memo = static_cast<QWidget*>(watched);
        RunHandler(this, [&] { memInKeyDown(memo, key->key(), key->modifiers()); });
        return false;
    }
    if (event->type() == QEvent::Wheel && isActiveWindow()) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w != nullptr && w->window() == this && w == QApplication::widgetAt(QCursor::pos()))
            FormMouseWheel(static_cast<QWheelEvent*>(event)->globalPosition().toPoint());
    }
    return TBaseForm::eventFilter(watched, event);
}

}  // namespace kelvoro
