/*
 * Builds a fixed-size dialog with a picture at the left and, beside it, a title, a version, three
 * memory lines and a link. The widgets are made once by the constructor, while the memory figures
 * are read again whenever the dialog is shown. The link's label holds the address itself: a click
 * reaches it through the event filter, and the text is read back to decide where it goes. A web
 * address is passed to the desktop, and a local file is rendered as Markdown in a second window
 * that is kept for later clicks.
 */
#include "ui/About.h"

#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <climits>
#include <cstdlib>

#include "BuildInfo.h"
#include "platform/AppPaths.h"
#include "platform/MemoryStatus.h"
#include "platform/Shell.h"
#include "ui/Cp932Text.h"
#include "ui/Design.h"
#include "ui/Pictures.h"
#include "util/iUtils.h"

namespace kelvoro {

namespace {

// The ignored width hint keeps a long text from widening the column.
QLabel* FixedLabel(QWidget* parent, int height, Qt::Alignment align)
{
    auto* label = new QLabel(parent);
    label->setFixedHeight(height);
    label->setAlignment(align);
    label->setWordWrap(false);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);  // clips what does not fit
    return label;
}

// The link colour, unless the palette's would not stand out from the page.
QColor LinkColour(const QPalette& pal)
{
    const QColor link = pal.color(QPalette::Link);
    const QColor page = pal.color(QPalette::Window);
    // Lightness runs from 0 to 255. A link of 127 on a white page of 255 differs by 128 and keeps
    // its colour; on a page of 100 it differs by only 27, so the text colour is used.
    return std::abs(link.lightness() - page.lightness()) >= 64 ? link : pal.color(QPalette::WindowText);
}

}  // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent)
{
    // Comes first because CreateColumn picks the link's colour against the page colour set here.
    // FormCreate comes last because it writes to a label that CreateColumn makes.
    SetUpWindow();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(CreatePicture());
    row->addWidget(CreateColumn(), 1);
    FormCreate();
}

void TAboutBox::SetUpWindow()
{
    setWindowTitle(QString::fromUtf8("バージョン情報"));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(design::kAboutClient);
    // A page in the palette's text colours: white and black under a light
    // palette, as designed, and still readable under a dark one.
    setAutoFillBackground(true);
    QPalette pal = palette();
    // Window is the role the automatic fill paints with, and the one LinkColour later takes as the
    // page.
    pal.setColor(QPalette::Window, pal.color(QPalette::Base));
    pal.setColor(QPalette::WindowText, pal.color(QPalette::Text));
    setPalette(pal);
    setFont(design::FixedFont(design::kAboutFontPixels, design::kAboutFamily));
}

QWidget* TAboutBox::CreatePicture()
{
    Image1 = new QLabel(this);
    Image1->setFixedWidth(design::kAboutPictureWidth);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setPixmap(DrawAboutPicture(Image1->devicePixelRatioF()));
    return Image1;
}

// The name, the three memory lines and the link, top to bottom.
QWidget* TAboutBox::CreateColumn()
{
    pnlHeader = new QWidget(this);
    auto* column = new QVBoxLayout(pnlHeader);
    const int border = design::kAboutBorder;
    column->setContentsMargins(border, border, border, border);
    column->setSpacing(0);

    Panel1 = new QWidget(pnlHeader);
    Panel1->setFixedHeight(design::kAboutTitleHeight);
    auto* panelLayout = new QHBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    lblCopy = new QLabel(Panel1);
    lblCopy->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblCopy->setFont(design::FixedFont(design::kAboutTitleFontPixels, design::kAboutFamily));
    lblCopy->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    panelLayout->addWidget(lblCopy, 1);
    // Which build this is, beside the name, so that a report of a fault can say.
    lblVersion = new QLabel(QString::fromUtf8(kVersion), Panel1);
    lblVersion->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    panelLayout->addWidget(lblVersion);
    column->addWidget(Panel1);

    // The loop goes through the addresses of the member pointers, so that it fills the members
    // FormShow writes to. Their order here is their order on screen.
    for (QLabel** line : {&Label1, &Label2, &Label5}) {
        *line = FixedLabel(pnlHeader, design::kAboutLineHeight, Qt::AlignRight | Qt::AlignVCenter);
        column->addWidget(*line);
    }

    LblURL = new QLabel(QString::fromStdString(HomePage()), pnlHeader);
    LblURL->setAlignment(Qt::AlignCenter);
    QFont link = design::FixedFont(design::kAboutLinkFontPixels);
    link.setUnderline(true);
    LblURL->setFont(link);
    QPalette linkPalette = LblURL->palette();
    // The palette passed is the dialog's own, with the page colour already replaced.
    linkPalette.setColor(QPalette::WindowText, LinkColour(palette()));
    LblURL->setPalette(linkPalette);
    LblURL->setCursor(Qt::PointingHandCursor);
    LblURL->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    // A QLabel has no clicked signal, so the dialog watches its events in eventFilter.
    LblURL->installEventFilter(this);
    column->addWidget(LblURL, 1);
    return pnlHeader;
}

void TAboutBox::FormCreate() { lblCopy->setText(QString::fromStdString(ExeTitle())); }

void TAboutBox::FormShow()
{
    // One reading serves both lines, so their figures belong to the same moment. They stay as they
    // are until the next show.
    const TMemoryStatus m = GlobalMemoryStatus();
    const std::string phys = ByteSizeText(m.AvailPhys) + "/" + ByteSizeText(m.TotalPhys);
    const std::string page = ByteSizeText(m.AvailPageFile) + "/" + ByteSizeText(m.TotalPageFile);
    const int width = design::kAboutLineWidth;
    Label1->setText(FromCp932(AlignText("PHYSICAL:", phys, width, paRight)));
    Label2->setText(FromCp932(AlignText("PAGEFILE:", page, width, paRight)));
    Label5->setText(FromCp932(AlignInt("ALLOCMEMSIZE:", static_cast<std::int64_t>(HeapBytesInUse()), width, paRight)));
}

void TAboutBox::FormKeyDown(int key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_Escape)
        close();
}

std::string HomePage()
{
    if (*kHomePage != '\0')
        return kHomePage;
    const std::string installed = ExeFolder() + kDocFromBin + "/README.md";
    char resolved[PATH_MAX];
    // The file must be readable and its path resolvable to an absolute one without links or dot
    // segments; if either fails, the source's README is named instead.
    if (access(installed.c_str(), R_OK) == 0 && realpath(installed.c_str(), resolved) != nullptr)
        return std::string("file://") + resolved;
    return std::string("file://") + kSourceReadme;
}

bool IsWebAddress(const QString& address)
{
    // A file address, or a plain path with no scheme, gives false and is treated as local by
    // LblURLClick.
    const QString scheme = QUrl(address).scheme().toLower();
    return scheme == "http" || scheme == "https";
}

// A local README is shown here, read-only: handed to the desktop it could
// open in this very program (it takes text files) and replace the user's text.
void TAboutBox::LblURLClick()
{
    const QString address = LblURL->text();
    if (IsWebAddress(address)) {
        ShellOpen(address.toStdString());
        return;
    }
    const QUrl url(address);
    QFile file(url.isLocalFile() ? url.toLocalFile() : address);
    if (!file.open(QIODevice::ReadOnly))
        return;  // as a link the desktop cannot open: nothing happens
    // Made on the first successful opening and then reused. The dialog is its parent and so
    // deletes it, while the Qt::Window flag makes it a window of its own instead of a child drawn
    // inside the dialog.
    if (FReadme == nullptr) {
        FReadme = new QTextBrowser(this);
        FReadme->setWindowFlags(Qt::Window);
        FReadme->setWindowTitle(QFileInfo(file).fileName());
        FReadme->setOpenExternalLinks(false);
        // Stops the browser from following links itself. It still emits anchorClicked, whose
        // handler passes on web addresses and ignores other links, so the README stays on view.
        FReadme->setOpenLinks(false);
        connect(FReadme, &QTextBrowser::anchorClicked, this, [](const QUrl& link) {
            if (IsWebAddress(link.toString()))
                ShellOpen(link.toString().toStdString());
        });
        FReadme->resize(design::kReadmeSize);
    }
    // Set before the text, so that relative names in it, such as those of pictures, are looked up
    // in the README's folder.
    FReadme->setSearchPaths({QFileInfo(file).absolutePath()});
    FReadme->setMarkdown(QString::fromUtf8(file.readAll()));
    FReadme->show();
    FReadme->raise();
    FReadme->activateWindow();
}

void TAboutBox::showEvent(QShowEvent* event)
{
    FormShow();
    // Centred on the first show only; later ones leave the box where the user moved it. With
    // 1920x1040 available from 0,0 and a box of 400x200, the centres are 959,519 and 199,99, which
    // puts the corner at 760,420.
    if (!FShownBefore) {
        FShownBefore = true;
        if (const QScreen* screen = QApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
    QDialog::showEvent(event);
}

void TAboutBox::keyPressEvent(QKeyEvent* event)
{
    FormKeyDown(event->key(), event->modifiers());
    // QDialog has its own handling of Escape, which would act on a box FormKeyDown has already
    // closed. Other keys still get the usual dialog behaviour.
    if (event->key() != Qt::Key_Escape)
        QDialog::keyPressEvent(event);
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event)
{
    // The release is consumed here, and whatever else the link receives goes on to the base class.
    if (watched == LblURL && event->type() == QEvent::MouseButtonRelease) {
        LblURLClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace kelvoro
