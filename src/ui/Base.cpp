#include "ui/Base.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QTranslator>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "platform/AppPaths.h"
#include "platform/Shell.h"
#include "platform/TextFile.h"
#include "ui/About.h"
#include "ui/Design.h"

namespace kelvoro {

std::vector<std::string> TBaseForm::FCommandLine;

namespace {
TErrorReporter errorReporter = nullptr;
}

void SetErrorReporter(TErrorReporter reporter) { errorReporter = reporter; }

QString ErrorReportText(const std::string& message)
{
    QString text = QString::fromUtf8(message);
    if (!text.isEmpty() && text.back() > QChar('.'))
        text += '.';
    return text;
}

namespace {

// A message box with the application title as caption, or the reporter (tests).
void ShowMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text)
{
    if (errorReporter != nullptr) {
        errorReporter(parent, text);
        return;
    }
    QMessageBox box(icon, QApplication::applicationDisplayName(), text, QMessageBox::Ok, parent);
    box.exec();
}

}  // namespace

void ShowErrorReport(QWidget* parent, const std::string& message)
{
    ShowMessage(parent, QMessageBox::Critical, ErrorReportText(message));
}

bool InstallQtTranslations()
{
    static QTranslator translator;
    if (!translator.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return QCoreApplication::installTranslator(&translator);
}

void ShowNotice(QWidget* parent, const std::string& message)
{
    ShowMessage(parent, QMessageBox::Warning, QString::fromUtf8(message));
}

bool CloseToolTip()
{
    if (!QToolTip::isVisible())
        return false;
    // Qt's own hiding waits a moment, in which a second Escape would find the
    // tip still there: the tip's label is hidden at once.
    QToolTip::hideText();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") || w->objectName() == QLatin1String("qtooltip_label"))
            w->hide();
    return true;
}

QRect FitBounds(QRect bounds, QRect available, QSize minimum)
{
    const auto fit = [](int pos, int length, int start, int room, int least) {
        if (length > room)
            length = std::max(room, least);
        pos = std::max(std::min(pos, start + room - length), start);
        return std::pair{pos, length};
    };
    const auto [x, width] = fit(bounds.x(), bounds.width(), available.x(), available.width(), minimum.width());
    const auto [y, height] = fit(bounds.y(), bounds.height(), available.y(), available.height(), minimum.height());
    return QRect(x, y, width, height);
}

TBaseForm::TBaseForm(QWidget* parent) : QWidget(parent)
{
    // The base design; a subclass's design overrides it.
    setGeometry(design::kBaseBounds);
    setWindowTitle("BaseForm");
    setFont(design::FixedFont(design::kBaseFontPixels));
}

TBaseForm::~TBaseForm() = default;

void TBaseForm::SetCommandLine(std::vector<std::string> paths) { FCommandLine = std::move(paths); }

void TBaseForm::FormCreate()
{
    setAcceptDrops(true);
    FFiles.clear();
    FFolders.clear();
    FDropPoint = QPoint(-1, -1);
    FDropTarget = nullptr;
    FCloseOnEscape = true;
    FIni = std::make_unique<TIniFile>(SettingsFileName());
    LoadBounds();
    setWindowTitle(QApplication::applicationDisplayName());
    // Escape closes, with whatever modifiers are held.
    QList<QKeySequence> escapes;
    const Qt::KeyboardModifier modifiers[] = {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier,
                                              Qt::MetaModifier};
    for (int held = 0; held < 16; ++held) {
        Qt::KeyboardModifiers with;
        for (int m = 0; m < 4; ++m)
            if (held & (1 << m))
                with |= modifiers[m];
        escapes.append(QKeySequence(QKeyCombination(with, Qt::Key_Escape)));
    }
    AddKeyCommand(escapes, Qt::Key_Escape);
}

void TBaseForm::FormClose() { SaveBounds(); }

void TBaseForm::FormDestroy()
{
    FIni.reset();
    FFiles.clear();
    FFolders.clear();
    setAcceptDrops(false);
}

void TBaseForm::SaveNow()
{
    RunHandler(this, [this] { FormClose(); });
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
    case Qt::Key_ScrollLock: return true;
    default: return false;
    }
}

void TBaseForm::PreviewKeysOf(QWidget* control) { control->installEventFilter(this); }

void TBaseForm::ControlKey(QWidget* sender, int key, Qt::KeyboardModifiers shift) { FormKeyDown(sender, key, shift); }

QAction* TBaseForm::AddKeyCommand(const QList<QKeySequence>& keys, int key)
{
    auto* action = new QAction(this);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [this, key] {
        QWidget* sender = focusWidget() != nullptr ? focusWidget() : this;
        RunHandler(this, [&] { ControlKey(sender, key, QGuiApplication::keyboardModifiers()); });
    });
    addAction(action);
    return action;
}

void TBaseForm::FormShow() { TakeCommandLine(); }

void TBaseForm::FormKeyDown(QWidget*, int key, Qt::KeyboardModifiers)
{
    if (key != Qt::Key_Escape)
        return;
    // A tip is what the user sees last: Escape closes it, not the window.
    if (!CloseToolTip() && FCloseOnEscape)
        close();
}

std::int32_t TBaseForm::ReadSetting(const char* key, std::int32_t def) const
{
    return FIni ? FIni->ReadInteger(ClassName(), key, def) : def;
}

void TBaseForm::WriteSetting(const char* key, std::int32_t value)
{
    if (FIni)
        FIni->WriteInteger(ClassName(), key, value);  // a failed write is ignored
}

void TBaseForm::LoadBounds()
{
    // Position and size of the window as a whole: its frame's top left and its inner size.
    const int top = ReadSetting("Top", y());
    const int left = ReadSetting("Left", x());
    const int width = ReadSetting("Width", this->width());
    const int height = ReadSetting("Height", this->height());
    FStoredBounds = QRect(left, top, width, height);
    // Bounds stored on a larger screen would leave part of the window out of
    // reach. The frame is not known yet: FitFrame fits it once it is.
    const QScreen* screen = QGuiApplication::screenAt(FStoredBounds.center());
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    QRect bounds = FStoredBounds;
    if (screen != nullptr)
        bounds = FitBounds(FStoredBounds, screen->availableGeometry(), minimumSizeHint().expandedTo(minimumSize()));
    move(bounds.topLeft());
    resize(bounds.size());
    FFittedBounds = bounds;
    FNormalBounds = bounds;
}

void TBaseForm::FitFrame()
{
    const QScreen* screen = this->screen();
    if (screen == nullptr || isMaximized() || isMinimized() || isFullScreen())
        return;
    const QRect frame = frameGeometry();
    const QSize margins = frame.size() - size();
    QRect area = screen->availableGeometry();
    // At a fractional scale the frame's margins are rounded to whole logical
    // pixels: a pixel to spare keeps the real frame inside.
    if (const qreal ratio = devicePixelRatioF(); ratio != std::floor(ratio))
        area.adjust(0, 0, -1, -1);
    const QRect fitted = FitBounds(frame, area, minimumSizeHint().expandedTo(minimumSize()) + margins);
    if (fitted == frame)
        return;
    // Still only fitted to this screen: what was stored stays stored.
    const bool untouched = FFittedBounds == QRect(pos(), size());
    move(fitted.topLeft());
    resize(fitted.size() - margins);
    if (untouched)
        FFittedBounds = QRect(pos(), size());
}

void TBaseForm::SaveBounds()
{
    // Maximised or minimised, the bounds it comes back to: the frame's normal
    // place, and the inner size.
    QRect normal = isMaximized() || isMinimized() || isFullScreen() ? FNormalBounds : QRect(pos(), size());
    // Bounds changed only to fit this screen are not the user's: a smaller
    // screen must not shrink the window kept for a larger one.
    if (normal == FFittedBounds)
        normal = FStoredBounds;
    WriteSetting("Top", normal.top());
    WriteSetting("Left", normal.left());
    WriteSetting("Width", normal.width());
    WriteSetting("Height", normal.height());
}

void TBaseForm::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    NoteNormalBounds();
}

void TBaseForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    NoteNormalBounds();
}

void TBaseForm::NoteNormalBounds()
{
    if (windowState() == Qt::WindowNoState)
        FNormalBounds = QRect(pos(), size());
}

bool TBaseForm::AddPath(const std::string& path)
{
    try {
        if (IsFolder(path))
            FFolders.push_back(path);
        else
            FFiles.push_back(path);
        return true;
    } catch (const Exception&) {
        return false;  // names neither a file nor a folder (IsFolder's "is not path")
    }
}

void TBaseForm::TakeCommandLine() { TakePaths(FCommandLine); }

// A path the user named (not one a drop passed on) that names nothing is
// reported as a file that cannot be opened; a folder is skipped.
void TBaseForm::TakePaths(const std::vector<std::string>& paths)
{
    FFiles.clear();
    FFolders.clear();
    for (const std::string& path : paths)
        if (!AddPath(path))
            ShowErrorReport(this, CannotOpenMessage(path));
    FilesReceived();
}

void TBaseForm::TakeHandedPaths(const std::vector<std::string>& paths)
{
    RunHandler(this, [&] { TakePaths(paths); });
}

void TBaseForm::TakeDrop(const std::vector<std::string>& paths, QPoint point)
{
    RunHandler(this, [&] { WMDropFiles(paths, point); });
}

void TBaseForm::WMDropFiles(const std::vector<std::string>& paths, QPoint point)
{
    FDropPoint = point;
    QWidget* under = childAt(point);
    FDropTarget = under != nullptr ? under : (rect().contains(point) ? this : nullptr);
    FFiles.clear();
    FFolders.clear();
    for (std::string path : paths) {
        if (path.size() > kMaxDropPath)
            path.resize(kMaxDropPath);
        AddPath(path);
    }
    FilesReceived();
}

void TBaseForm::WMSysCommand(int command)
{
    if (command == ID_ABOUT) {
        if (FAboutBox != nullptr)
            FAboutBox->exec();
    } else if (command == ID_INSTALLFOLDER) {
        ShellOpen(ExeFolder());
    }
}

void TBaseForm::OfferMenu(QWidget* control, const std::function<QMenu*(QPoint)>& makeMenu)
{
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(control, &QWidget::customContextMenuRequested, this, [this, control, makeMenu](const QPoint& pos) {
        const std::unique_ptr<QMenu> menu(makeMenu(pos));
        ExtendMenu(menu.get());
        menu->exec(control->mapToGlobal(pos));
    });
}

void TBaseForm::ExtendMenu(QMenu* menu)
{
    menu->addSeparator();
    connect(menu->addAction(QString::fromUtf8("バージョン情報")), &QAction::triggered, this,
            [this] { WMSysCommand(ID_ABOUT); });
    connect(menu->addAction(QString::fromUtf8("インストールフォルダ")), &QAction::triggered, this,
            [this] { WMSysCommand(ID_INSTALLFOLDER); });
}

bool TBaseForm::eventFilter(QObject* watched, QEvent* event)
{
    // Exposed: the window paints now, and the intake follows once it has.
    if (event->type() == QEvent::Expose && FShowPending && watched == windowHandle() && windowHandle()->isExposed())
        QTimer::singleShot(0, this, [this] { RunFormShow(); });
    // Each key once, for the control that has the focus (not again for the
    // parents a key it ignores passes on to).
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() && watched == focusWidget()) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* control = static_cast<QWidget*>(watched);
        const bool shown = isVisible();
        RunHandler(this, [&] { ControlKey(control, key->key(), key->modifiers()); });
        // A key that closed the window is the window's alone: the input pane
        // would lay its text out again for it, minutes for a line of megabytes.
        if (shown && !isVisible())
            return true;
    }
    return QWidget::eventFilter(watched, event);  // the control's own handling follows
}

void TBaseForm::closeEvent(QCloseEvent* event)
{
    emit Closing();
    SaveNow();
    QWidget::closeEvent(event);
}

void TBaseForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous() || FShowPending)
        return;
    FShowPending = true;
    if (QWindow* window = windowHandle())
        window->installEventFilter(this);
    QTimer::singleShot(design::kShowIntakeFallbackMs, this, [this] { RunFormShow(); });
}

void TBaseForm::RunFormShow()
{
    if (!FShowPending)
        return;
    FShowPending = false;
    if (QWindow* window = windowHandle())
        window->removeEventFilter(this);
    FitFrame();  // framed by now
    RunHandler(this, [this] { FormShow(); });
    FFirstShowDone = true;
}

void TBaseForm::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TBaseForm::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TBaseForm::dropEvent(QDropEvent* event)
{
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    event->acceptProposedAction();
    TakeDrop(paths, event->position().toPoint());
}

void TBaseForm::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    ExtendMenu(&menu);
    menu.exec(event->globalPos());
}

}  // namespace kelvoro
