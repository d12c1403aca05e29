// The windows, driven through Qt's offscreen platform: real widgets, real key
// events, no display.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QHelpEvent>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStringList>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "BuildInfo.h"
#include "LineReportModel.h"
#include "TestSupport.h"
#include "calc/iCalc.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/TextFile.h"
#include "rtl/Codec.h"
#include "ui/About.h"
#include "ui/AmountCorrections.h"
#include "ui/CommandLine.h"
#include "ui/Design.h"
#include "ui/InputLineItems.h"
#include "ui/InputMemo.h"
#include "ui/InputReport.h"
#include "ui/Main.h"
#include "ui/Pictures.h"
#include "ui/ReportView.h"
#include "ui/WindowParts.h"

using namespace kelvoro;
using P = TWindowParts;

namespace {

std::vector<QString> reports;
void CollectReport(QWidget*, const QString& text) { reports.push_back(text); }

std::string Get(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Each test starts without the two files, so none sees another's.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        unlink(DataFileName().c_str());
        unlink(SettingsFileName().c_str());
        unlink(ChangeFileExt(DataFileName(), ".fix").c_str());
        std::filesystem::remove_all(ChangeFileExt(DataFileName(), ".history"));
        reports.clear();
        SetErrorReporter(CollectReport);
    }
    void TearDown() override
    {
        unlink(DataFileName().c_str());
        unlink(SettingsFileName().c_str());
        unlink(ChangeFileExt(DataFileName(), ".fix").c_str());
    }
    // A key pressed in `to`, which has the focus; window commands apply.
    static void Key(QWidget* to, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        to->setFocus();
        QTest::keyClick(to, key, mods);
    }
    static QString Report(TMainForm& f) { return P::memOut(f)->toPlainText(); }
    // Shown, drawn, and the first intake (saved input, command line) done.
    static void Show(TMainForm& f)
    {
        f.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.FirstShowDone(); }));
    }
    // A caret at a character position of the input's text.
    static QTextCursor CursorAt(QPlainTextEdit* in, int position)
    {
        QTextCursor c(in->document());
        c.setPosition(position);
        return c;
    }
    // As a keyboard sends a key: the modifier's own press first, each event to
    // whichever widget has the focus at that moment.
    static void Typed(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        if (mods & Qt::ControlModifier)
            QTest::keyPress(QApplication::focusWidget(), Qt::Key_Control, mods);
        QTest::keyClick(QApplication::focusWidget(), key, mods);
        if (mods & Qt::ControlModifier)
            QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Control);
    }
};

TEST(TipRandom, SameOrderEveryRun)
{
    TTipRandom r;
    std::vector<int> draws;
    for (int i = 0; i < 12; ++i)
        draws.push_back(r.Next(3));
    EXPECT_EQ(draws, (std::vector<int>{0, 0, 2, 0, 0, 2, 0, 0, 1, 1, 0, 1}));
}

// Triggers the entry of the next context menu that opens, once the event loop
// runs, and closes the menu: how a test picks from a menu a right-click opens.
void ChooseWhenAMenuOpens(QTimer& timer, const char* utf8)
{
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [utf8] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* a : menu->actions())
                if (a->text() == QString::fromUtf8(utf8))
                    a->trigger();
            menu->close();
        }
    });
    timer.start(0);
}

TEST_F(MainWindow, FirstStartThenCtrlR)
{
    TMainForm f;
    Show(f);
    EXPECT_EQ(P::memIn(f)->toPlainText(), "");
    EXPECT_EQ(Report(f), "01234567890123456789");
    EXPECT_EQ(f.windowTitle(), QApplication::applicationDisplayName());
    Key(P::memIn(f), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(P::memIn(f)->toPlainText(), "0");
    EXPECT_TRUE(Report(f).contains("            0.000000\n")) << Report(f).toStdString();
}

TEST_F(MainWindow, TypingRecomputesAndKeysWorkInBothMemos)
{
    TMainForm f;
    Show(f);
    // Typed one character at a time (keyClicks knows Latin-1 only).
    for (QChar c : QString("１２０円×３"))
        QTest::sendKeyEvent(QTest::Click, P::memIn(f), Qt::Key_unknown, QString(c), Qt::NoModifier);
    QTest::keyClick(P::memIn(f), Qt::Key_Return);
    QTest::keyClicks(P::memIn(f), "10 20");
    EXPECT_EQ(f.Total(), 153);
    const QStringList lines = Report(f).split('\n');
    ASSERT_GE(lines.size(), 10);
    EXPECT_EQ(lines[3], "          120.000000");
    EXPECT_EQ(lines[8], "A.               153");
    // The report's caret ends at the end of its text.
    EXPECT_EQ(P::memOut(f)->Caret(), P::memOut(f)->End());
    EXPECT_FALSE(P::memOut(f)->HasSelection());
    EXPECT_EQ(P::memOut(f)->End().line, 10u);  // the empty line after ten report lines

    // A key in the report memo moves the focus to the input memo; Ctrl+R there
    // still replaces the input by the total.
    Key(P::memOut(f), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(P::memIn(f)->toPlainText(), "153");
    EXPECT_EQ(f.focusWidget(), P::memIn(f));
    // Ctrl+A selects the memo that got the key.
    Key(P::memOut(f), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(P::memOut(f)->SelectedText(), Report(f));
    // Ctrl+Delete empties the input, whichever memo got it.
    Key(P::memOut(f), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(P::memIn(f)->toPlainText(), "");
    EXPECT_EQ(f.Total(), 0);
    EXPECT_EQ(Report(f).split('\n').size(), 7);  // six lines and the last break
}

TEST_F(MainWindow, EscapeWithAnyModifiersClosesAndSaves)
{
    for (const Qt::KeyboardModifiers held :
         {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier),
          Qt::ControlModifier | Qt::AltModifier}) {
        unlink(DataFileName().c_str());
        TMainForm f;
        Show(f);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        f.SetInputText("4 5");
        Key(P::memOut(f), Qt::Key_Escape, held);
        EXPECT_FALSE(f.isVisible()) << held;
        EXPECT_EQ(Get(DataFileName()), "4 5") << held;  // saved at the close, not at the destruction
    }
}

TEST_F(MainWindow, SettingTheSameTextRecomputesNothing)
{
    TMainForm f;
    Show(f);
    f.SetInputText("1 2");
    const QString report = Report(f);
    P::memOut(f)->SetText("marker");
    f.SetInputText("1 2");
    EXPECT_EQ(Report(f), "marker");
    EXPECT_NE(report, "marker");
}

TEST_F(MainWindow, LayoutsKeepTheReportsBreadth)
{
    TMainForm f;
    f.resize(600, 500);
    Show(f);
    QApplication::processEvents();
    const int total = P::Split(f)->width() - P::Split(f)->handleWidth();
    P::Split(f)->setSizes({total - 220, 220});
    QApplication::processEvents();
    ASSERT_EQ(P::memOut(f)->width(), 220);
    P::tab(f)->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_EQ(P::Split(f)->orientation(), Qt::Vertical);
    EXPECT_EQ(P::memOut(f)->height(), 220);
    P::tab(f)->setCurrentIndex(0);
    QApplication::processEvents();
    EXPECT_EQ(P::Split(f)->orientation(), Qt::Horizontal);
    EXPECT_EQ(P::memOut(f)->width(), 220);
    // The splitter never shrinks the report below its minimum nor the input below 80.
    P::Split(f)->setSizes({10000, 1});
    QApplication::processEvents();
    EXPECT_GE(P::memOut(f)->width(), 170);
    P::Split(f)->setSizes({1, 10000});
    QApplication::processEvents();
    EXPECT_GE(P::memIn(f)->width(), 80);
}

TEST_F(MainWindow, DropsTakeTheFirstFile)
{
    const QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const std::string dir = temp.path().toStdString();
    std::ofstream(dir + "/a.txt", std::ios::binary) << "\x82\x50\x82\x4f 5";  // "１０ 5" in code page 932
    std::ofstream(dir + "/b.txt", std::ios::binary) << "99";
    mkfifo((dir + "/fifo").c_str(), 0600);

    TMainForm f;
    Show(f);
    f.TakeDrop({dir, dir + "/gone.txt", dir + "/a.txt", dir + "/b.txt"}, QPoint(50, 150));
    EXPECT_EQ(P::memIn(f)->toPlainText(), "１０ 5");
    EXPECT_EQ(f.Total(), 15);
    EXPECT_EQ(f.Files(), (std::vector<std::string>{dir + "/a.txt", dir + "/b.txt"}));
    EXPECT_EQ(f.Folders(), (std::vector<std::string>{dir}));
    EXPECT_EQ(f.DropPoint(), QPoint(50, 150));
    EXPECT_NE(f.DropTarget(), nullptr);

    // Folders only: nothing changes.
    f.TakeDrop({dir}, QPoint(1, 1));
    EXPECT_EQ(P::memIn(f)->toPlainText(), "１０ 5");
    // A file that cannot be read: the message, and the input stays.
    f.TakeDrop({dir + "/fifo"}, QPoint(1, 1));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], QString::fromStdString("ファイル " + dir + "/fifo は開けません."));
    EXPECT_EQ(P::memIn(f)->toPlainText(), "１０ 5");
    // A path longer than 255 bytes is cut there, and so names nothing.
    f.TakeDrop({dir + "/" + std::string(300, 'x')}, QPoint(1, 1));
    EXPECT_TRUE(f.Files().empty());
    // CR, LF and CR LF all end lines in the memo.
    std::ofstream(dir + "/lines.txt", std::ios::binary) << "1\r2\n3\r\n\r\n4\r";
    f.TakeDrop({dir + "/lines.txt"}, QPoint(1, 1));
    EXPECT_EQ(P::memIn(f)->toPlainText(), "1\n2\n3\n\n4\n");
    EXPECT_EQ(f.Total(), 10);
}

// Named on the command line or handed over by a second start: a path that
// names nothing is reported as a dropped one is not, a folder is skipped, and
// a file cut at a zero byte says so after it loads.
TEST_F(MainWindow, NamedFilesThatNameNothingOrHoldAZeroAreReported)
{
    const QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const std::string dir = temp.path().toStdString();
    std::ofstream(dir + "/zero.txt", std::ios::binary) << std::string("1080 x\0 1080", 12);
    TBaseForm::SetCommandLine({dir + "/gone.txt", dir, dir + "/zero.txt"});
    TMainForm f;
    Show(f);
    TBaseForm::SetCommandLine({});
    EXPECT_EQ(f.Total(), 1080);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], QString::fromStdString("ファイル " + dir + "/gone.txt は開けません."));
    EXPECT_TRUE(reports[1].contains(QString::fromStdString(dir + "/zero.txt"))) << reports[1].toStdString();
    EXPECT_TRUE(reports[1].contains(QString::fromUtf8("ゼロ"))) << reports[1].toStdString();
    reports.clear();
    f.TakeHandedPaths({dir + "/also-gone.txt"});
    EXPECT_EQ(reports,
              std::vector<QString>{QString::fromStdString("ファイル " + dir + "/also-gone.txt は開けません.")});
    EXPECT_EQ(f.Total(), 1080);
}

// A UTF-8 file with a stray byte loads as UTF-8, its full-width digits
// counted and its labels kept, and the window says how many bytes it replaced.
TEST_F(MainWindow, NearlyUtf8FileLoadsAsUtf8AndSaysWhatItReplaced)
{
    const QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const std::string path = temp.path().toStdString() + "/notes.txt";
    std::ofstream(path, std::ios::binary) << "昼食 １２０円\n小計 ３５０円\xFF\n電車 ２３０円\n";
    TMainForm f;
    Show(f);
    f.TakeDrop({path}, QPoint(1, 1));
    EXPECT_EQ(f.Total(), 700);
    EXPECT_EQ(P::memIn(f)->toPlainText().toStdString(), "昼食 １２０円\n小計 ３５０円\uFFFD\n電車 ２３０円\n");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].contains(QString::fromStdString(path))) << reports[0].toStdString();
    EXPECT_TRUE(reports[0].contains(QString::fromUtf8("UTF-8 でない 1 バイト"))) << reports[0].toStdString();
}

// Qt's own menu entries come in the desktop's language, with the program's own beside them.
TEST_F(MainWindow, QtsOwnMenuEntriesInTheDesktopsLanguage)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    ASSERT_TRUE(InstallQtTranslations()) << "qt6-translations-l10n holds qtbase_ja.qm";
    {
        TMainForm f;
        Show(f);
        std::unique_ptr<QMenu> menu(P::memIn(f)->createStandardContextMenu());
        QStringList texts;
        for (QAction* a : menu->actions())
            texts << a->text();
        EXPECT_FALSE(texts.join(' ').contains("Paste")) << texts.join(", ").toStdString();
        EXPECT_TRUE(texts.join(' ').contains(QString::fromUtf8("貼り付け"))) << texts.join(", ").toStdString();
    }
    QLocale::setDefault(before);
    InstallQtTranslations();  // back to the test's own language
}

TEST(CommandLine, QtsOptionsAreNoFiles)
{
    using V = std::vector<std::string>;
    const struct {
        V args, paths;
    } cases[] = {
        {{"a.txt", "b.txt"}, {"a.txt", "b.txt"}},
        {{"-stylesheet", "dark.qss", "notes.txt"}, {"notes.txt"}},
        {{"-style", "Fusion", "--platform", "xcb", "-style=Fusion", "-reverse", "x"}, {"x"}},
        {{"--", "-style", "-"}, {"-style", "-"}},
        {{"-"}, {"-"}},
        {{"-stylesheet"}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathsOf(c.args), c.paths) << ::testing::PrintToString(c.args);
}

TEST_F(MainWindow, TeardownSavesAndTheNextStartRestores)
{
    {
        TMainForm f;
        Show(f);
        f.SetInputText(QString::fromUtf8("合計 ｶﾞ 1+2\n🍣 3\u00A0kg"));
        P::tab(f)->setCurrentIndex(1);
        f.move(40, 30);
        f.resize(400, 420);
        f.close();  // which saves
    }
    const std::string ini = Get(SettingsFileName());
    EXPECT_EQ(ini.substr(0, ini.find("Top=")), "[TMainForm]\r\nTabIndex=1\r\n");
    EXPECT_NE(ini.find("Width=400\r\nHeight=420\r\n"), std::string::npos) << ini;
    EXPECT_EQ(Get(DataFileName()), "\xEF\xBB\xBF合計 ｶﾞ 1+2\r\n🍣 3\u00A0kg");  // the emoji needs UTF-8

    TMainForm g;
    Show(g);  // the saved input loads once the window is drawn
    EXPECT_EQ(P::memIn(g)->document()->toRawText(), QString::fromUtf8("合計 ｶﾞ 1+2\u2029🍣 3\u00A0kg"));
    EXPECT_EQ(g.Total(), 6);
    EXPECT_EQ(P::tab(g)->currentIndex(), 1);
    EXPECT_EQ(P::Split(g)->orientation(), Qt::Vertical);
    EXPECT_EQ(g.width(), 400);
}

TEST_F(MainWindow, UnwritableSavedInputIsReportedAndKeepsTheOldFile)
{
    {
        TMainForm f;
        f.SetInputText("old");
        f.close();
    }
    chmod(DataFileName().c_str(), 0444);
    {
        TMainForm f;
        Show(f);
        EXPECT_EQ(P::memIn(f)->toPlainText(), "old");
        f.SetInputText("new");
        f.resize(333, 333);
        f.close();
        // The message came while the window was whole, before its teardown.
        ASSERT_EQ(reports.size(), 1u);
    }
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], QString::fromStdString("ファイル " + DataFileName() + " を作成できません."));
    EXPECT_EQ(Get(DataFileName()), "old");
    // The bounds of that run were not stored either.
    EXPECT_EQ(TIniFile(SettingsFileName()).ReadInteger("TMainForm", "Width", 0), design::kMainBounds.width());
    chmod(DataFileName().c_str(), 0644);
}

TEST_F(MainWindow, StoredTabOutsideTheRangeKeepsTheReportRight)
{
    TIniFile(SettingsFileName()).WriteInteger("TMainForm", "TabIndex", 7);
    TMainForm f;
    EXPECT_EQ(P::tab(f)->currentIndex(), 0);
    EXPECT_EQ(P::Split(f)->orientation(), Qt::Horizontal);
}

TEST_F(MainWindow, PastedZeroBecomesABlankAndSurvivesTheNextStart)
{
    {
        TMainForm f;
        Show(f);
        QApplication::clipboard()->setText(QString::fromUtf16(u"12\u0000 34 5", 8));
        P::memIn(f)->setFocus();
        QTest::keyClick(P::memIn(f), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(P::memIn(f)->toPlainText(), "12  34 5");
        EXPECT_EQ(f.Total(), 51);
        // Nor from code.
        f.SetInputText(QString::fromUtf16(u"7\u00008", 3));
        EXPECT_EQ(P::memIn(f)->toPlainText(), "7 8");
        QTest::keyClick(P::memIn(f), Qt::Key_Z, Qt::ControlModifier);
        f.close();
    }
    TMainForm g;
    Show(g);
    EXPECT_EQ(P::memIn(g)->toPlainText(), "12  34 5");
    EXPECT_EQ(g.Total(), 51);
}

TEST_F(MainWindow, ReplacementsAreOneUndoStepAndCtrlRLeavesTheCaretAfterTheTotal)
{
    TMainForm f;
    Show(f);
    const QString typed = "1 2\n3";
    P::memIn(f)->setFocus();
    QTest::keyClicks(P::memIn(f), "1 2");
    QTest::keyClick(P::memIn(f), Qt::Key_Return);
    QTest::keyClicks(P::memIn(f), "3");
    ASSERT_EQ(P::memIn(f)->toPlainText(), typed);

    QTest::keyClick(P::memIn(f), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(P::memIn(f)->toPlainText(), "");
    QTest::keyClick(P::memIn(f), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(P::memIn(f)->toPlainText(), typed);
    EXPECT_EQ(f.Total(), 6);

    QTest::keyClick(P::memIn(f), Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(P::memIn(f), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(P::memIn(f)->toPlainText(), "6");
    QTest::keyClicks(P::memIn(f), "+1");
    EXPECT_EQ(P::memIn(f)->toPlainText(), "6+1");
    EXPECT_EQ(f.Total(), 7);
    QTest::keyClick(P::memIn(f), Qt::Key_Z, Qt::ControlModifier);  // the typing
    QTest::keyClick(P::memIn(f), Qt::Key_Z, Qt::ControlModifier);  // the replacement
    EXPECT_EQ(P::memIn(f)->toPlainText(), typed);

    const QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const std::string file = temp.filePath("a.txt").toStdString();
    std::ofstream(file, std::ios::binary) << "40 2";
    f.TakeDrop({file}, QPoint(1, 1));
    EXPECT_EQ(P::memIn(f)->toPlainText(), "40 2");
    QTest::keyClick(P::memIn(f), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(P::memIn(f)->toPlainText(), typed);
    EXPECT_EQ(f.Total(), 6);

    // Beyond the bound, a replacement clears the history instead of keeping both texts.
    f.SetInputText(QString(kUndoableReplaceChars, u'1'));
    EXPECT_FALSE(P::memIn(f)->document()->isUndoAvailable());
}

TEST_F(MainWindow, KeysInTheReportActOnTheReport)
{
    TMainForm f;
    f.resize(600, 500);
    Show(f);
    QApplication::setActiveWindow(&f);
    f.SetInputText("1 22 333");
    P::memIn(f)->selectAll();  // an input selection that Ctrl+C must not take
    QApplication::clipboard()->clear();
    // Drag over the first item line of the report.
    QWidget* port = P::memOut(f)->viewport();
    const QRect first = P::memOut(f)->CharacterRect(TTextPos{3, 0});
    const QRect last = P::memOut(f)->CharacterRect(TTextPos{3, 19});
    QTest::mousePress(port, Qt::LeftButton, {}, first.center() - QPoint(first.width() / 2 - 1, 0));
    QTest::mouseMove(port, last.center() + QPoint(last.width(), 0));
    QTest::mouseRelease(port, Qt::LeftButton, {}, last.center() + QPoint(last.width(), 0));
    ASSERT_EQ(P::memOut(f)->SelectedText(), "            1.000000");
    EXPECT_EQ(QApplication::focusWidget(), P::memOut(f));
    Typed(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "            1.000000");
    EXPECT_EQ(QApplication::focusWidget(), P::memIn(f));  // as any key in the report does

    // Page keys scroll the report, not the input.
    f.SetInputText(QString("1\n").repeated(500));
    QTest::mouseClick(port, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(QApplication::focusWidget(), P::memOut(f));
    ASSERT_GT(P::memOut(f)->verticalScrollBar()->value(), 0);  // the report ends in sight
    Typed(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(P::memOut(f)->verticalScrollBar()->value(), 0);
}

TEST_F(MainWindow, TheReportsEndStaysInSightAfterALayoutSwitch)
{
    TMainForm f;
    f.resize(600, 500);
    Show(f);
    f.SetInputText(QString("1\n").repeated(300));
    for (int index : {1, 0, 1}) {
        P::tab(f)->setCurrentIndex(index);
        QApplication::processEvents();
        EXPECT_TRUE(
            P::memOut(f)->viewport()->rect().contains(P::memOut(f)->CharacterRect(P::memOut(f)->End()).topLeft()))
            << "tab " << index;
    }
}

// The band scrolls the report no further than it must, and keeps the total
// in sight when both fit; a resize, a restore, a load, an undo and a layout
// switch leave the total in sight too. Read off the pane's visible lines.
TEST_F(MainWindow, TheTotalStaysInSightWhileEditing)
{
    const QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const std::string file = temp.filePath("long.txt").toStdString();
    std::ofstream(file, std::ios::binary) << QString("5 6\n").repeated(60).toStdString();
    for (int layout : {0, 1}) {
        SCOPED_TRACE(layout);
        TMainForm f;
        f.resize(500, 520);
        Show(f);
        P::tab(f)->setCurrentIndex(layout);
        QApplication::processEvents();
        TReportView* out = P::memOut(f);
        TInputMemo* in = P::memIn(f);
        const auto totalInSight = [&] {
            const std::size_t total = out->LineCount() - 3;
            return out->FirstVisibleLine() <= total && total <= out->LastVisibleLine();
        };
        const auto bandInSight = [&] {
            return out->Band() && out->FirstVisibleLine() <= *out->Band() && *out->Band() <= out->LastVisibleLine();
        };
        f.SetInputText(QString("1 2\n").repeated(80));
        ASSERT_TRUE(totalInSight());
        ASSERT_LT(out->LastVisibleLine() - out->FirstVisibleLine(), 100u) << "the report must be longer than the pane";
        // The caret two lines up, on an item whose line fits beside the total.
        in->setFocus();
        Typed(Qt::Key_End, Qt::ControlModifier);
        Typed(Qt::Key_Up);
        Typed(Qt::Key_Up);
        Typed(Qt::Key_Home);
        EXPECT_TRUE(bandInSight());
        EXPECT_TRUE(totalInSight());
        Typed(Qt::Key_9);
        EXPECT_TRUE(bandInSight());
        EXPECT_TRUE(totalInSight());
        // Far from the end, the band wins, and the view moves only as far as it must.
        Typed(Qt::Key_Home, Qt::ControlModifier);
        EXPECT_TRUE(bandInSight());
        EXPECT_EQ(out->FirstVisibleLine(), *out->Band());
        Typed(Qt::Key_End, Qt::ControlModifier);
        EXPECT_TRUE(totalInSight());

        f.resize(500, 400);
        QApplication::processEvents();
        EXPECT_TRUE(totalInSight()) << "after a resize";
        Typed(Qt::Key_R, Qt::ControlModifier);
        Typed(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(in->document()->blockCount(), 81);
        EXPECT_TRUE(totalInSight()) << "after Ctrl+R, Ctrl+Z";
        // Report text selected at its top, then the other layout.
        out->verticalScrollBar()->setValue(0);
        QTest::mousePress(out->viewport(), Qt::LeftButton, {}, QPoint(10, 8));
        QTest::mouseMove(out->viewport(), QPoint(60, 30));
        QTest::mouseRelease(out->viewport(), Qt::LeftButton, {}, QPoint(60, 30));
        ASSERT_TRUE(out->HasSelection());
        P::tab(f)->setCurrentIndex(1 - layout);
        QApplication::processEvents();
        EXPECT_TRUE(totalInSight()) << "after a layout switch";
        f.showMaximized();
        QApplication::processEvents();
        f.showMinimized();
        QApplication::processEvents();
        out->verticalScrollBar()->setValue(0);
        f.showMaximized();
        QApplication::processEvents();
        EXPECT_TRUE(totalInSight()) << "after a restore";
        f.showNormal();
        QApplication::processEvents();
        out->verticalScrollBar()->setValue(0);
        f.TakeDrop({file}, QPoint(1, 1));
        EXPECT_TRUE(totalInSight()) << "after a load";
    }
}

TEST_F(MainWindow, InputKeepsEightyPixelsFromTheFirstLayout)
{
    TMainForm f;
    f.resize(600, 500);
    Show(f);
    QApplication::processEvents();
    P::Split(f)->setSizes({1, 10000});
    QApplication::processEvents();
    EXPECT_GE(P::memIn(f)->width(), 80);
}

TEST_F(MainWindow, ATipStaysUntilItsReshow)
{
    TMainForm f;
    Show(f);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QTest::mouseMove(P::imgLogo(f), P::imgLogo(f)->rect().center());
    ASSERT_TRUE(P::imgLogo(f)->underMouse());
    QHelpEvent rest(QEvent::ToolTip, P::imgLogo(f)->rect().center(),
                    P::imgLogo(f)->mapToGlobal(P::imgLogo(f)->rect().center()));
    QApplication::sendEvent(P::imgLogo(f), &rest);
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QString::fromUtf8(Tips[0]));
    // Moving on the logo and resting again does not draw anew: the next tip
    // in the sequence (0, 0, 2, ...) only comes at the re-show.
    for (int i = 0; i < 3; ++i)
        QApplication::sendEvent(P::imgLogo(f), &rest);
    QTest::qWait(3300);
    EXPECT_EQ(QToolTip::text(), QString::fromUtf8(Tips[0]));  // the second draw
    QTest::qWait(3000);
    EXPECT_EQ(QToolTip::text(), QString::fromUtf8(Tips[2]));  // the third
    QToolTip::hideText();
}

TEST_F(MainWindow, EscapeClosesATipBeforeTheWindow)
{
    TMainForm f;
    Show(f);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    f.SetInputText("4 5");
    QToolTip::showText(P::memIn(f)->mapToGlobal(QPoint(5, 5)), "4", P::memIn(f)->viewport());
    ASSERT_TRUE(QToolTip::isVisible());
    Key(P::memIn(f), Qt::Key_Escape);
    EXPECT_FALSE(QToolTip::isVisible());
    EXPECT_TRUE(f.isVisible());
    Key(P::memIn(f), Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
}

TEST(FitBounds, MovesInsideAndShrinksOnlyAsNeeded)
{
    const QRect screen(0, 0, 1024, 600);
    const QSize minimum(292, 349);
    struct Case {
        QRect stored, expected;
    };
    const Case cases[] = {
        {{100, 50, 400, 500}, {100, 50, 400, 500}},    // fits: as stored
        {{0, 0, 1024, 600}, {0, 0, 1024, 600}},        // exactly the screen
        {{900, 400, 400, 500}, {624, 100, 400, 500}},  // moved back inside
        {{-300, -50, 400, 500}, {0, 0, 400, 500}},
        {{200, 100, 1900, 1100}, {0, 0, 1024, 600}},  // from a larger screen
        {{50, 50, 800, 900}, {50, 0, 800, 600}},      // only the height shrinks
        {{10, 10, 100, 100}, {10, 10, 100, 100}},     // small bounds are not grown here
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitBounds(c.stored, screen, minimum), c.expected) << c.stored.x() << "," << c.stored.y();
    // Never below the minimum, even on a screen smaller than it.
    EXPECT_EQ(FitBounds({0, 0, 400, 500}, {0, 0, 200, 200}, minimum), QRect(0, 0, 292, 349));
}

TEST_F(MainWindow, BoundsFromALargerScreenAreFittedToThisOne)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    TIniFile ini(SettingsFileName());
    ini.WriteInteger("TMainForm", "Left", available.right() - 100);
    ini.WriteInteger("TMainForm", "Top", available.bottom() - 100);
    ini.WriteInteger("TMainForm", "Width", available.width() + 500);
    ini.WriteInteger("TMainForm", "Height", 400);
    {
        TMainForm f;
        EXPECT_TRUE(available.contains(f.geometry())) << f.geometry().x() << "," << f.geometry().y();
        EXPECT_EQ(f.geometry().size(), QSize(available.width(), 400));
        Show(f);
        f.close();
    }
    // Fitted only to this screen: the bounds kept for the larger one stay.
    EXPECT_EQ(TIniFile(SettingsFileName()).ReadInteger("TMainForm", "Width", 0), available.width() + 500);
    EXPECT_EQ(TIniFile(SettingsFileName()).ReadInteger("TMainForm", "Left", 0), available.right() - 100);
    {
        TMainForm f;
        Show(f);
        f.resize(500, 380);  // the user's own size is kept
        f.close();
    }
    EXPECT_EQ(TIniFile(SettingsFileName()).ReadInteger("TMainForm", "Width", 0), 500);
}

// Closed maximised, the window keeps the place and size it comes back to.
TEST_F(MainWindow, AMaximisedCloseStoresTheNormalBounds)
{
    {
        TMainForm f;
        f.move(50, 60);
        f.resize(420, 400);
        Show(f);
        f.showMaximized();
        QApplication::processEvents();
        ASSERT_NE(f.size(), QSize(420, 400));
        f.close();
    }
    const TIniFile ini(SettingsFileName());
    EXPECT_EQ(ini.ReadInteger("TMainForm", "Left", 0), 50);
    EXPECT_EQ(ini.ReadInteger("TMainForm", "Top", 0), 60);
    EXPECT_EQ(ini.ReadInteger("TMainForm", "Width", 0), 420);
    EXPECT_EQ(ini.ReadInteger("TMainForm", "Height", 0), 400);
}

TEST_F(MainWindow, AnUnreadableSavedInputIsNotOverwrittenByAnEmptyInput)
{
    ASSERT_EQ(mkfifo(DataFileName().c_str(), 0600), 0);  // present, but no text to be read
    {
        TMainForm f;
        Show(f);
        EXPECT_EQ(P::memIn(f)->toPlainText(), "");
        f.close();
    }
    ASSERT_EQ(reports.size(), 1u);  // the cannot-open message at start, no other
    EXPECT_TRUE(reports[0].contains(QString::fromUtf8("は開けません"))) << reports[0].toStdString();
    struct stat st {};
    ASSERT_EQ(lstat(DataFileName().c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    unlink(DataFileName().c_str());
}

TEST(Pictures, LogoIsA16ColourBitmapWithItsLowerLeftColourClear)
{
    // At 1x and, for sharp 2x screens, with twice the pixels in the same place.
    for (const qreal ratio : {1.0, 2.0}) {
        const QPixmap pixmap = LogoPicture(ratio);
        EXPECT_EQ(pixmap.deviceIndependentSize(), QSizeF(225, 59));
        const QImage logo = pixmap.toImage();
        ASSERT_EQ(logo.size(), QSize(225, 59) * ratio);
        std::set<QRgb> colours;
        int clear = 0;
        for (int y = 0; y < logo.height(); ++y)
            for (int x = 0; x < logo.width(); ++x) {
                const QRgb c = logo.pixel(x, y);
                colours.insert(c);
                clear += qAlpha(c) == 0;
            }
        EXPECT_LE(colours.size(), 16u);
        EXPECT_EQ(qAlpha(logo.pixel(0, logo.height() - 1)), 0);
        EXPECT_GT(clear, logo.width() * logo.height() / 2);  // the background
        EXPECT_LT(clear, logo.width() * logo.height());      // and a picture on it
    }
    const QImage about = DrawAboutPicture(2).toImage();
    EXPECT_EQ(about.size(), QSize(134, 196));
    EXPECT_EQ(about.devicePixelRatio(), 2);
}

// The report the whole text gives, as the report pane shows it, and its total.
std::pair<QString, Number> WholeTextReport(const QPlainTextEdit* input)
{
    const QString text = input->toPlainText();
    std::string report;
    const Number total = CalcReport(Utf16ToCp932(Utf16Of(text), true), report, LocaleFormatSettings());
    return {QString::fromStdString(Cp932ToUtf8(WithoutTimeLine(report))).replace("\r\n", "\n"), total};
}

QString ShownWithoutTimeLine(const TReportView* view)
{
    QStringList lines = view->toPlainText().split(u'\n');
    lines.removeAt(1);
    return lines.join(u'\n');
}

// A file's report is that of the text the input pane holds, also where the
// pane holds a blank or a break otherwise than the file has it.
TEST_F(MainWindow, ALoadedFileIsReportedAsThePaneHoldsIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("input.txt").toStdString();
    TMainForm f;
    Show(f);
    for (const char* text :
         {"1 + 2\r\n3-\r\n-4\r\n\r\n5 * 6", "1\u00a0+\u00a02\u20283-\u20284\u2029-5\u00a0*\u20286"}) {
        std::ofstream(path, std::ios::binary) << text;
        f.TakeDrop({path}, QPoint(1, 1));
        const auto [whole, total] = WholeTextReport(P::memIn(f));
        EXPECT_EQ(ShownWithoutTimeLine(P::memOut(f)).toStdString(), whole.toStdString()) << text;
        EXPECT_EQ(f.Total(), total) << text;
    }
}

// A file's report is computed on a second thread while the input takes the
// text. Should that fail, the report is computed from the input instead, and
// standard error says why; a file the input holds already starts no thread.
TEST_F(MainWindow, ALoadFallsBackWhenItsSecondThreadFails)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("input.txt").toStdString();
    std::ofstream(path, std::ios::binary) << "1 + 2\n3 4\n1,980";
    TMainForm f;
    Show(f);
    int started = 0;
    P::Report(f).SetWholeReport(
        [&started](TLineReport::TLineReader, std::size_t, const TFormatSettings&) -> TLineReport {
            ++started;
            throw std::runtime_error("no memory left for the test");
        });
    testing::internal::CaptureStderr();
    f.TakeDrop({path}, QPoint(1, 1));
    f.TakeDrop({path}, QPoint(1, 1));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(started, 1);
    EXPECT_NE(said.find("no memory left for the test"), std::string::npos) << said;
    const auto [whole, total] = WholeTextReport(P::memIn(f));
    EXPECT_EQ(ShownWithoutTimeLine(P::memOut(f)).toStdString(), whole.toStdString());
    EXPECT_EQ(f.Total(), 991);  // 1,980 is two items
    EXPECT_EQ(total, 991);
}

// Edits of every kind a user makes, in random order, each through the keys
// or the commands the user has; after each, the report pane and the total
// are those of a calculation of the whole text.
TEST_F(MainWindow, EveryEditLeavesTheWholeTextReport)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(seed);
        const auto randomText = [&](std::size_t length) {
            std::u32string text;
            while (text.size() < length)
                text += rng() % 4 == 0 ? U"1234567.89"[rng() % 10] : kReportAlphabet[rng() % kReportAlphabet.size()];
            return QString::fromStdString(ToUtf8(text));
        };
        TMainForm f;
        Show(f);
        TInputMemo* in = P::memIn(f);
        f.SetInputText(randomText(2000));
        for (int step = 0; step < 80; ++step) {
            QTextCursor caret = in->textCursor();
            caret.setPosition(static_cast<int>(rng() % static_cast<unsigned>(in->document()->characterCount())));
            in->setTextCursor(caret);
            in->setFocus();
            switch (rng() % 9) {
            case 0:
            case 1: {  // typing, the line breaks included
                const char32_t c = kReportAlphabet[rng() % kReportAlphabet.size()];
                if (c == U'\n')
                    QTest::keyClick(in, Qt::Key_Return);
                else
                    QTest::sendKeyEvent(QTest::Click, in, Qt::Key_unknown,
                                        QString::fromStdString(ToUtf8(std::u32string(1, c))), Qt::NoModifier);
                break;
            }
            case 2:  // deleting, over line breaks too
                for (unsigned k = rng() % 5; k-- > 0;)
                    QTest::keyClick(in, rng() % 2 == 0 ? Qt::Key_Backspace : Qt::Key_Delete);
                break;
            case 3:  // a selection over lines replaced by a multi-line paste
                caret.movePosition(QTextCursor::Down, QTextCursor::KeepAnchor, static_cast<int>(rng() % 4));
                in->setTextCursor(caret);
                QApplication::clipboard()->setText(randomText(rng() % 400));
                QTest::keyClick(in, Qt::Key_V, Qt::ControlModifier);
                break;
            case 4: QTest::keyClick(in, Qt::Key_Delete, Qt::ControlModifier); break;
            case 5: QTest::keyClick(in, Qt::Key_R, Qt::ControlModifier); break;
            case 6:
            case 7: QTest::keyClick(in, rng() % 3 == 0 ? Qt::Key_Y : Qt::Key_Z, Qt::ControlModifier); break;
            default: {  // a file loaded, its lines ended by CR LF, LF or CR
                const std::string path = dir.filePath("input.txt").toStdString();
                std::string bytes = randomText(rng() % 3000).toStdString();
                // Now and then a character the pane's document holds otherwise.
                if (const char* odd[] = {"\u2028", "\u2029", "\u00a0"}; rng() % 3 == 0) {
                    std::size_t at = bytes.size() / 2;
                    while (at < bytes.size() && (bytes[at] & 0xC0) == 0x80)
                        ++at;
                    bytes.insert(at, odd[rng() % 3]);
                }
                const char* breaks[] = {"\r\n", "\n", "\r"};
                std::string file;
                for (char c : bytes)
                    file += c == '\n' ? breaks[rng() % 3] : std::string(1, c);
                std::ofstream(path, std::ios::binary) << file;
                f.TakeDrop({path}, QPoint(1, 1));
                break;
            }
            }
            const auto [whole, total] = WholeTextReport(in);
            ASSERT_EQ(ShownWithoutTimeLine(P::memOut(f)).toStdString(), whole.toStdString())
                << "seed " << seed << " step " << step;
            const Number shown = f.Total();
            ASSERT_TRUE(testing_support::SameBits(shown, total)) << "seed " << seed << " step " << step;
        }
        in->clear();
        in->document()->clearUndoRedoStacks();
    }
}

// A file large enough to load for a noticeable time shows the busy pointer
// while it loads and computes; a small one does not, and neither leaves it.
TEST_F(MainWindow, ALargeFileLoadsUnderTheBusyPointer)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string small = dir.filePath("small.txt").toStdString(), large = dir.filePath("large.txt").toStdString();
    std::ofstream(small, std::ios::binary) << "1 2 3\r\n";
    {
        std::ofstream out(large, std::ios::binary);
        for (int i = 0; i < 300000; ++i)
            out << "12.5 + 3\r\n";  // 3 MB
    }
    TMainForm f;
    Show(f);
    std::vector<bool> busyWhileComputing;
    QObject::connect(P::memIn(f), &QPlainTextEdit::textChanged, [&] {
        busyWhileComputing.push_back(QApplication::overrideCursor() != nullptr &&
                                     QApplication::overrideCursor()->shape() == Qt::WaitCursor);
    });
    f.TakeDrop({large}, QPoint(1, 1));
    f.TakeDrop({small}, QPoint(1, 1));
    EXPECT_EQ(busyWhileComputing, (std::vector<bool>{true, false}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(f.Total(), 6);
}

// A slow first intake waits until the window is on the screen, under the busy
// pointer; the caret then stands at the end whatever the text's size.
TEST_F(MainWindow, TheWindowShowsBeforeALargeFileLoads)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string large = dir.filePath("large.txt").toStdString();
    {
        std::ofstream out(large, std::ios::binary);
        for (int i = 0; i < 1000000; ++i)
            out << "12.5 + 3\n";  // 9 MB, over the undoable size as well
    }
    TBaseForm::SetCommandLine({large});
    TMainForm f;
    f.show();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(P::memIn(f)->toPlainText(), "");
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.FirstShowDone(); }));
    TBaseForm::SetCommandLine({});
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(f.Total(), 15500000);
    EXPECT_TRUE(P::memIn(f)->textCursor().atEnd());
    // A small file, undoable, puts the caret in the same place.
    const std::string small = dir.filePath("small.txt").toStdString();
    std::ofstream(small, std::ios::binary) << "1 2 3\n4";
    f.TakeDrop({small}, QPoint(1, 1));
    EXPECT_EQ(f.Total(), 10);
    EXPECT_TRUE(P::memIn(f)->textCursor().atEnd());
}

// Items of a line where the input pane shows them: the characters they take,
// and what the pane draws there.
TEST_F(MainWindow, ItemsAreMarkedWhereTheyStand)
{
    const QString line = QString::fromUtf8("売上 1,980円 2026/12/16 1/0 １２３");
    const std::vector<TLineItem> items = ShownItems(line);
    const char* texts[] = {"1", "980", "2026/12/16", "1/0", "１２３"};
    ASSERT_EQ(items.size(), std::size(texts));
    for (std::size_t k = 0; k < items.size(); ++k)
        EXPECT_EQ(line.mid(qsizetype(items[k].begin), qsizetype(items[k].end - items[k].begin)).toStdString(), texts[k])
            << k;
    EXPECT_EQ(items[0].hints, HintBit(THintKind::Comma));
    EXPECT_EQ(items[1].hints, HintBit(THintKind::Comma));
    EXPECT_EQ(items[2].hints, HintBit(THintKind::Date));
    EXPECT_EQ(items[3].error, TEvalError::ZeroDivide);

    TMainForm f;
    f.resize(900, 400);
    Show(f);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    f.SetInputText(line);
    TInputMemo* in = P::memIn(f);
    // The pane drawn with and without marks, in its font and then in one twice
    // as large: tints fill an item's box, a failed item is only underlined.
    for (const int pixels : {0, 2 * design::kMainFontPixels}) {
        SCOPED_TRACE(pixels);
        if (pixels != 0)
            in->setFont(design::FixedFont(pixels));
        P::MarkItems(f)->setChecked(true);
        const QImage on = in->viewport()->grab().toImage();
        P::MarkItems(f)->setChecked(false);
        const QImage off = in->viewport()->grab().toImage();
        const auto box = [&](const TLineItem& item) {
            return QRect(in->cursorRect(CursorAt(in, int(item.begin))).topLeft(),
                         in->cursorRect(CursorAt(in, int(item.end))).bottomLeft());
        };
        // The share of the box's upper half that the marks changed, and the
        // colour they gave its most common changed pixel.
        const auto upperHalf = [&](const TLineItem& item) {
            const QRect r = box(item);
            int changed = 0, all = 0;
            std::map<QRgb, int> colours;
            for (int y = r.top(); y < r.center().y(); ++y) {
                for (int x = r.left() + 1; x < r.right(); ++x, ++all) {
                    if (on.pixel(x, y) != off.pixel(x, y)) {
                        ++changed;
                        ++colours[on.pixel(x, y)];
                    }
                }
            }
            const auto most = std::max_element(colours.begin(), colours.end(),
                                               [](const auto& a, const auto& b) { return a.second < b.second; });
            return std::pair<double, QRgb>(all == 0 ? 0.0 : double(changed) / all,
                                           most == colours.end() ? 0 : most->first);
        };
        const auto [firstShare, firstTint] = upperHalf(items[0]);
        const auto [secondShare, secondTint] = upperHalf(items[1]);
        EXPECT_GT(firstShare, 0.5);
        EXPECT_GT(secondShare, 0.5);
        EXPECT_NE(firstTint, secondTint);  // neighbours are visibly two
        EXPECT_EQ(upperHalf(items[3]).first, 0.0);
        // The wavy line under the failed item, red.
        const QRect failed = box(items[3]);
        bool red = false;
        for (int y = failed.center().y(); y <= failed.bottom() && !red; ++y)
            for (int x = failed.left(); x < failed.right() && !red; ++x)
                red = qRed(on.pixel(x, y)) > 150 && qGreen(on.pixel(x, y)) < 120 && on.pixel(x, y) != off.pixel(x, y);
        EXPECT_TRUE(red);
    }
}

// Waits until `done` holds, at most two seconds.
template <typename Done>
bool WaitFor(Done done)
{
    for (int i = 0; i < 200 && !done(); ++i)
        QTest::qWait(10);
    return done();
}

TEST_F(MainWindow, AClickOnAReportLineSelectsItsItem)
{
    QString text;
    for (int i = 0; i < 100000; ++i)
        text += QString::fromUtf8("行%1 x %2\n").arg(i).arg(i * 3);
    TMainForm f;
    Show(f);
    f.SetInputText(text);
    TReportView* out = P::memOut(f);
    const auto click = [&](std::size_t line) {
        out->SetCaret(TTextPos{line, 0});
        out->EnsureCaretVisible();
        QTest::mouseClick(out->viewport(), Qt::LeftButton, {}, out->CharacterRect(TTextPos{line, 12}).center());
    };
    for (std::size_t item : {std::size_t{0}, std::size_t{100001}, std::size_t{199999}}) {
        P::memIn(f)->moveCursor(QTextCursor::Start);
        click(3 + item);
        const QString expected = QString::number(item % 2 == 0 ? item / 2 : 3 * (item / 2));
        EXPECT_TRUE(WaitFor([&] { return P::memIn(f)->textCursor().selectedText() == expected; })) << item;
        EXPECT_EQ(QApplication::focusWidget(), P::memIn(f));
    }
    // The total's line selects nothing; a drag still selects report text.
    P::memIn(f)->moveCursor(QTextCursor::Start);
    click(out->LineCount() - 3);
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    EXPECT_FALSE(P::memIn(f)->textCursor().hasSelection());
    const QPoint from = out->CharacterRect(TTextPos{out->LineCount() - 3, 0}).center();
    QTest::mousePress(out->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(out->viewport(), from + QPoint(60, 0));
    QTest::mouseRelease(out->viewport(), Qt::LeftButton, {}, from + QPoint(60, 0));
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    EXPECT_TRUE(out->HasSelection());
    EXPECT_FALSE(P::memIn(f)->textCursor().hasSelection());
    // A double-click on an item's line still selects a word of the report.
    const QPoint word = out->CharacterRect(TTextPos{3, 14}).center();
    QTest::mouseDClick(out->viewport(), Qt::LeftButton, {}, word);
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    EXPECT_EQ(out->SelectedText(), "0.000000");
    EXPECT_FALSE(P::memIn(f)->textCursor().hasSelection());
}

TEST_F(MainWindow, TheCaretOnAnItemBandsItsReportLine)
{
    TMainForm f;
    Show(f);
    f.SetInputText("a 12 b 7\nc 5");
    TInputMemo* in = P::memIn(f);
    const auto caretAt = [&](int position) {
        in->setTextCursor(CursorAt(in, position));
        return P::memOut(f)->Band();
    };
    EXPECT_EQ(caretAt(3), std::optional<std::size_t>(3));   // inside 12
    EXPECT_EQ(caretAt(8), std::optional<std::size_t>(4));   // just after 7
    EXPECT_EQ(caretAt(9), std::nullopt);                    // before c
    EXPECT_EQ(caretAt(11), std::optional<std::size_t>(5));  // before 5
    // After a calculation the band follows the caret.
    QTest::keyClick(in, Qt::Key_9);
    EXPECT_EQ(P::memOut(f)->Band(), std::optional<std::size_t>(5));
    EXPECT_TRUE(P::memOut(f)->toPlainText().split(u'\n')[5].endsWith("95.000000"));
}

// The model with no window: a bare document, edits passed on as the input
// pane passes them, and the selection the views would tell. It adds the
// selection up once per change, and answers a tip by place.
// A character beyond the BMP is two UTF-16 units in the pane and one
// character to the reading: its columns map both ways past it.
TEST(InputLineItems, ReadColumnsCountAPairOfSurrogatesOnce)
{
    const QString line = QString::fromUtf8("🍎 120 牛乳 198");
    ASSERT_EQ(line.indexOf(u'1'), 3);
    EXPECT_EQ(ReadColumn(line, 3), 2u);
    EXPECT_EQ(UnitOfReadColumn(line, 2), 3);
    for (const std::size_t column : {0u, 2u, 6u, 9u})
        EXPECT_EQ(ReadColumn(line, UnitOfReadColumn(line, column)), column);
    // The reading's number 198, found where the pane shows it.
    const TAmountReading reading = ReadAmounts(LineAsRead(line));
    ASSERT_EQ(reading.numbers.size(), 2u);
    EXPECT_EQ(line.mid(UnitOfReadColumn(line, reading.numbers[1].column), 3), "198");
}

// Corrections are written whole in a file of their own beside the saved
// input, read back as they were, and no file is left when there are none.
TEST(AmountCorrections, AFileKeepsEveryKindAndNoneLeavesNoFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("kelvoro.fix").toStdString();
    const std::string receipt = Utf8ToCp932("レジ袋 5円"), header = Utf8ToCp932("日付,出金,入金");
    TAmountCorrections fixes;
    fixes.SetNumber(0, receipt, 4, false);
    fixes.SetNumber(0, receipt, 4, true);  // the later choice wins
    fixes.LeaveLine(3, Utf8ToCp932("お釣り 648"));
    fixes.SumColumn(5, header, 2);
    ASSERT_TRUE(fixes.Save(path));

    TAmountCorrections read;
    EXPECT_EQ(read.Load(path), TAmountCorrections::TFound::Read);
    ASSERT_NE(read.Of(0, receipt), nullptr);
    EXPECT_EQ(read.Of(0, receipt)->numbers, (std::vector<std::pair<std::size_t, bool>>{{4, true}}));
    EXPECT_TRUE(read.Of(3, Utf8ToCp932("お釣り 648"))->leaveLine);
    EXPECT_EQ(read.Of(5, header)->sumField, std::optional<std::size_t>(2));
    EXPECT_EQ(read.ToBytes(), fixes.ToBytes());
    // Each holds on its own line, while the line's text is its own.
    EXPECT_EQ(read.Of(1, receipt), nullptr);
    EXPECT_EQ(read.Of(0, header), nullptr);

    // What a later save finds of the text decides what stays; nothing left, no file.
    read.Keep({receipt, "", "", Utf8ToCp932("お釣り 700"), "", header});
    EXPECT_NE(read.Of(0, receipt), nullptr);
    EXPECT_EQ(read.Of(3, Utf8ToCp932("お釣り 648")), nullptr);
    EXPECT_NE(read.Of(5, header), nullptr);
    // An edit above moves them; a line edited in place keeps its own, idle
    // while its text differs; a line split gives them to the new line of its
    // text, and one replaced otherwise loses them.
    const auto texts = [](std::vector<std::string> lines) {
        return [lines](std::size_t line) { return lines.at(line); };
    };
    read.ReplaceLines(1, 0, 2, texts({}));
    EXPECT_NE(read.Of(7, header), nullptr);
    read.ReplaceLines(0, 1, 1, texts({"10" + receipt}));
    EXPECT_NE(read.Of(0, receipt), nullptr);
    read.ReplaceLines(0, 1, 2, texts({"10", receipt}));
    EXPECT_EQ(read.Of(0, receipt), nullptr);
    EXPECT_NE(read.Of(1, receipt), nullptr);
    EXPECT_NE(read.Of(8, header), nullptr);
    read.ReplaceLines(1, 1, 2, texts({"", "", "x", "y"}));
    EXPECT_EQ(read.Of(1, receipt), nullptr);
    EXPECT_EQ(read.Of(2, receipt), nullptr);
    EXPECT_NE(read.Of(9, header), nullptr);
    // An older file's, kept by a line's text alone, hold on every line of it.
    std::ofstream(path, std::ios::binary) << R"({"corrections": [{"text": "お釣り 648", "leaveLine": true}]})";
    EXPECT_EQ(read.Load(path), TAmountCorrections::TFound::Read);
    EXPECT_NE(read.Of(2, Utf8ToCp932("お釣り 648")), nullptr);
    EXPECT_NE(read.Of(9, Utf8ToCp932("お釣り 648")), nullptr);
    read.Clear();
    ASSERT_TRUE(read.Save(path));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
    EXPECT_EQ(read.Load(path), TAmountCorrections::TFound::None);
    // A file that is not one reads as none, and says it could not be read.
    std::ofstream(path, std::ios::binary) << "not json";
    EXPECT_EQ(read.Load(path), TAmountCorrections::TFound::Unreadable);
    EXPECT_TRUE(read.Empty());
}

TEST(InputReport, OnABareDocumentAddsUpWhatItIsToldAndTipsByPlace)
{
    QTextDocument doc;
    TInputReport report(&doc);
    QObject::connect(&doc, &QTextDocument::contentsChange,
                     [&](int position, int, int added) { report.Edited(position, added); });
    QObject::connect(&doc, &QTextDocument::contentsChanged, [&] { report.Calculate(); });
    int told = 0;
    QObject::connect(&report, &TInputReport::SelectionChanged, [&] { ++told; });
    QTextCursor(&doc).insertText("10 20 1/0 30\n40 50");
    ASSERT_TRUE(report.Current());
    ASSERT_EQ(report.ItemCount(), 6u);

    const struct {
        const char* what;
        int from, to;
        std::optional<std::pair<std::size_t, std::size_t>> lines;  // the report's, told after the input's
        std::size_t first, count, cut, failed;
        Number total;
    } cases[] = {
        {"from before 20 to before 50", 3, 16, std::nullopt, 1, 4, 0, 1, 90},
        {"into 50", 3, 17, std::nullopt, 1, 4, 1, 1, 90},
        {"inside 1/0 and 30 on one line", 7, 11, std::nullopt, 3, 0, 2, 0, 0},
        {"the report's lines of 30 and 40, upwards", 5, 5, std::pair<std::size_t, std::size_t>(7, 6), 3, 2, 0, 0, 70},
        {"the input's selection before the report's", 0, 5, std::pair<std::size_t, std::size_t>(3, 8), 0, 2, 0, 0, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = told;
        report.SetInputSelection(c.from, c.to, c.to);
        report.SetReportSelection(c.lines);
        EXPECT_GT(told, before);
        ASSERT_TRUE(report.Selection().has_value());
        EXPECT_EQ(report.Selection()->first, c.first);
        EXPECT_EQ(report.Selection()->count, c.count);
        EXPECT_EQ(report.Selection()->cut, c.cut);
        EXPECT_EQ(report.SelectionSum().failed, c.failed);
        EXPECT_EQ(report.SelectionSum().total, c.total);
        EXPECT_EQ(report.ShownTotal(), c.total);
        // Told the same again, it adds nothing up and says nothing.
        const int after = told;
        report.SetInputSelection(c.from, c.to, c.to);
        report.SetReportSelection(c.lines);
        EXPECT_EQ(told, after);
    }

    // No selection: the whole total, and the band on the caret's item, which
    // follows an edit that moves no caret.
    report.SetReportSelection(std::nullopt);
    report.SetInputSelection(18, 18, 18);  // just after 50
    EXPECT_FALSE(report.Selection().has_value());
    EXPECT_EQ(report.ShownTotal(), report.Total());
    ASSERT_TRUE(report.Band().has_value());
    EXPECT_EQ(report.Band()->first, TLineReport::kItemLinesStart + 5);
    const int before = told;
    QTextCursor(&doc).insertText("7 ");  // "7 10 20 ...": every item one further
    EXPECT_GT(told, before);
    report.SetInputSelection(20, 20, 20);
    EXPECT_EQ(report.Band()->first, TLineReport::kItemLinesStart + 6);

    // Tips by place: a value, a failure's reason, a hint; nothing where no item is.
    doc.setPlainText(QString::fromUtf8("1,980 1/0\n(8"));
    // The amount reading says how it read the numbers first.
    EXPECT_EQ(report.Tip({0, 1}, true).toStdString(),
              "980.000000\n金額 1,980 として数えています。\nカンマで数が分かれています。カンマを消すと 1980 です。");
    EXPECT_EQ(report.Tip({0, 1}, false).toStdString(), "980.000000\n金額 1,980 として数えています。");
    EXPECT_EQ(report.Tip({0, 2}, true).toStdString(), "[1/0]\n数量なので金額に入れていません。\n0 で割っています。");
    EXPECT_EQ(report.Tip({1, 0}, true).toStdString(), "[(8]\n数量なので金額に入れていません。\n閉じ括弧がありません。");
    EXPECT_EQ(report.Tip({1, 1}, true), QString());
    EXPECT_EQ(report.Tip({2, 0}, true), QString());
}

// An edit that leaves many lines to read for money (a paste, an undo of a
// whole text) has them read on the second thread: the report is the input's
// at once, the reading follows, and the edits made meanwhile are read once
// it is adopted. What it gives is what reading here gives.
TEST(InputReport, AReadingOfManyLinesIsMadeAwayAndTheEditsMeanwhileReadAfter)
{
    QTextDocument doc;
    TInputReport report(&doc);
    QObject::connect(&doc, &QTextDocument::contentsChange,
                     [&](int position, int, int added) { report.Edited(position, added); });
    QObject::connect(&doc, &QTextDocument::contentsChanged, [&] { report.Calculate(); });
    int changed = 0;
    QObject::connect(&report, &TInputReport::ReadingChanged, [&] { ++changed; });
    report.SetAwayLines(50);
    const QString notes = QString::fromUtf8("昼食 850\n電車 230\n2026/12/16 会費 3000\n").repeated(40);
    QTextCursor(&doc).insertText(notes);
    EXPECT_TRUE(report.Current());
    EXPECT_FALSE(report.MeantCurrent());
    // Typed meanwhile: the reading under way is of a text that is no more.
    QTextCursor end(&doc);
    end.movePosition(QTextCursor::End);
    end.insertText(QString::fromUtf8("雑誌 680"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return report.MeantCurrent(); }, 10000));
    EXPECT_GE(changed, 1);
    EXPECT_EQ(report.Meant().total.Text(), "163880");  // 40 × 4080 + 680
    EXPECT_EQ(report.NumbersOf(120).size(), 1u);
    // Read here, the same.
    report.SetAwayLines(SIZE_MAX);
    QTextCursor(&doc).insertText(" ");
    EXPECT_TRUE(report.MeantCurrent());
    EXPECT_EQ(report.Meant().total.Text(), "163880");

    // A text put in whole is read away while the document takes it.
    report.SetAwayLines(50);
    report.PutText(notes, [&] { doc.setPlainText(notes); });
    EXPECT_TRUE(report.Current());
    ASSERT_TRUE(QTest::qWaitFor([&] { return report.MeantCurrent(); }, 10000));
    EXPECT_EQ(report.Meant().total.Text(), "163200");
}

// Long lines are read away as many lines are, and the report going (the
// window closing) stops that reading: it waits for no more than the piece
// under way, however much is left.
TEST(InputReport, ALongLinesReadingAwayStopsWhenTheReportGoes)
{
    const QString line = QString("1 ").repeated(1 << 16);  // 128 KB: two pieces
    const QString text = QStringList(16, line).join('\n');
    const std::thread::id window = std::this_thread::get_id();
    std::atomic<bool> started = false, closing = false;
    std::atomic<std::size_t> lines = 0;  // read away: the corrections are asked once a line
    bool began = false;
    {
        QTextDocument doc;
        TInputReport report(&doc);
        report.SetCorrections(
            [&](std::size_t, std::string_view) -> const TLineCorrection* {
                if (std::this_thread::get_id() == window)
                    return nullptr;
                ++lines;
                started = true;
                while (!closing)  // the first line is under way as the report goes
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return nullptr;
            },
            {});
        report.PutText(text, [&] { doc.setPlainText(text); });
        EXPECT_FALSE(report.MeantCurrent());
        began = QTest::qWaitFor([&] { return started.load(); }, 10000);
        closing = true;
    }
    ASSERT_TRUE(began);
    EXPECT_LT(lines.load(), 3u);
}

// Closed while a long line is read away: the window does not wait for the
// reading, and the input is saved whole.
TEST_F(MainWindow, ClosedWhileALongLineIsReadTheInputIsSavedWhole)
{
    const QString line = QString::fromUtf8("1 ２ 3,000円 ").repeated(1 << 15);  // 360 Ki characters on one line
    {
        TMainForm f;
        Show(f);
        P::Report(f).SetAwayLines(1000);  // the line weighs as 5,760 lines
        f.SetInputText(line);
        EXPECT_FALSE(P::Report(f).MeantCurrent()) << "the reading is away as the window closes";
        f.close();
    }
    EXPECT_TRUE(LoadTextFile(DataFileName(), "\n") == line.toStdString());
}

// Amounts that add up past what the sum holds: the bar says so, and Ctrl+Shift+C copies no wrong total.
TEST_F(MainWindow, AMeantTotalThatOverflowsIsSaidNotShown)
{
    TMainForm f;
    Show(f);
    f.SetInputText(QString::fromUtf8("999,999,999,999,999,999円×999,999,999,999,999,999\n0.000001円"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return P::stsBar(f)->text().startsWith(QString::fromUtf8("金額の合計 桁あふれ")); }, 5000))
        << P::stsBar(f)->text().toStdString();
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    Key(P::memIn(f), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

// The status bar: the items, the failed ones and the total; with a selection
// made by keys in the input, the items wholly inside it, added as the report
// adds, and those it cuts; their report lines banded.
TEST_F(MainWindow, TheStatusBarTellsTheSelectionsItemsAndTotal)
{
    TMainForm f;
    Show(f);
    TInputMemo* in = P::memIn(f);
    const auto bar = [&] { return P::stsBar(f)->text().toStdString(); };
    f.SetInputText("10 20 1/0 30\n40 50");
    EXPECT_EQ(bar(), "金額の合計 80　要確認 5　｜　項目 6（失敗 1）　計算の合計 150");
    in->setTextCursor(CursorAt(in, 3));  // before 20
    in->setFocus();
    QTest::keyClick(in, Qt::Key_Down, Qt::ShiftModifier);  // to before 50: line 1, column 3
    EXPECT_EQ(bar(),
              "金額の合計 80　要確認 5　｜　項目 6（失敗 1）　計算の合計 150　｜　選択 金額の合計 30　項目 4（失敗 "
              "1）　計算の合計 90");
    EXPECT_EQ(P::memOut(f)->Band(), std::optional<std::size_t>(TLineReport::kItemLinesStart + 1));
    EXPECT_EQ(P::memOut(f)->BandCount(), 4u);
    QTest::keyClick(in, Qt::Key_Right, Qt::ShiftModifier);  // into 50
    EXPECT_EQ(bar(),
              "金額の合計 80　要確認 5　｜　項目 6（失敗 1）　計算の合計 150　｜　選択 金額の合計 30　項目 4（失敗 "
              "1）　計算の合計 90　途中で切れた 1 項目を除く");
    QTest::keyClick(in, Qt::Key_Right);  // no selection: the report again
    EXPECT_EQ(bar(), "金額の合計 80　要確認 5　｜　項目 6（失敗 1）　計算の合計 150");
    EXPECT_EQ(P::memOut(f)->BandCount(), 1u);  // the caret's item, 50

    // A selection in the report: the item lines it touches.
    TReportView* out = P::memOut(f);
    out->SetCaret({TLineReport::kItemLinesStart + 3, 0});
    out->SetCaret({TLineReport::kItemLinesStart + 4, 2}, true);
    EXPECT_EQ(
        bar(),
        "金額の合計 80　要確認 5　｜　項目 6（失敗 1）　計算の合計 150　｜　選択 金額の合計 30　項目 2　計算の合計 70");
}

// Pasted as a user pastes (Ctrl+V), over the selection or at the caret.
void Paste(TInputMemo* in, const QString& text)
{
    QApplication::clipboard()->setText(text);
    in->setFocus();
    QTest::keyClick(in, Qt::Key_V, Qt::ControlModifier);
}

// Right-clicks the input at a character position and picks `entry` from the menu.
void ChooseAt(TInputMemo* in, int position, const char* entry)
{
    QTimer timer;
    ChooseWhenAMenuOpens(timer, entry);
    QTextCursor c(in->document());
    c.setPosition(position);
    const QPoint at = in->cursorRect(c).center() + QPoint(2, 0);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, in->viewport()->mapToGlobal(at));
    QApplication::sendEvent(in->viewport(), &event);
}

QString BarText(const TMainForm& f) { return P::stsBar(f)->text(); }

// The entries of the input's menu at a character position.
QStringList MenuAt(TInputMemo* in, int position)
{
    QStringList entries;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (const QAction* a : menu->actions())
                entries.append(a->text());
            menu->close();
        }
    });
    timer.start(0);
    QTextCursor c(in->document());
    c.setPosition(position);
    const QPoint at = in->cursorRect(c).center() + QPoint(2, 0);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, in->viewport()->mapToGlobal(at));
    QApplication::sendEvent(in->viewport(), &event);
    return entries;
}

// A pasted receipt: the bar leads with what the shopper paid and says it is
// the receipt's own total, with no action; the numbers left out are struck
// through, and their tips say why.
TEST_F(MainWindow, AReceiptShowsItsMeantTotalAgreeingWithItsOwn)
{
    TMainForm f;
    Show(f);
    TInputMemo* in = P::memIn(f);
    Paste(in, QString::fromUtf8("2026/12/16 スーパー\n牛乳 198\n食パン 158\n値引 -30\n小計 ¥326\n外税 26\n"
                                "合計 ¥352\nお預り 1,000\nお釣り 648"));
    EXPECT_TRUE(BarText(f).startsWith(QString::fromUtf8("金額の合計 352　文中の合計と一致　｜　項目 ")))
        << BarText(f).toStdString();
    const std::vector<TAmountSheet::TMark> date = P::Report(f).MarksOf(0), milk = P::Report(f).MarksOf(1);
    ASSERT_FALSE(date.empty());
    ASSERT_FALSE(milk.empty());
    EXPECT_EQ(date[0].reading, TReading::Date);
    EXPECT_EQ(milk[0].reading, TReading::Amount);
    EXPECT_NE(P::Report(f).Tip({0, 0}, true).indexOf(QString::fromUtf8("日付なので金額に入れていません。")), -1)
        << P::Report(f).Tip({0, 0}, true).toStdString();

    // A total that differs says by how much; one counted in place of the
    // numbers that miss it says so too.
    in->selectAll();
    Paste(in, QString::fromUtf8("パン 220\nお茶 110\n合計 だいたい300"));
    EXPECT_TRUE(BarText(f).startsWith(QString::fromUtf8("金額の合計 330　文中の合計 300 より 30 多い")))
        << BarText(f).toStdString();
    in->selectAll();
    Paste(in, QString::fromUtf8("パン 220\nお茶 110\n合計 300"));
    EXPECT_TRUE(
        BarText(f).startsWith(QString::fromUtf8("金額の合計 300　文中の合計 300 を使用（数の和はこれより 30 多い）")))
        << BarText(f).toStdString();
}

// The corrections' entries name the number they act on as it is written;
// undoing them all says how many there are and is offered only where there
// are some. A number corrected by hand carries a corner mark, and its tip says
// the hand decided it.
TEST_F(MainWindow, TheCorrectionsMenuNamesItsNumberAndAHandCorrectionLooksCorrected)
{
    TMainForm f;
    Show(f);
    TInputMemo* in = P::memIn(f);
    const QString notes = QString::fromUtf8("昼食 ¥1,980\n電車 230\n単価 @150\n");
    Paste(in, notes);
    const int lunch = static_cast<int>(notes.indexOf(QString::fromUtf8("1,980"))) + 1;
    const int price = static_cast<int>(notes.indexOf(QString::fromUtf8("@150"))) + 2;
    const auto has = [](const QStringList& menu, const char* entry) { return menu.contains(QString::fromUtf8(entry)); };
    const auto undoAll = [](const QStringList& menu) {
        return menu.filter(QString::fromUtf8("金額の修正をすべて取り消す")).join(u'|').toStdString();
    };
    QStringList menu = MenuAt(in, lunch);
    EXPECT_TRUE(has(menu, "¥1,980 を金額に入れない")) << menu.join(u'|').toStdString();
    EXPECT_TRUE(has(menu, "この行を金額に入れない"));
    EXPECT_EQ(undoAll(menu), "");
    menu = MenuAt(in, price);
    EXPECT_TRUE(has(menu, "150 を金額に入れる")) << menu.join(u'|').toStdString();

    ChooseAt(in, lunch, "¥1,980 を金額に入れない");
    ChooseAt(in, price, "150 を金額に入れる");
    EXPECT_TRUE(BarText(f).startsWith(QString::fromUtf8("金額の合計 380　｜"))) << BarText(f).toStdString();
    menu = MenuAt(in, lunch);
    EXPECT_TRUE(has(menu, "¥1,980 を金額に入れる")) << menu.join(u'|').toStdString();
    EXPECT_EQ(undoAll(menu), "金額の修正をすべて取り消す (2 件)");

    // The tips and the marks of the two hand corrections; the line between has neither.
    const std::vector<std::pair<std::size_t, const char*>> tips = {{0, "手で金額から外しました。"},
                                                                   {2, "手で金額に入れました。"}};
    for (const auto& [line, tip] : tips) {
        const std::vector<TAmountSheet::TMark> marks = P::Report(f).MarksOf(line);
        ASSERT_FALSE(marks.empty());
        EXPECT_TRUE(marks.back().hand) << line;
        const QString shown = P::Report(f).Tip({line, 0}, true) + P::Report(f).Tip({line, 1}, true);
        EXPECT_TRUE(shown.contains(QString::fromUtf8(tip))) << shown.toStdString();
    }
    EXPECT_FALSE(P::Report(f).MarksOf(1)[0].hand);
    // The corner is painted over the top right of the number, in its colour.
    QTextCursor end(in->document());
    end.setPosition(static_cast<int>(notes.indexOf(QString::fromUtf8("\n"))));
    QApplication::processEvents();
    const QImage shot = in->viewport()->grab().toImage();
    const QRect at = in->cursorRect(end);
    const qreal ratio = shot.devicePixelRatio();
    EXPECT_EQ(
        shot.pixelColor(QPoint(static_cast<int>((at.left() - 1) * ratio), static_cast<int>((at.top() + 1) * ratio))),
        design::clHandMark);

    ChooseAt(in, 1, "金額の修正をすべて取り消す (2 件)");
    EXPECT_TRUE(BarText(f).startsWith(QString::fromUtf8("金額の合計 2,210　要確認 1　｜"))) << BarText(f).toStdString();
    EXPECT_EQ(undoAll(MenuAt(in, lunch)), "");
}

// A correction is a step of the input's undo history, in its turn among
// the edits: typed, picked, typed, Ctrl+Z undoes each in reverse and Ctrl+Y
// redoes them; undoing every correction is a step too.
TEST_F(MainWindow, ACorrectionIsUndoneAndRedoneInItsTurnAmongTheEdits)
{
    TMainForm f;
    Show(f);
    TInputMemo* in = P::memIn(f);
    const QString notes = QString::fromUtf8("昼食 850\n電車 230\n会費 3000\n");
    Paste(in, notes);
    const auto bar = [&](const char* start) {
        return BarText(f).startsWith(QString::fromUtf8(start)) ? QString::fromUtf8(start) : BarText(f);
    };
    in->setTextCursor(CursorAt(in, static_cast<int>(notes.size())));
    QTest::keyClicks(in, "1200");
    ChooseAt(in, static_cast<int>(notes.indexOf(QString::fromUtf8("3000"))) + 1, "3000 を金額に入れない");
    QTest::keyClicks(in, " 5");
    const struct {
        const char* text;
        const char* bar;
    } steps[] = {
        {"1200 5", "金額の合計 2,285　｜"},
        {"1200", "金額の合計 2,280　｜"},
        {"1200", "金額の合計 5,280　｜"},
        {"", "金額の合計 4,080　｜"},
    };
    const auto at = [&](const auto& step) {
        EXPECT_EQ(in->toPlainText(), notes + step.text);
        EXPECT_EQ(bar(step.bar), QString::fromUtf8(step.bar));
    };
    at(steps[0]);
    for (std::size_t i = 1; i < std::size(steps); ++i) {
        QTest::keyClick(in, Qt::Key_Z, Qt::ControlModifier);
        at(steps[i]);
    }
    for (std::size_t i = std::size(steps) - 1; i-- > 0;) {
        QTest::keyClick(in, Qt::Key_Y, Qt::ControlModifier);
        at(steps[i]);
    }
    EXPECT_EQ(P::Report(f).MarksOf(2)[0].reading, TReading::Excluded);

    ChooseAt(in, 1, "金額の修正をすべて取り消す (1 件)");
    EXPECT_EQ(bar("金額の合計 5,285　｜"), QString::fromUtf8("金額の合計 5,285　｜"));
    QTest::keyClick(in, Qt::Key_Z, Qt::ControlModifier);
    at(steps[0]);
    EXPECT_EQ(P::Report(f).MarksOf(2)[0].reading, TReading::Excluded);
}

// Receipts pasted one after the other, two blank lines apart: each is
// weighed against its own total, and the bar names the one that differs.
TEST_F(MainWindow, PastedReceiptsAreEachCheckedAgainstTheirOwnTotal)
{
    TMainForm f;
    Show(f);
    TInputMemo* in = P::memIn(f);
    const QString a = QString::fromUtf8("牛乳 198\n食パン 158\n合計 ¥356\nお預り 1,000\nお釣り 644\n\n\n");
    const QString b = QString::fromUtf8("パン 220\nお茶 110\n合計 330\n\n\n");
    const QString bShort = QString::fromUtf8("パン 220\nお茶 110\n合計 300\n\n\n");
    const struct {
        QString text;
        const char* bar;
    } cases[] = {
        {a, "金額の合計 356　文中の合計と一致　｜"},
        {a + b, "金額の合計 686　文中の合計 2 件と一致　｜"},
        {a + b + a, "金額の合計 1,042　文中の合計 3 件と一致　｜"},
        {bShort, "金額の合計 300　文中の合計 300 を使用（数の和はこれより 30 多い）　要確認 3　｜"},
        {a + bShort + b,
         "金額の合計 986　文中の合計 300 を使用（数の和はこれより 30 多い）（3 件中 2 件一致）　要確認 5　｜"},
    };
    for (const auto& c : cases) {
        in->selectAll();
        Paste(in, c.text);
        EXPECT_TRUE(BarText(f).startsWith(QString::fromUtf8(c.bar))) << BarText(f).toStdString();
    }
}

// Where no stated total vouches for the reading, the bar says after the
// meant total how many numbers were read from their words or the lines
// around them; where every stated total agrees it stays quiet.
TEST_F(MainWindow, TheBarSaysHowManyNumbersToCheckWhereNoStatedTotalAgrees)
{
    TMainForm f;
    Show(f);
    TInputMemo* in = P::memIn(f);
    const struct {
        const char* text;
        const char* bar;
    } cases[] = {
        {"昼食 850\n電車 230", "金額の合計 1,080　｜"},
        {"りんご 3個 360円\n小計 360円", "金額の合計 360　要確認 2　｜"},
        {"パン 220\nお茶 110\n3個\n合計 330", "金額の合計 330　文中の合計と一致　｜"},
        {"パン 220\nお茶 110\n3個\n合計 だいたい300", "金額の合計 330　文中の合計 300 より 30 多い　要確認 1　｜"},
    };
    for (const auto& c : cases) {
        in->selectAll();
        Paste(in, QString::fromUtf8(c.text));
        EXPECT_TRUE(BarText(f).startsWith(QString::fromUtf8(c.bar))) << c.text << "\n" << BarText(f).toStdString();
    }
    // The first-start window's bar has the short words; 要確認 stays whole in them.
    f.resize(design::kMainBounds.size());
    in->selectAll();
    Paste(in, QString::fromUtf8(cases[1].text));
    QApplication::processEvents();
    const QString shown = P::stsBar(f)->ShownLines().join(u' ');
    EXPECT_TRUE(shown.startsWith(QString::fromUtf8("金額 360 要確認2"))) << shown.toStdString();
    in->selectAll();
    Paste(in, QString::fromUtf8(cases[3].text));

    // Corrected by hand, the number is the user's word: no longer to check.
    const int count = static_cast<int>(in->toPlainText().indexOf(u'3'));
    ChooseAt(in, count + 1, "3 を金額に入れる");
    EXPECT_TRUE(BarText(f).startsWith(QString::fromUtf8("金額の合計 333　文中の合計 300 より 33 多い　｜")))
        << BarText(f).toStdString();
}

// Money handed over and its change settle a receipt but are no total: their
// tips say so in their own words.
TEST_F(MainWindow, ChangeIsNoTotalLine)
{
    TMainForm f;
    Show(f);
    TInputMemo* in = P::memIn(f);
    Paste(in, QString::fromUtf8("牛乳 198\n食パン 158\n合計 ¥356\nお預り 1,000\nお釣り 644"));
    for (const std::size_t line : {3u, 4u}) {
        const QString tip = P::Report(f).Tip({line, 0}, true);
        EXPECT_TRUE(tip.contains(QString::fromUtf8("お預り・お釣りなので金額に入れていません。"))) << tip.toStdString();
        EXPECT_FALSE(tip.contains(QString::fromUtf8("合計の行"))) << tip.toStdString();
    }
    EXPECT_TRUE(P::Report(f).Tip({2, 0}, true).contains(QString::fromUtf8("合計の行")));
}

// A correction from the input's menu changes the bar, never the text; it
// stays with its number through an edit elsewhere, an undo and a restart,
// goes when its line is edited, and 「金額の修正をすべて取り消す」 clears it.
TEST_F(MainWindow, ACorrectionByMenuKeepsThroughEditsUndoAndARestart)
{
    const QString notes = QString::fromUtf8("昼食 850\n電車 230\n会費 3000");
    {
        TMainForm f;
        Show(f);
        TInputMemo* in = P::memIn(f);
        Paste(in, notes);
        ASSERT_TRUE(BarText(f).startsWith(QString::fromUtf8("金額の合計 4,080　｜"))) << BarText(f).toStdString();
        const int fee = static_cast<int>(notes.indexOf(QString::fromUtf8("3000")));
        ChooseAt(in, fee + 1, "3000 を金額に入れない");
        EXPECT_TRUE(BarText(f).startsWith(QString::fromUtf8("金額の合計 1,080　｜"))) << BarText(f).toStdString();
        EXPECT_EQ(in->toPlainText(), notes);
        EXPECT_EQ(P::Report(f).MarksOf(2)[0].reading, TReading::Excluded);

        // An edit elsewhere, then undone.
        in->setTextCursor(CursorAt(in, 0));
        QTest::keyClicks(in, "1 ");
        EXPECT_TRUE(BarText(f).startsWith(QString::fromUtf8("金額の合計 1,080　要確認 1　｜")))
            << BarText(f).toStdString();
        while (in->toPlainText() != notes && in->document()->isUndoAvailable())
            QTest::keyClick(in, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(BarText(f).startsWith(QString::fromUtf8("金額の合計 1,080　｜"))) << BarText(f).toStdString();
        f.close();
    }
    {
        TMainForm g;
        Show(g);
        TInputMemo* in = P::memIn(g);
        ASSERT_EQ(in->toPlainText(), notes);
        EXPECT_TRUE(BarText(g).startsWith(QString::fromUtf8("金額の合計 1,080　｜"))) << BarText(g).toStdString();
        // The line counted again, and then every correction undone.
        ChooseAt(in, 1, "この行を金額に入れない");
        EXPECT_TRUE(BarText(g).startsWith(QString::fromUtf8("金額の合計 230　｜"))) << BarText(g).toStdString();
        ChooseAt(in, 1, "金額の修正をすべて取り消す (2 件)");
        EXPECT_TRUE(BarText(g).startsWith(QString::fromUtf8("金額の合計 4,080　｜"))) << BarText(g).toStdString();
        // Edited, a corrected line is read afresh.
        ChooseAt(in, static_cast<int>(notes.indexOf(QString::fromUtf8("3000"))) + 1, "3000 を金額に入れない");
        in->setTextCursor(CursorAt(in, static_cast<int>(notes.size())));
        QTest::keyClick(in, Qt::Key_Backspace);
        QTest::keyClicks(in, "1");
        EXPECT_TRUE(BarText(g).startsWith(QString::fromUtf8("金額の合計 4,081　｜"))) << BarText(g).toStdString();
    }
}

// What the window says of its meant total: the bar's lead, what Ctrl+Shift+C
// copies and how each line's numbers are marked.
std::string MeantShown(TMainForm& f)
{
    std::string shown = BarText(f).section(QString::fromUtf8("　｜"), 0, 0).toStdString();
    P::memIn(f)->setFocus();
    QTest::keyClick(P::memIn(f), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    shown += " / " + QApplication::clipboard()->text().toStdString() + " /";
    for (int line = 0; line < P::memIn(f)->blockCount(); ++line)
        for (const TAmountSheet::TMark& m : P::Report(f).MarksOf(static_cast<std::size_t>(line)))
            shown += " " + std::to_string(line) + ":" + std::to_string(m.column) + "+" + std::to_string(m.length) +
                     (IsCounted(m.reading) ? "" : "x");
    return shown;
}

// A text loaded over one of as many lines is read for money afresh, however
// it comes: handed to the running window, at a fresh start beside the saved
// input, or chosen among the earlier inputs. What the window then says is
// what it says of the same text pasted.
TEST_F(MainWindow, ALoadedTextOfAsManyLinesIsReadForMoneyAfresh)
{
    const QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const std::string dir = temp.path().toStdString();
    const std::string a = "昼食 850\n電車 230\n", b = "本 1200\nケーキ 3800\n";
    std::ofstream(dir + "/a.txt", std::ios::binary) << a;
    std::ofstream(dir + "/b.txt", std::ios::binary) << b;
    // Two texts of 22 lines, the second leaving out what the first counts.
    std::string x, y;
    for (int i = 0; i < 22; ++i) {
        x += "品 " + std::to_string(100 + i) + "\n";
        y += "2026/12/" + std::to_string(i + 1) + " 済\n";
    }
    x.pop_back();
    y.pop_back();
    struct TCase {
        const char* name;
        std::string shown;  // the text the window ends with
        std::function<void()> before;
        std::function<void(TMainForm&)> load;
    };
    const std::vector<TCase> cases = {
        {"handed over", b, [] {},
         [&](TMainForm& f) {
             f.TakeHandedPaths({dir + "/a.txt"});
             f.TakeHandedPaths({dir + "/b.txt"});
         }},
        {"fresh start", b,
         [&] {
             std::ofstream(DataFileName(), std::ios::binary) << Utf8ToCp932(a);
             TBaseForm::SetCommandLine({dir + "/b.txt"});
         },
         [](TMainForm&) { TBaseForm::SetCommandLine({}); }},
        {"earlier input", x,
         [&] {
             for (const std::string& text : {x, y}) {
                 TMainForm f;
                 Show(f);
                 f.SetInputText(QString::fromStdString(text));
                 f.close();
             }
         },
         [](TMainForm& f) {
             QMenu menu;
             P::Earlier(f).AddTo(&menu);
             ASSERT_FALSE(menu.actions().isEmpty());
             menu.actions().value(0)->menu()->actions().value(0)->trigger();
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.before();
        TMainForm f;
        Show(f);
        c.load(f);
        ASSERT_EQ(P::memIn(f)->toPlainText().toStdString(), c.shown);
        const std::string shown = MeantShown(f);
        TMainForm pasted;
        Show(pasted);
        P::memIn(pasted)->selectAll();
        Paste(P::memIn(pasted), QString::fromStdString(c.shown));
        EXPECT_EQ(shown, MeantShown(pasted));
        pasted.close();
        f.close();
    }
    std::filesystem::remove_all(ChangeFileExt(DataFileName(), ".history"));
}

// A correction belongs to the line it was made on: not to another of the
// same text, and not to a later text, pasted or loaded, that has its text too.
TEST_F(MainWindow, ACorrectionStaysWithItsLineAndItsText)
{
    const QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const std::string dir = temp.path().toStdString();
    const QString lunches = QString::fromUtf8("ランチ 980\nランチ 980");
    const auto readings = [](const TMainForm& f) {
        std::string shown;
        for (int line = 0; line < P::memIn(f)->blockCount(); ++line)
            for (const TAmountSheet::TMark& m : P::Report(f).MarksOf(static_cast<std::size_t>(line)))
                shown += IsCounted(m.reading) ? "+" : "x";
        return shown;
    };
    TMainForm f;
    Show(f);
    TInputMemo* in = P::memIn(f);
    Paste(in, lunches);
    ChooseAt(in, 5, "980 を金額に入れない");
    EXPECT_TRUE(BarText(f).startsWith(QString::fromUtf8("金額の合計 980　｜"))) << BarText(f).toStdString();
    EXPECT_EQ(readings(f), "x+");
    // A line typed above: the correction moves with its line.
    in->setTextCursor(CursorAt(in, 0));
    QTest::keyClicks(in, "10");
    QTest::keyClick(in, Qt::Key_Return);
    EXPECT_EQ(readings(f), "+x+");
    EXPECT_TRUE(BarText(f).startsWith(QString::fromUtf8("金額の合計 990　｜"))) << BarText(f).toStdString();

    // Another text with the same lines, pasted over it or loaded: read as written.
    in->selectAll();
    Paste(in, lunches + QString::fromUtf8("\n夕食 1500"));
    EXPECT_EQ(readings(f), "+++");
    ChooseAt(in, 5, "この行を金額に入れない");
    EXPECT_EQ(readings(f), "x++");
    std::ofstream(dir + "/lunch.txt", std::ios::binary) << lunches.toStdString();
    f.TakeHandedPaths({dir + "/lunch.txt"});
    EXPECT_EQ(in->toPlainText(), lunches);
    EXPECT_EQ(readings(f), "++");
    EXPECT_TRUE(BarText(f).startsWith(QString::fromUtf8("金額の合計 1,960　｜"))) << BarText(f).toStdString();
}

// ¥ (U+00A5) has no code page 932 form, so the reading holds '?' in its
// place: the tips quote the numbers as the input has them.
TEST_F(MainWindow, TipsQuoteTheTextAsWritten)
{
    TMainForm f;
    Show(f);
    const QString text = QString::fromUtf8("コーヒー 321×2 ¥642\n¥1,100×2");
    Paste(P::memIn(f), text);
    QString tips;
    for (std::size_t line = 0; line < 2; ++line)
        for (std::size_t k = 0; k < 4; ++k)
            tips += P::Report(f).Tip({line, k}, true) + u'\n';
    EXPECT_FALSE(tips.contains(u'?')) << tips.toStdString();
    for (const char* quoted : {"× の結果 ¥642", "¥1,100×2 = 2,200"})
        EXPECT_TRUE(tips.contains(QString::fromUtf8(quoted))) << quoted << "\n" << tips.toStdString();
}

std::string FileType(const std::string& path)
{
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return "none";
    return S_ISREG(st.st_mode) ? "file" : S_ISLNK(st.st_mode) ? "link" : S_ISFIFO(st.st_mode) ? "fifo" : "other";
}

std::string LinkTarget(const std::string& path)
{
    std::error_code none;
    return std::filesystem::read_symlink(path, none).string();
}

// A corrections file that cannot be read is moved aside, where no save
// replaces it, and the user is told, whatever it is: no JSON, too large, not
// the corrections' JSON, not readable by this user, a link to such a file, a
// FIFO (never waited on), a link to a device or to a file that never ends
// (never read past the limit).
TEST_F(MainWindow, AnUnreadableCorrectionsFileIsMovedAsideAndSaid)
{
    const std::string fix = ChangeFileExt(DataFileName(), ".fix"), aside = fix + ".unreadable";
    const std::string target = ChangeFileExt(DataFileName(), ".target");
    enum TKind { kFile, kLinkToFile, kFifo, kLink };
    struct TCase {
        const char* name;
        TKind kind;
        std::string what;  // the file's bytes, or where the link points
        mode_t mode = 0644;
    };
    const std::string none = "{\"corrections\": []}";
    const std::vector<TCase> cases = {
        {"no JSON", kFile, "{\"corrections\": ["},
        {"over the limit", kFile, none + std::string(TAmountCorrections::kMaxFileBytes, ' ')},
        {"an array", kFile, "[{\"text\": \"昼食 850\", \"leaveLine\": true}]"},
        {"no read permission", kFile, none, 0200},
        {"a link to no JSON", kLinkToFile, "not json"},
        {"a FIFO", kFifo, ""},
        {"a link to a device", kLink, "/dev/zero"},
        {"a link to a file that never ends", kLink, "/proc/self/pagemap"},
    };
    std::ofstream(DataFileName(), std::ios::binary) << "昼食 850";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        switch (c.kind) {
        case kFile:
            std::ofstream(fix, std::ios::binary) << c.what;
            ASSERT_EQ(chmod(fix.c_str(), c.mode), 0);
            break;
        case kLinkToFile:
            std::ofstream(target, std::ios::binary) << c.what;
            ASSERT_EQ(symlink(target.c_str(), fix.c_str()), 0);
            break;
        case kFifo: ASSERT_EQ(mkfifo(fix.c_str(), 0600), 0); break;
        case kLink: ASSERT_EQ(symlink(c.what.c_str(), fix.c_str()), 0); break;
        }
        if ((access(fix.c_str(), R_OK) == 0 && (c.mode & 0400) == 0) || access(fix.c_str(), F_OK) != 0) {
            std::cout << "left out here: " << c.name << "\n";  // root reads anything; no /proc
            unlink(fix.c_str());
            continue;
        }
        reports.clear();
        {
            TMainForm f;
            Show(f);
            EXPECT_EQ(P::memIn(f)->toPlainText(), QString::fromUtf8("昼食 850"));
            f.close();
        }
        // The one message, at start.
        const std::string said = reports.size() == 1 ? reports[0].toStdString() : std::to_string(reports.size());
        EXPECT_EQ(said, "ファイル " + fix + " は開けません。金額の修正なしで読み取ります。このファイルは " + aside +
                            " に移して残しました");
        EXPECT_EQ(FileType(fix), "none");  // no corrections to save in its place
        EXPECT_EQ(FileType(aside), c.kind == kFile ? "file" : c.kind == kFifo ? "fifo" : "link");
        if (c.kind == kFile) {
            chmod(aside.c_str(), 0644);
            EXPECT_TRUE(Get(aside) == c.what);
        } else if (c.kind == kLinkToFile) {
            EXPECT_EQ(LinkTarget(aside), target);
            EXPECT_EQ(Get(target), c.what);
        } else if (c.kind == kLink) {
            EXPECT_EQ(LinkTarget(aside), c.what);
        }
        for (const std::string& made : {fix, aside, target})
            unlink(made.c_str());
    }
}

// Where it cannot be moved aside (every name for it taken, here), an
// unreadable corrections file is said to stay, and the exit leaves it as it
// was; a correction made, the exit saves over it.
TEST_F(MainWindow, AnUnreadableCorrectionsFileThatCannotMoveIsLeftUntilACorrection)
{
    const std::string fix = ChangeFileExt(DataFileName(), ".fix"), aside = fix + ".unreadable";
    std::vector<std::string> taken = {aside};
    for (int i = 2; i <= 100; ++i)
        taken.push_back(aside + "-" + std::to_string(i));
    for (const std::string& name : taken)
        std::ofstream(name) << "taken";
    std::ofstream(DataFileName(), std::ios::binary) << "昼食 850\n電車 230";
    std::ofstream(fix, std::ios::binary) << "not json";
    {
        TMainForm f;
        Show(f);
        f.close();
    }
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].toStdString(),
              "ファイル " + fix + " は開けません。金額の修正なしで読み取ります。このファイルはそのまま残します");
    EXPECT_EQ(Get(fix), "not json");
    {
        TMainForm f;
        Show(f);
        ChooseAt(P::memIn(f), 1, "この行を金額に入れない");
        EXPECT_TRUE(BarText(f).startsWith(QString::fromUtf8("金額の合計 230　｜"))) << BarText(f).toStdString();
        f.close();
    }
    TAmountCorrections saved;
    EXPECT_EQ(saved.Load(fix), TAmountCorrections::TFound::Read);
    EXPECT_NE(saved.Of(0, Utf8ToCp932("昼食 850")), nullptr);
    for (const std::string& name : taken)
        EXPECT_EQ(Get(name), "taken");
    for (const std::string& name : taken)
        unlink(name.c_str());
}

// The program's files may be links to files elsewhere: they are read through
// them, and saved in the program's folder in their place, so that nothing is
// ever written outside it.
TEST_F(MainWindow, LinkedFilesAreReadButNothingIsWrittenThroughThem)
{
    const QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const auto elsewhere = [&temp](const std::string& name) {
        return temp.filePath(QString::fromStdString(name)).toStdString();
    };
    const std::string dat = DataFileName(), fix = ChangeFileExt(dat, ".fix"), ini = SettingsFileName();
    const std::vector<std::pair<std::string, std::string>> files = {
        {dat, "昼食 850\n電車 230"},
        {fix, R"({"corrections": [{"text": "昼食 850", "leaveLine": true}]})"},
        {ini, "[TMainForm]\r\nHistory=0\r\n"},
    };
    for (const auto& [file, bytes] : files) {
        const std::string target = elsewhere(ExtractFileName(file));
        std::ofstream(target, std::ios::binary) << bytes;
        ASSERT_EQ(symlink(target.c_str(), file.c_str()), 0) << file;
    }
    {
        TMainForm f;
        Show(f);
        EXPECT_TRUE(BarText(f).startsWith(QString::fromUtf8("金額の合計 230　｜"))) << BarText(f).toStdString();
        ChooseAt(P::memIn(f), 8, "この行を金額に入れない");  // 電車 230
        P::memIn(f)->moveCursor(QTextCursor::End);
        QTest::keyClick(P::memIn(f), Qt::Key_Return);
        QTest::keyClicks(P::memIn(f), "1+2");
        f.close();
    }
    EXPECT_TRUE(reports.empty());
    for (const auto& [file, bytes] : files) {
        EXPECT_EQ(FileType(file), "file") << file;
        EXPECT_EQ(Get(elsewhere(ExtractFileName(file))), bytes) << file;
    }
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), files.size());
    EXPECT_NE(Get(dat).find("1+2"), std::string::npos);
    TAmountCorrections saved;
    ASSERT_EQ(saved.Load(fix), TAmountCorrections::TFound::Read);
    EXPECT_NE(saved.Of(0, Utf8ToCp932("昼食 850")), nullptr);
    EXPECT_NE(saved.Of(1, Utf8ToCp932("電車 230")), nullptr);
}

// A bank's CSV: the money column is counted and the paid-in column given
// beside it; a click on a paid-in number offers to sum that column instead.
TEST_F(MainWindow, ACsvColumnPickGivesThatColumnsTotal)
{
    TMainForm f;
    Show(f);
    TInputMemo* in = P::memIn(f);
    const QString csv = QString::fromUtf8(
        "取引日,摘要,出金,入金,残高\n20261201,食費,1000,,5000\n20261202,給与,,20000,25000\n"
        "20261203,電気,3000,,22000");
    Paste(in, csv);
    EXPECT_TRUE(BarText(f).startsWith(QString::fromUtf8("金額の合計 4,000　要確認 6　入金の合計 20,000　｜")))
        << BarText(f).toStdString();
    ChooseAt(in, static_cast<int>(csv.indexOf(QString::fromUtf8("20000"))) + 1, "この列を合計する");
    EXPECT_TRUE(BarText(f).startsWith(QString::fromUtf8("金額の合計 20,000　要確認 6　｜")))
        << BarText(f).toStdString();
    // The pick is a step of the undo history: Ctrl+Z takes it back, not the paste.
    QTest::keyClick(in, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(in->toPlainText(), csv);
    EXPECT_TRUE(BarText(f).startsWith(QString::fromUtf8("金額の合計 4,000　要確認 6　入金の合計 20,000　｜")))
        << BarText(f).toStdString();
}

// With 「F8 で読み取りを確かめる」 checked, F8 and Shift+F8 select the numbers
// the reading left out for the words around them (a count, a 小計), not for
// their shape (a date), going round the text's end.
TEST_F(MainWindow, F8WalksTheNumbersJudgedFromTheirWordsWhenAskedTo)
{
    TMainForm f;
    Show(f);
    TInputMemo* in = P::memIn(f);
    f.SetInputText(QString::fromUtf8("2026/12/16\nりんご 3個 ¥360\n小計 ¥360"));
    P::Hints(f).WalkReading()->setChecked(true);
    in->setTextCursor(CursorAt(in, 0));
    const auto selected = [&] { return in->textCursor().selectedText().toStdString(); };
    Key(in, Qt::Key_F8);
    EXPECT_EQ(selected(), "3");
    Key(in, Qt::Key_F8);
    EXPECT_EQ(selected(), "¥360");
    Key(in, Qt::Key_F8);
    EXPECT_EQ(selected(), "3");
    Key(in, Qt::Key_F8, Qt::ShiftModifier);
    EXPECT_EQ(selected(), "¥360");
}

// A receipt whose stated total differs by 100 from its numbers, two unit
// prices of 100 left out (either would mend it, so the reading picks
// neither) and two counts: F8 walks the numbers to check, the two that would
// mend the total first, then the others in text order, then round again.
const char* const kTwoWaysToMend = "りんご 3個 360円\nパン 2個 200円\n送料 @100\n手数料 @100\n合計 だいたい660";

// The walked number's reading, as the tip beside it and the input's
// accessible description say it; empty where neither does.
std::string SaidOfWalked(TInputMemo* in)
{
    const QString described = in->accessibleDescription();
    if (!QToolTip::isVisible() || QToolTip::text() != described)
        return "tip: " + QToolTip::text().toStdString() + " / described: " + described.toStdString();
    return described.toStdString();
}

TEST_F(MainWindow, F8WalksTheNumbersToCheckThoseThatWouldMendAStatedTotalFirst)
{
    TMainForm f;
    Show(f);
    TInputMemo* in = P::memIn(f);
    const QString text = QString::fromUtf8(kTwoWaysToMend);
    f.SetInputText(text);
    ASSERT_TRUE(BarText(f).startsWith(QString::fromUtf8("金額の合計 560　文中の合計 660 より 100 少ない　要確認 4")))
        << BarText(f).toStdString();
    P::Hints(f).WalkReading()->setChecked(true);
    in->setTextCursor(CursorAt(in, 0));
    const auto walked = [&] {
        const QTextCursor c = in->textCursor();
        return std::to_string(c.block().blockNumber()) + ":" + c.selectedText().toStdString();
    };
    const char* const forward[] = {"2:100", "3:100", "0:3", "1:2", "2:100"};
    for (const char* expected : forward) {
        Key(in, Qt::Key_F8);
        EXPECT_EQ(walked(), expected);
    }
    Key(in, Qt::Key_F8, Qt::ShiftModifier);
    EXPECT_EQ(walked(), "3:100");  // back round the first two
    // The reason is shown beside the number, without the pointer on it, and
    // a screen reader has it as the input's description.
    EXPECT_EQ(SaidOfWalked(in), "100: 単価なので金額に入れていません");
    Key(in, Qt::Key_F8);
    EXPECT_EQ(walked(), "0:3");
    EXPECT_EQ(SaidOfWalked(in), "3: 数量なので金額に入れていません");
    // Once the caret moves, the description goes with the walk.
    QTest::keyClick(in, Qt::Key_Right);
    EXPECT_EQ(in->accessibleDescription(), QString());

    // Where every stated total agrees, or none is stated, the walk is in text order from the caret.
    f.SetInputText(QString::fromUtf8("りんご 3個 360円\n小計 360円\n送料 @100"));
    in->setTextCursor(CursorAt(in, static_cast<int>(in->toPlainText().indexOf(u'\n')) + 1));
    const char* const plain[] = {"1:360円", "2:100", "0:3"};
    for (const char* expected : plain) {
        Key(in, Qt::Key_F8);
        EXPECT_EQ(walked(), expected);
    }
}

// Space on the number F8 selected counts it or leaves it out, as its menu
// entry does, one undo step each, the text untouched; once the caret has
// moved, Space types a space again. Shift+F10 and the menu key open the
// corrections' menu at the caret.
TEST_F(MainWindow, SpaceCorrectsTheWalkedNumberAndShiftF10OpensTheMenuAtTheCaret)
{
    TMainForm f;
    Show(f);
    TInputMemo* in = P::memIn(f);
    const QString text = QString::fromUtf8(kTwoWaysToMend);
    f.SetInputText(text);
    P::Hints(f).WalkReading()->setChecked(true);
    in->setTextCursor(CursorAt(in, 0));
    Key(in, Qt::Key_F8);  // 送料's 100, which alone mends the total
    const QTextCursor walked = in->textCursor();
    ASSERT_EQ(walked.selectedText(), "100");
    const auto bar = [&](const char* expected) {
        return BarText(f).startsWith(QString::fromUtf8(expected)) ? std::string() : BarText(f).toStdString();
    };
    Key(in, Qt::Key_Space);
    EXPECT_EQ(in->toPlainText(), text);
    EXPECT_EQ(bar("金額の合計 660　文中の合計と一致　｜"), "");
    EXPECT_EQ(SaidOfWalked(in), "100: 手で金額に入れました。金額 100 として数えています");
    EXPECT_EQ(in->textCursor().selectedText(), "100");  // still walked: Space again turns it back
    Key(in, Qt::Key_Space);                             // left out by hand: 手数料's 100 alone mends the total now
    EXPECT_EQ(bar("金額の合計 660　文中の合計と一致　｜"), "");
    EXPECT_EQ(SaidOfWalked(in), "100: 手で金額から外しました");
    EXPECT_EQ(P::Report(f).NumbersOf(3).at(0).rule, TAmountRule::StatedIn);
    QTest::keyClick(in, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(bar("金額の合計 660　文中の合計と一致"), "");
    EXPECT_EQ(P::Report(f).NumbersOf(2).at(0).rule, TAmountRule::HandCount);
    QTest::keyClick(in, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(bar("金額の合計 560　文中の合計 660 より 100 少ない　要確認 4"), "");
    EXPECT_EQ(in->toPlainText(), text);

    // The caret moved: Space is a space.
    QTest::keyClick(in, Qt::Key_Right);
    in->setTextCursor(walked);
    const int start = walked.selectionStart();
    Key(in, Qt::Key_Space);
    EXPECT_EQ(in->toPlainText(), QString(text).replace(start, 3, u' '));
    QTest::keyClick(in, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(in->toPlainText(), text);

    // The menu at the caret, in 手数料's 100, by Shift+F10 and by the menu
    // key (whose keyboard menu event the platform sends to the focus, at the caret).
    const int fee = static_cast<int>(text.indexOf(QString::fromUtf8("手数料 @100"))) + 6;
    for (const bool menuKey : {false, true}) {
        SCOPED_TRACE(menuKey ? "menu key" : "Shift+F10");
        in->setTextCursor(CursorAt(in, fee));
        QStringList entries;
        QTimer readMenu;
        readMenu.setSingleShot(true);
        QObject::connect(&readMenu, &QTimer::timeout, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (const QAction* a : menu->actions())
                    entries << a->text();
                menu->close();
            }
        });
        readMenu.start(0);
        if (menuKey) {
            const QPoint caret = in->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
            QContextMenuEvent event(QContextMenuEvent::Keyboard, caret, in->mapToGlobal(caret));
            QApplication::sendEvent(in, &event);
        } else {
            Key(in, Qt::Key_F10, Qt::ShiftModifier);
        }
        EXPECT_TRUE(entries.contains(QString::fromUtf8("100 を金額に入れる"))) << entries.join(u'|').toStdString();
    }
}

// With a selection the bar adds its meant total, the whole text's staying first.
TEST_F(MainWindow, ASelectionsMeantTotalFollowsTheWholeOne)
{
    TMainForm f;
    Show(f);
    TInputMemo* in = P::memIn(f);
    Paste(in, QString::fromUtf8("昼食 850\n電車 230\n会費 3000"));
    in->setTextCursor(CursorAt(in, 0));
    QTest::keyClick(in, Qt::Key_Down);
    QTest::keyClick(in, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_TRUE(BarText(f).startsWith(QString::fromUtf8("金額の合計 4,080　｜")));
    EXPECT_NE(BarText(f).indexOf(QString::fromUtf8("　｜　選択 金額の合計 230　項目 1")), -1)
        << BarText(f).toStdString();
    QApplication::clipboard()->clear();
    QTest::keyClick(in, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "230");
}

// Whatever is selected, and however far the band scrolls the report from its
// total, the bar keeps the whole text's total; a report selection left
// behind stops counting once the user clicks back into the input.
TEST_F(MainWindow, TheWholeTotalStaysOnTheBarWhateverIsSelected)
{
    TMainForm f;
    f.resize(600, 400);
    Show(f);
    TInputMemo* in = P::memIn(f);
    TReportView* out = P::memOut(f);
    const auto bar = [&] { return P::stsBar(f)->text().toStdString(); };
    f.SetInputText(QString::fromUtf8("2026/12/16\n") + QString("5\n").repeated(300));
    const std::string whole =
        "金額の合計 1,500　｜　項目 301　計算の合計 " + TotalText(f.Total(), LocaleFormatSettings());
    ASSERT_NE(bar().find(whole), std::string::npos) << bar();

    in->moveCursor(QTextCursor::Start);
    Key(in, Qt::Key_F8);  // the date, at the top of a long report
    ASSERT_TRUE(in->textCursor().hasSelection());
    EXPECT_LT(out->LastVisibleLine(), P::Report(f).TotalLine());
    EXPECT_NE(bar().find(whole), std::string::npos) << bar();
    EXPECT_NE(bar().find("選択 金額の合計 0　項目 1"), std::string::npos) << bar();

    in->moveCursor(QTextCursor::Start);
    for (int i = 0; i < 3; ++i)
        Key(in, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_NE(bar().find(whole), std::string::npos) << bar();
    EXPECT_NE(bar().find("選択 金額の合計 10　項目 3　計算の合計 "), std::string::npos) << bar();

    // A selection made in the report, then a click back into the input.
    Key(in, Qt::Key_Right);
    out->verticalScrollBar()->setValue(out->verticalScrollBar()->maximum());
    QApplication::processEvents();
    const QPoint from = out->CharacterRect({out->LastVisibleLine() - 6, 0}).center();
    const QPoint to = out->CharacterRect({out->LastVisibleLine() - 4, 19}).center();
    QTest::mouseClick(out->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseClick(out->viewport(), Qt::LeftButton, Qt::ShiftModifier, to);
    ASSERT_TRUE(out->HasSelection());
    EXPECT_NE(bar().find("選択 金額の合計 15　項目 3　計算の合計 15"), std::string::npos) << bar();
    QTest::mouseClick(in->viewport(), Qt::LeftButton, {}, in->viewport()->rect().center());
    EXPECT_FALSE(out->HasSelection());
    EXPECT_EQ(bar().find("選択"), std::string::npos) << bar();
    EXPECT_NE(bar().find(whole), std::string::npos) << bar();
}

// Everything selected gives the report's total bit for bit, however the
// order of the additions rounds, and 「計算の合計をコピー」 copies it;
// Ctrl+Shift+C, 「金額の合計をコピー」 and a click beside the bar's numbers
// copy the meant total the bar shows first, as plain digits with an ASCII minus.
TEST_F(MainWindow, SelectingAllGivesTheReportsTotalAndItCopies)
{
    TMainForm f;
    Show(f);
    TInputMemo* in = P::memIn(f);
    // 10^20 + 1.7 is 10^20 as a Number: in text order the total is -2.9, in
    // any order that adds the small values first it is about -120.
    QString text;
    for (int i = 0; i < 100; ++i)
        text += "1.7\n100000000000000000000\n-100000000000000000000\n-2.9\n";
    f.SetInputText(text);
    Key(in, Qt::Key_A, Qt::ControlModifier);
    // Every item line is banded; a resize still shows the report's end, its total.
    TReportView* out = P::memOut(f);
    EXPECT_EQ(out->Band(), std::optional<std::size_t>(TLineReport::kItemLinesStart));
    EXPECT_EQ(out->BandCount(), 400u);
    f.resize(f.width(), f.height() + 40);
    QApplication::processEvents();
    EXPECT_EQ(out->LastVisibleLine(), out->LineCount() - 1);
    const Number total = f.Total(), shown = P::stsBar(f)->Total();
    EXPECT_TRUE(testing_support::SameBits(total, shown));
    const QString totalText = QString::fromStdString(TotalText(total, LocaleFormatSettings()));
    ASSERT_TRUE(totalText.startsWith('-')) << totalText.toStdString();
    QApplication::clipboard()->clear();
    P::CopyReportTotal(f)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), totalText);
    EXPECT_EQ(totalText, "-2.9");
    // Twenty-one digits are no amount: the meant total is the prices'.
    Typed(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "-120");

    // A part of the text: its own total, from the menu entry and from the bar.
    in->setTextCursor(CursorAt(in, 0));
    QTest::keyClick(in, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(in, Qt::Key_End, Qt::ShiftModifier);  // "1.7" and 10^20
    QTest::keyClick(in, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(in, Qt::Key_End, Qt::ShiftModifier);  // and -10^20
    QApplication::clipboard()->clear();
    P::CopyReportTotal(f)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "0");
    P::CopyTotal(f)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "1.7");
    QTest::keyClick(in, Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(in, Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(in, Qt::Key_End, Qt::ShiftModifier);  // "1.7" alone
    QApplication::clipboard()->clear();
    QTest::mouseClick(P::stsBar(f), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "1.7");
}

// A click on a number of the bar copies that number, a click on its words
// the total it shows; each copy says so in the bar for a moment. The comma of
// 2,480 offers the comma's fix, as its digits do.
TEST_F(MainWindow, TheBarCopiesTheFigureClickedAndTheCommaOffersItsFix)
{
    TMainForm f;
    f.resize(1000, 400);
    Show(f);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    TInputMemo* in = P::memIn(f);
    TStatusBar* bar = P::stsBar(f);
    f.SetInputText(QString::fromUtf8("家賃 2,480 2026/12/16\n1980 1/0"));
    const struct {
        const char* after;  // the words before the point clicked, in the bar's one line
        const char* at;     // what is clicked
        QString copied;
    } cases[] = {
        {"金額の合計 ", "4,460", "4460"},
        {"注意を除く合計 ", "1980", "1980"},
        {"（失敗 ", "1", "1"},
        {"要確認 2　", "｜", "4460"},  // words: the meant total
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        ASSERT_EQ(bar->ShownLines(), QStringList{bar->text()});
        const QString line = bar->text();
        const QString after = QString::fromUtf8(c.after);
        const QString at = QString::fromUtf8(c.at);
        const qsizetype index = line.indexOf(after) + after.size();
        ASSERT_TRUE(line.mid(index).startsWith(at)) << line.toStdString();
        const QFontMetrics metrics = bar->fontMetrics();
        const QPoint point(bar->contentsRect().left() + metrics.horizontalAdvance(line.left(index)) +
                               metrics.horizontalAdvance(at) / 2,
                           bar->contentsRect().top() + metrics.height() / 2);
        QApplication::clipboard()->clear();
        QTest::mouseClick(bar, Qt::LeftButton, {}, point);
        EXPECT_EQ(QApplication::clipboard()->text(), c.copied);
        EXPECT_EQ(bar->ShownLines(), QStringList{c.copied + QString::fromUtf8(" をコピーしました")});
        EXPECT_TRUE(QTest::qWaitFor([&] { return bar->ShownLines() == QStringList{bar->text()}; },
                                    design::kCopiedNoticeMs * 2));
    }

    // The comma's menu, the caret on 1980, which has no fix.
    in->setTextCursor(CursorAt(in, in->document()->findBlockByNumber(1).position()));
    const int comma = static_cast<int>(in->toPlainText().indexOf(u','));
    QStringList texts;
    QTimer readMenu;
    readMenu.setSingleShot(true);
    QObject::connect(&readMenu, &QTimer::timeout, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (const QAction* a : menu->actions())
                texts << a->text();
            menu->close();
        }
    });
    readMenu.start(0);
    const QPoint at(
        (in->cursorRect(CursorAt(in, comma)).center().x() + in->cursorRect(CursorAt(in, comma + 1)).center().x()) / 2,
        in->cursorRect(CursorAt(in, comma)).center().y());
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, in->viewport()->mapToGlobal(at));
    QApplication::sendEvent(in->viewport(), &event);
    EXPECT_TRUE(texts.contains(QString::fromUtf8("カンマを消す"))) << texts.join(", ").toStdString();
}

// An item's tip tells its value, why it failed and what its hints say; its
// report line's tip tells the same after the item as the input has it.
TEST_F(MainWindow, TipsTellValuesReasonsAndHints)
{
    TMainForm f;
    Show(f);
    f.SetInputText(QString::fromUtf8("1,980 1/0 (8"));
    TInputMemo* in = P::memIn(f);
    const auto tip = [&](QWidget* viewport, QPoint at) {
        QToolTip::hideText();
        WaitFor([] { return !QToolTip::isVisible(); });
        QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &help);
        return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
    };
    const auto tipAt = [&](int position) {
        return tip(in->viewport(), in->cursorRect(CursorAt(in, position)).center() + QPoint(2, 0));
    };
    EXPECT_EQ(tipAt(3),
              "980.000000\n金額 1,980 として数えています。\nカンマで数が分かれています。カンマを消すと 1980 です。");
    EXPECT_EQ(tipAt(7), "[1/0]\n数量なので金額に入れていません。\n0 で割っています。");
    EXPECT_EQ(tipAt(11), "[(8]\n数量なので金額に入れていません。\n閉じ括弧がありません。");
    TReportView* out = P::memOut(f);
    const auto lineTip = [&](std::size_t line) { return tip(out->viewport(), out->CharacterRect({line, 2}).center()); };
    EXPECT_EQ(
        lineTip(TLineReport::kItemLinesStart + 1),
        "980 → 980.000000\n金額 1,980 として数えています。\nカンマで数が分かれています。カンマを消すと 1980 です。");
    EXPECT_EQ(lineTip(TLineReport::kItemLinesStart + 2),
              "1/0 → [1/0]\n数量なので金額に入れていません。\n0 で割っています。");
    EXPECT_EQ(lineTip(TLineReport::kTimeLine), "");
    // Without hints the reasons stay; without marks as well, the input has no tips.
    P::Hints(f).Switch()->setChecked(false);
    EXPECT_EQ(tipAt(3), "980.000000\n金額 1,980 として数えています。");
    EXPECT_EQ(tipAt(11), "[(8]\n数量なので金額に入れていません。\n閉じ括弧がありません。");
    P::MarkItems(f)->setChecked(false);
    EXPECT_EQ(tipAt(7), "");
}

// A line too long to mark is only not painted: its items keep their tips,
// their band and their quick fixes.
TEST_F(MainWindow, ALineTooLongToMarkKeepsItsTipsBandAndFixes)
{
    TMainForm f;
    Show(f);
    const int sevens = design::kMarkedLineChars / 2 + 10;
    const QString line = QString("7 ").repeated(sevens) + QString::fromUtf8("1,980");
    f.SetInputText(line);
    TInputMemo* in = P::memIn(f);
    const int inside980 = static_cast<int>(line.indexOf(u',')) + 2;
    in->setTextCursor(CursorAt(in, inside980));
    in->ensureCursorVisible();
    QApplication::processEvents();
    const std::size_t item980 = static_cast<std::size_t>(sevens) + 1;
    EXPECT_EQ(P::memOut(f)->Band(), std::optional<std::size_t>(TLineReport::kItemLinesStart + item980));

    const QPoint at = in->cursorRect(CursorAt(in, inside980)).center();
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, at, in->viewport()->mapToGlobal(at));
    QApplication::sendEvent(in->viewport(), &help);
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text().toStdString(),
              "980.000000\n金額 1,980 として数えています。\nカンマで数が分かれています。カンマを消すと 1980 です。");

    P::Hints(f).Fix(THintKind::Comma, in->ItemAt(at));
    EXPECT_TRUE(in->toPlainText().endsWith("7 1980"));
}

// The items of a text that carry a hint, by the engine's finder line by line,
// and the total of the others as the report adds.
struct THintedItems {
    std::vector<TItemPlace> places;
    Number unhinted = 0;
};
THintedItems HintedItemsOf(const QString& text)
{
    THintedItems found;
    const QStringList lines = text.split(u'\n');
    for (qsizetype line = 0; line < lines.size(); ++line) {
        std::vector<std::string> texts;
        const std::vector<TLineItem> items = LineItems(Utf8ToCp932(lines[line].toStdString()), texts);
        for (std::size_t k = 0; k < items.size(); ++k) {
            Number value = 0;
            if (items[k].hints != 0)
                found.places.push_back({static_cast<std::size_t>(line), k});
            else if (TryEvaluateExpression(texts[k], value) == TEvalError::None)
                AddToTotal(found.unhinted, value);
        }
    }
    return found;
}

// A pasted receipt: its hinted items are underlined in their kind's colour,
// F8 and Shift+F8 walk them in text order and round its end, and the status
// bar's total without them is the sum of the other items. 「注意を表示」 turns
// all of it off and is kept as Hints after the other keys.
TEST_F(MainWindow, AReceiptsHintsAreWalkedAndLeftOutOfTheirTotal)
{
    std::ifstream file(KELVORO_SOURCE_DIR "/examples/store-receipt.txt", std::ios::binary);
    const QString text = QString::fromStdString(std::string(std::istreambuf_iterator<char>(file), {})).trimmed();
    const THintedItems hinted = HintedItemsOf(text);
    ASSERT_GT(hinted.places.size(), 20u);
    {
        TMainForm f;
        f.resize(900, 600);
        Show(f);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        TInputMemo* in = P::memIn(f);
        QApplication::clipboard()->setText(text);
        Key(in, Qt::Key_V, Qt::ControlModifier);
        ASSERT_EQ(in->toPlainText(), text);
        const std::string bar = P::stsBar(f)->text().toStdString();
        const std::string without = "　注意 " + std::to_string(hinted.places.size()) + "（注意を除く合計 " +
                                    TotalText(hinted.unhinted, LocaleFormatSettings()) + "）";
        EXPECT_NE(bar.find(without), std::string::npos) << bar;

        // The date's dots, in the date's colour, under 2026 on line 3.
        const QTextBlock dateLine = in->document()->findBlockByNumber(3);
        const QRect box = in->cursorRect(CursorAt(in, dateLine.position()))
                              .united(in->cursorRect(CursorAt(in, dateLine.position() + 4)));
        const QImage shown = in->viewport()->grab().toImage();
        const QColor dateColour = design::clHints[static_cast<int>(THintKind::Date)];
        bool dots = false;
        for (int y = box.bottom() - 3; y <= box.bottom() + 1; ++y)
            for (int x = box.left(); x < box.right(); ++x)
                dots = dots || shown.pixelColor(x, y) == dateColour;
        EXPECT_TRUE(dots);

        const auto selected = [&] {
            const QTextCursor c = in->textCursor();
            const QTextBlock block = c.block();
            return std::make_pair(
                static_cast<std::size_t>(block.blockNumber()),
                std::make_pair(c.selectionStart() - block.position(), c.selectionEnd() - block.position()));
        };
        const auto columns = [&](const TItemPlace& place) {
            const TLineItem item = ShownItems(in->document()->findBlockByNumber(int(place.line)).text())[place.ordinal];
            return std::make_pair(place.line, std::make_pair(int(item.begin), int(item.end)));
        };
        in->moveCursor(QTextCursor::Start);
        for (const TItemPlace& place : hinted.places) {
            Key(in, Qt::Key_F8);
            ASSERT_EQ(selected(), columns(place));
        }
        Key(in, Qt::Key_F8);  // round the end to the first
        EXPECT_EQ(selected(), columns(hinted.places.front()));
        Key(in, Qt::Key_F8, Qt::ShiftModifier);  // and back to the last
        EXPECT_EQ(selected(), columns(hinted.places.back()));
        Key(in, Qt::Key_F8, Qt::ShiftModifier);
        EXPECT_EQ(selected(), columns(hinted.places[hinted.places.size() - 2]));

        P::Hints(f).Switch()->setChecked(false);
        EXPECT_EQ(P::stsBar(f)->text().toStdString().find("注意"), std::string::npos);
        const QImage plain = in->viewport()->grab().toImage();
        bool anyDots = false;
        for (int y = box.top(); y <= box.bottom() + 1; ++y)
            for (int x = box.left(); x < box.right(); ++x)
                anyDots = anyDots || plain.pixelColor(x, y) == dateColour;
        EXPECT_FALSE(anyDots);
        in->moveCursor(QTextCursor::Start);
        Key(in, Qt::Key_F8);
        EXPECT_FALSE(in->textCursor().hasSelection());
        f.close();
    }
    const std::string ini = Get(SettingsFileName());
    EXPECT_GT(ini.find("Hints=0\r\n"), ini.find("InputMethod=")) << ini;
    TMainForm g;
    EXPECT_FALSE(P::Hints(g).On());
    EXPECT_FALSE(P::memIn(g)->Hints());
}

// Escape while the item F8 selected is still selected ends the walk: the
// selection goes and the window stays. Once the user has changed that
// selection, Escape closes the window as before.
TEST_F(MainWindow, EscapeAfterF8EndsTheWalkBeforeClosing)
{
    const struct {
        const char* name;
        Qt::Key then;  // pressed in the input after F8; Key_unknown for none
        Qt::KeyboardModifiers mods;
        bool stays;
    } cases[] = {
        {"F8 then Escape", Qt::Key_unknown, {}, true},
        {"selection narrowed", Qt::Key_Left, Qt::ShiftModifier, false},
        {"selection typed over", Qt::Key_7, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMainForm f;
        Show(f);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        TInputMemo* in = P::memIn(f);
        f.SetInputText(QString::fromUtf8("500 2026/12/16 30\n03-1234-5678"));
        in->moveCursor(QTextCursor::Start);
        Key(in, Qt::Key_F8);
        Key(in, Qt::Key_F8);  // the phone number
        ASSERT_EQ(in->textCursor().selectedText(), "03-1234-5678");
        if (c.then != Qt::Key_unknown)
            Key(in, c.then, c.mods);
        Key(P::memOut(f), Qt::Key_Escape);
        EXPECT_EQ(f.isVisible(), c.stays);
        if (!c.stays)
            continue;
        EXPECT_FALSE(in->textCursor().hasSelection());
        EXPECT_EQ(in->textCursor().position(), in->document()->characterCount() - 1);
        Key(in, Qt::Key_Escape);  // nothing F8 selected stands now
        EXPECT_FALSE(f.isVisible());
    }
}

// A status text longer than the window is laid out within it: were the bar
// to widen the window, the input would lay its whole document out again.
TEST_F(MainWindow, ALongStatusTextLeavesTheWindowsWidth)
{
    TMainForm f;
    f.resize(design::kMainBounds.size());
    Show(f);
    const int width = f.width(), input = P::memIn(f)->width();
    f.SetInputText(QString::fromUtf8("小計 1,234,567 2026/12/16 03-1234-5678 1/0\n").repeated(2000));
    QApplication::processEvents();
    ASSERT_GT(P::stsBar(f)->fontMetrics().horizontalAdvance(P::stsBar(f)->text()), width);
    EXPECT_EQ(f.width(), width);
    EXPECT_EQ(P::memIn(f)->width(), input);
}

// In the first-start window the bar takes shorter words, or a second line,
// rather than cutting a number: every number of its text is shown whole, in
// order, on lines that fit the bar. The whole text is its tooltip; a wide
// window shows it on one line as it is.
TEST_F(MainWindow, ANarrowStatusBarNeverCutsANumber)
{
    TMainForm f;
    f.resize(design::kMainBounds.size());
    Show(f);
    TInputMemo* in = P::memIn(f);
    TStatusBar* bar = P::stsBar(f);
    f.SetInputText(QString::fromUtf8("小計 1,234,567 2026/12/16 03-1234-5678 1/0 (8\n").repeated(3) + "-1.5 1980");
    const QRegularExpression number(QStringLiteral("-?[0-9][0-9.]*"));
    const auto numbers = [&](const QString& text) {
        QStringList found;
        for (auto it = number.globalMatch(text); it.hasNext();)
            found.append(it.next().captured());
        return found;
    };
    const auto check = [&](int maxLines) {
        QApplication::processEvents();  // the bar's new height
        const QStringList lines = bar->ShownLines();
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_LE(lines.size(), maxLines) << lines.join('\n').toStdString();
        for (const QString& line : lines)
            EXPECT_LE(bar->fontMetrics().horizontalAdvance(line), bar->contentsRect().width()) << line.toStdString();
        EXPECT_EQ(numbers(lines.join(' ')), numbers(bar->text())) << lines.join('\n').toStdString() << "\n"
                                                                  << bar->text().toStdString();
        EXPECT_GE(bar->contentsRect().height(),
                  bar->fontMetrics().height() + (lines.size() - 1) * bar->fontMetrics().lineSpacing());
        EXPECT_TRUE(bar->toolTip().contains(bar->text()));
    };
    check(3);
    ASSERT_NE(bar->text().indexOf(QString::fromUtf8("注意を除く合計")), -1);
    QTextCursor selection = CursorAt(in, 3);
    selection.setPosition(in->document()->characterCount() - 3, QTextCursor::KeepAnchor);  // 1980 cut through
    in->setTextCursor(selection);
    ASSERT_NE(bar->text().indexOf(QString::fromUtf8("途中で切れた")), -1);
    check(5);
    const int narrowHeight = bar->height();

    f.resize(2000, f.height());
    QApplication::processEvents();
    EXPECT_EQ(bar->ShownLines(), QStringList{bar->text()});
    EXPECT_LT(bar->height(), narrowHeight);
}

// The bar keeps the room a selection took while it lasts (the panes do not
// jump with each key) and gives it back once the selection ends.
TEST_F(MainWindow, TheBarShrinksBackWhenTheSelectionEnds)
{
    TMainForm f;
    f.resize(design::kMainBounds.size());
    Show(f);
    TInputMemo* in = P::memIn(f);
    TStatusBar* bar = P::stsBar(f);
    f.SetInputText(QString::fromUtf8("昼食 850\n電車 230\n会費 3000"));
    QApplication::processEvents();
    ASSERT_EQ(bar->ShownLines().size(), 1) << bar->ShownLines().join('\n').toStdString();
    const int oneLine = bar->height();
    Key(in, Qt::Key_Home, Qt::ControlModifier);
    Key(in, Qt::Key_Down, Qt::ShiftModifier);
    Key(in, Qt::Key_Right, Qt::ShiftModifier);
    QApplication::processEvents();
    ASSERT_GT(bar->ShownLines().size(), 1) << bar->ShownLines().join('\n').toStdString();
    const int selected = bar->height();
    EXPECT_GT(selected, oneLine);
    Key(in, Qt::Key_Left, Qt::ShiftModifier);  // a key of the same selection: the room stays
    QApplication::processEvents();
    EXPECT_EQ(bar->height(), selected);
    Key(in, Qt::Key_Right);
    QApplication::processEvents();
    EXPECT_EQ(bar->ShownLines().size(), 1);
    EXPECT_EQ(bar->height(), oneLine);
}

// The band of the caret's item reads with the report pane's own colours: its
// text stands apart from the band under it, with the window's colours and
// with a dark style sheet's.
TEST_F(MainWindow, TheBandReadsWhateverThePanesColours)
{
    const auto luminance = [](QColor c) {
        const auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const auto contrast = [&](QColor a, QColor b) {
        const double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    for (const char* sheet : {"", "background-color: #1e1e1e; color: #e0e0e0;"}) {
        SCOPED_TRACE(sheet);
        TMainForm f;
        f.resize(design::kMainBounds.size());
        Show(f);
        TReportView* out = P::memOut(f);
        out->setStyleSheet(QString::fromUtf8(sheet));
        TInputMemo* in = P::memIn(f);
        in->setFocus();
        QTest::keyClicks(in, "1980");  // the caret touches the item: its line is banded
        QApplication::processEvents();
        ASSERT_TRUE(out->Band());
        const QImage shot = out->viewport()->grab().toImage();
        // Down the right edge, past every line's text: the base and the band.
        std::map<QRgb, int> counts;
        for (int y = 0; y < shot.height(); ++y)
            ++counts[shot.pixel(shot.width() - 2, y)];
        std::vector<std::pair<int, QRgb>> byCount;
        for (const auto& [rgb, n] : counts)
            byCount.emplace_back(n, rgb);
        std::sort(byCount.rbegin(), byCount.rend());
        ASSERT_GE(byCount.size(), 2u);
        const QColor base(byCount[0].second), band(byCount[1].second);
        const QColor text = out->palette().color(QPalette::Text);
        EXPECT_NE(base, band);
        EXPECT_GE(contrast(text, band), 4.5) << band.name().toStdString() << " under " << text.name().toStdString();
        EXPECT_GE(contrast(text, base), 4.5) << base.name().toStdString();
    }
}

// The quick fixes, for one item and for every item of a kind, each undone
// whole by one Ctrl+Z; the report follows them as any edit. The menu offers
// them on such an item only.
TEST_F(MainWindow, QuickFixesAreOneUndoStepEach)
{
    TMainForm f;
    Show(f);
    TInputMemo* in = P::memIn(f);
    const QString text = QString::fromUtf8("家賃 78,000 本 1,234,567\n120×3 10 ÷ 4 2026/12/16\n値引 -¥110 -￥5");
    const struct {
        THintKind kind;
        TItemPlace item;
        const char* one;
        const char* all;
    } cases[] = {
        {THintKind::Comma,
         {0, 0},
         "家賃 78000 本 1,234,567\n120×3 10 ÷ 4 2026/12/16\n値引 -¥110 -￥5",
         "家賃 78000 本 1234567\n120×3 10 ÷ 4 2026/12/16\n値引 -¥110 -￥5"},
        {THintKind::Times,
         {1, 3},
         "家賃 78,000 本 1,234,567\n120×3 10/4 2026/12/16\n値引 -¥110 -￥5",
         "家賃 78,000 本 1,234,567\n120*3 10/4 2026/12/16\n値引 -¥110 -￥5"},
        {THintKind::Sign,
         {2, 1},
         "家賃 78,000 本 1,234,567\n120×3 10 ÷ 4 2026/12/16\n値引 ¥-110 -￥5",
         "家賃 78,000 本 1,234,567\n120×3 10 ÷ 4 2026/12/16\n値引 ¥-110 ￥-5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        for (const bool all : {false, true}) {
            f.SetInputText(text);
            const QString expected = QString::fromUtf8(all ? c.all : c.one);
            P::Hints(f).Fix(c.kind, all ? std::nullopt : std::optional<TItemPlace>(c.item));
            EXPECT_EQ(in->toPlainText(), expected);
            std::string report;
            EXPECT_EQ(f.Total(), CalcReport(Utf8ToCp932(expected.toStdString()), report, LocaleFormatSettings()));
            Key(in, Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(in->toPlainText(), text);
        }
        // The menu on the item offers this item's fix and everyone's.
        in->SelectItem(c.item);
        const std::unique_ptr<QMenu> menu(P::Hints(f).AddFixesTo(new QMenu, QPoint(-1, -1)));
        menu->addAction(QStringLiteral("end"));
        EXPECT_EQ(menu->actions().size(), 3);
    }
    // None on an item without a fix (the date), nor with the hints off.
    in->SelectItem({1, 4});
    EXPECT_EQ(std::unique_ptr<QMenu>(P::Hints(f).AddFixesTo(new QMenu, QPoint(-1, -1)))->actions().size(), 0);
    in->SelectItem({0, 0});
    P::Hints(f).Switch()->setChecked(false);
    EXPECT_EQ(std::unique_ptr<QMenu>(P::Hints(f).AddFixesTo(new QMenu, QPoint(-1, -1)))->actions().size(), 0);
}

// Undoing a fix of every item, chosen from the menu, puts the caret back
// where it stood and leaves both panes scrolled as they were.
TEST_F(MainWindow, UndoingAFixOfEveryItemKeepsTheCaretAndTheScroll)
{
    TMainForm f;
    f.resize(700, 400);
    Show(f);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    TInputMemo* in = P::memIn(f);
    TReportView* out = P::memOut(f);
    QString text;
    for (int i = 0; i < 150; ++i)
        text += QString::fromUtf8("家賃 78,000 食費 %1\n").arg(i);
    f.SetInputText(text);
    in->setTextCursor(CursorAt(in, in->document()->findBlockByNumber(80).position() + 4));  // in 78 of line 80
    Key(in, Qt::Key_Right);
    QApplication::processEvents();
    const int caret = in->textCursor().position();
    const int inputScroll = in->verticalScrollBar()->value();
    const std::size_t reportScroll = out->FirstVisibleLine();
    ASSERT_GT(reportScroll, 0u);

    QTimer chooseFix;
    ChooseWhenAMenuOpens(chooseFix, "カンマで分かれた数をすべてつなぐ");
    const QPoint at = in->cursorRect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, in->viewport()->mapToGlobal(at));
    QApplication::sendEvent(in->viewport(), &event);
    ASSERT_FALSE(in->toPlainText().contains(u','));

    Key(in, Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(in->toPlainText(), text);
    EXPECT_EQ(in->textCursor().position(), caret);
    EXPECT_EQ(in->verticalScrollBar()->value(), inputScroll);
    EXPECT_EQ(out->FirstVisibleLine(), reportScroll);
}

TEST_F(MainWindow, MarkItemsIsRememberedAfterTheOtherKeys)
{
    {
        TMainForm f;
        Show(f);
        EXPECT_TRUE(P::MarkItems(f)->isChecked());
        EXPECT_TRUE(P::memIn(f)->Marks());
        P::MarkItems(f)->setChecked(false);
        f.close();
    }
    const std::string ini = Get(SettingsFileName());
    EXPECT_NE(ini.find("Height="), std::string::npos);
    EXPECT_GT(ini.find("MarkItems=0\r\n"), ini.find("Height=")) << ini;
    TMainForm g;
    EXPECT_FALSE(P::MarkItems(g)->isChecked());
    EXPECT_FALSE(P::memIn(g)->Marks());
}

// The window's commands act from either pane, and a command pressed in the
// report pane hands the focus back to the input, as every other key there does.
TEST_F(MainWindow, CommandsFromTheReportPaneHandTheFocusBack)
{
    TMainForm f;
    Show(f);
    f.SetInputText("1,200 3,000");
    TReportView* out = P::memOut(f);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    } keys[] = {{Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier}, {Qt::Key_Equal, Qt::ControlModifier}};
    QApplication::clipboard()->clear();
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key);
        Key(out, k.key, k.mods);
        EXPECT_EQ(QApplication::focusWidget(), P::memIn(f));
    }
    EXPECT_EQ(QApplication::clipboard()->text(), "4200");
    EXPECT_EQ(P::memIn(f)->font().pointSize(), 10);
}

// Ctrl++, Ctrl+=, Ctrl+-, Ctrl+0 and Ctrl with the wheel zoom both panes
// together within 6 to 48 points; the size is kept as FontSize after the
// other keys, and a click on a report line still finds its item.
TEST_F(MainWindow, ZoomSizesBothPanesAndIsRemembered)
{
    const QFont design = design::FixedFont(design::kMainFontPixels);
    {
        TMainForm f;
        Show(f);
        TInputMemo* in = P::memIn(f);
        TReportView* out = P::memOut(f);
        const auto points = [&] {
            EXPECT_EQ(in->font(), out->font());
            return in->font().pointSize();
        };
        Key(in, Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(points(), 10);
        Key(out, Qt::Key_Equal, Qt::ControlModifier);
        EXPECT_EQ(points(), 11);
        Key(in, Qt::Key_Minus, Qt::ControlModifier);
        EXPECT_EQ(points(), 10);
        Key(in, Qt::Key_0, Qt::ControlModifier);
        EXPECT_EQ(in->font(), design);
        EXPECT_EQ(out->font(), design);
        const auto wheel = [&](int delta) {
            const QPoint at = out->viewport()->rect().center();
            QWheelEvent event(at, out->viewport()->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, Qt::ControlModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(out->viewport(), &event);
        };
        wheel(-120);
        EXPECT_EQ(points(), 9);
        for (int i = 0; i < 60; ++i)
            wheel(120);
        EXPECT_EQ(points(), 48);
        for (int i = 0; i < 60; ++i)
            Key(in, Qt::Key_Minus, Qt::ControlModifier);
        EXPECT_EQ(points(), 6);
        EXPECT_EQ(in->toPlainText(), "");  // the keys typed nothing

        Key(in, Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(points(), 7);
        for (int i = 0; i < 13; ++i)
            wheel(120);
        ASSERT_EQ(points(), 20);
        f.SetInputText("a 12 b 7\nc 5");
        in->moveCursor(QTextCursor::Start);
        QTest::mouseClick(out->viewport(), Qt::LeftButton, {}, out->CharacterRect(TTextPos{4, 18}).center());
        EXPECT_TRUE(WaitFor([&] { return in->textCursor().selectedText() == "7"; }));
        f.close();
    }
    const std::string ini = Get(SettingsFileName());
    EXPECT_GT(ini.find("FontSize=20\r\n"), ini.find("MarkItems=")) << ini;
    TMainForm g;
    EXPECT_EQ(P::memIn(g)->font().pointSize(), 20);
}

// However large the panes' text, the report pane shows its lines' columns
// whole and its end: after each zoom key in the first-start window, and
// after a restart at a size kept in the settings.
TEST_F(MainWindow, ZoomKeepsTheReportsColumnsWholeAndItsEndInSight)
{
    const QString text = QString::fromUtf8("12.5 300 食費 1980\n").repeated(40);
    const auto wholeAndAtItsEnd = [](TMainForm& f) {
        TReportView* out = P::memOut(f);
        QApplication::processEvents();
        const std::size_t total = P::Report(f).TotalLine();
        const QRect shown = out->viewport()->rect();
        EXPECT_EQ(out->horizontalScrollBar()->value(), 0);
        EXPECT_TRUE(shown.contains(out->CharacterRect({total, 0})));
        EXPECT_TRUE(shown.contains(out->CharacterRect({total, design::kReportColumns - 1})))
            << out->CharacterRect({total, design::kReportColumns - 1}).right() << " in " << shown.width();
        EXPECT_EQ(out->LastVisibleLine(), out->LineCount() - 1);
        EXPECT_GE(P::memIn(f)->width(), design::kPaneFloor);
        // The window widens for it: the pane is not cut at the window's edge.
        EXPECT_LE(out->mapTo(&f, out->rect().bottomRight()).x(), f.width());
    };
    {
        TMainForm f;
        f.resize(design::kMainBounds.size());
        Show(f);
        f.SetInputText(text);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            P::memOut(f)->verticalScrollBar()->setValue(0);
            Key(P::memIn(f), Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier);
            wholeAndAtItsEnd(f);
        }
        Key(P::memIn(f), Qt::Key_0, Qt::ControlModifier);
        EXPECT_EQ(P::memOut(f)->width(), design::kReportMinimum.width());
        wholeAndAtItsEnd(f);
        f.close();
    }
    TIniFile(SettingsFileName()).WriteInteger("TMainForm", "FontSize", 15);
    TMainForm g;
    Show(g);
    ASSERT_EQ(P::memIn(g)->toPlainText(), text);
    ASSERT_EQ(P::memOut(g)->font().pointSize(), 15);
    wholeAndAtItsEnd(g);
}

// Japanese input: off at first, so digits go straight in; switched on from the
// menu and kept as InputMethod. A composition on show calculates nothing; its
// commit is calculated once, as a typed key is.
TEST_F(MainWindow, JapaneseInputCalculatesOncePerCommit)
{
    {
        TMainForm f;
        Show(f);
        TInputMemo* in = P::memIn(f);
        EXPECT_FALSE(in->testAttribute(Qt::WA_InputMethodEnabled));
        P::InputMethod(f)->trigger();
        EXPECT_TRUE(in->testAttribute(Qt::WA_InputMethodEnabled));
        f.SetInputText("12 ");
        in->moveCursor(QTextCursor::End);
        in->setFocus();
        int calculations = 0;
        QObject::connect(&P::Report(f), &TInputReport::ReportChanged, [&] { ++calculations; });
        for (const char* shown : {"さ", "さん", "３"}) {
            QInputMethodEvent preedit(QString::fromUtf8(shown), {});
            QApplication::sendEvent(in, &preedit);
        }
        EXPECT_EQ(calculations, 0);
        EXPECT_EQ(f.Total(), 12);
        QInputMethodEvent commit;
        commit.setCommitString(QString::fromUtf8("昼食３"));
        QApplication::sendEvent(in, &commit);
        EXPECT_EQ(calculations, 1);
        EXPECT_EQ(in->toPlainText(), QString::fromUtf8("12 昼食３"));
        EXPECT_EQ(f.Total(), 15);
        EXPECT_EQ(P::stsBar(f)->text(), QString::fromUtf8("金額の合計 15　｜　項目 2　計算の合計 15"));
        // A composition begun over a selection takes it out at once.
        in->selectAll();
        QInputMethodEvent over(QString::fromUtf8("に"), {});
        QApplication::sendEvent(in, &over);
        EXPECT_EQ(f.Total(), 0);
        f.close();
    }
    const std::string ini = Get(SettingsFileName());
    EXPECT_GT(ini.find("InputMethod=1\r\n"), ini.find("FontSize=")) << ini;
    TMainForm g;
    EXPECT_TRUE(P::InputMethod(g)->isChecked());
    EXPECT_TRUE(P::memIn(g)->testAttribute(Qt::WA_InputMethodEnabled));
}

// Each exit that changes the saved input keeps the one before as a version;
// 「以前の入力」 lists them newest first with their first line and total, and
// choosing one puts it in as one undo step. A version that cannot be read is
// shown as such; History=0 keeps none.
TEST_F(MainWindow, EarlierInputsAreKeptAndCanBeChosen)
{
    const std::string folder = ChangeFileExt(DataFileName(), ".history");
    std::filesystem::remove_all(folder);
    for (const char* text : {"昼食 800\n1 2", "夕食 1200", "今日 5"}) {
        TMainForm f;
        Show(f);
        f.SetInputText(QString::fromUtf8(text));
        f.close();
    }
    mkfifo((folder + "/000000000001-00.dat").c_str(), 0600);  // older than all, and no file to read
    TMainForm f;
    Show(f);
    QMenu menu;
    P::Earlier(f).AddTo(&menu);
    QStringList texts;
    std::vector<QAction*> actions;
    for (QAction* a : menu.actions().value(0)->menu()->actions()) {
        texts << a->text().section(QString::fromUtf8("　"), 1) + (a->isEnabled() ? "" : " (off)");
        actions.push_back(a);
    }
    EXPECT_EQ(texts.join(" | ").toStdString(), "夕食 1200　合計 1200 | 昼食 800　合計 803 | （読めません） (off)");
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(P::memIn(f)->toPlainText().toStdString(), "今日 5");
    actions[1]->trigger();
    EXPECT_EQ(P::memIn(f)->toPlainText().toStdString(), "昼食 800\n1 2");
    EXPECT_EQ(f.Total(), 803);
    Key(P::memIn(f), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(P::memIn(f)->toPlainText().toStdString(), "今日 5");
    f.close();
    EXPECT_EQ(THistory(folder).Versions().size(), 3u);  // the exit changed nothing: no new version

    std::filesystem::remove_all(folder);
    unlink(SettingsFileName().c_str());
    std::ofstream(SettingsFileName()) << "[TMainForm]\r\nHistory=0\r\n";
    {
        TMainForm g;
        Show(g);
        g.SetInputText("1");
        g.close();
        QMenu none;
        P::Earlier(g).AddTo(&none);
        EXPECT_TRUE(none.actions().empty());
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
    std::filesystem::remove_all(folder);
}

// The corrections kept with an earlier input are read as the saved input's
// are: a FIFO there is never waited on, and choosing the version loads it,
// without them, saying so.
TEST_F(MainWindow, AnEarlierInputsCorrectionsThatCannotBeReadAreSaidAndSkipped)
{
    const std::string folder = ChangeFileExt(DataFileName(), ".history");
    for (const char* text : {"昼食 850", "今日 5"}) {
        TMainForm f;
        Show(f);
        f.SetInputText(QString::fromUtf8(text));
        f.close();
    }
    const std::vector<THistory::TVersion> versions = THistory(folder).Versions();
    ASSERT_EQ(versions.size(), 1u);
    const std::string fix = THistory::CorrectionsPath(versions[0].path);
    ASSERT_EQ(mkfifo(fix.c_str(), 0600), 0);
    TMainForm f;
    Show(f);
    QMenu menu;
    P::Earlier(f).AddTo(&menu);
    const QList<QAction*> entries = menu.actions().value(0)->menu()->actions();
    ASSERT_EQ(entries.size(), 1);
    entries[0]->trigger();
    EXPECT_EQ(P::memIn(f)->toPlainText(), QString::fromUtf8("昼食 850"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].toStdString(), "ファイル " + fix + " は開けません。金額の修正なしで読み取ります");
    EXPECT_EQ(FileType(fix), "fifo");
    f.close();
    std::filesystem::remove_all(folder);
}

// A version is described when it is kept, so the menu reads no version: the
// versions' files changed afterwards, the menu still says what they held. The
// same input kept twice is listed once; one over the history's limit is not
// kept, the older versions stay, and standard error says so.
TEST_F(MainWindow, EarlierInputsAreDescribedWhenKeptNeverTwiceAndNeverAtTheOthersCost)
{
    const std::string folder = ChangeFileExt(DataFileName(), ".history");
    std::filesystem::remove_all(folder);
    for (const char* text : {"昼食 800\n1 2", "夕食 1200", "今日 5"}) {
        TMainForm f;
        Show(f);
        f.SetInputText(QString::fromUtf8(text));
        f.close();
    }
    std::vector<THistory::TVersion> versions = THistory(folder).Versions();
    ASSERT_EQ(versions.size(), 2u);
    for (const THistory::TVersion& version : versions)
        std::ofstream(version.path, std::ios::binary | std::ios::trunc) << "999";
    const auto listed = [](TMainForm& f) {
        QMenu menu;
        P::Earlier(f).AddTo(&menu);
        QStringList texts;
        for (QAction* a : menu.actions().value(0)->menu()->actions())
            texts << a->text().section(QString::fromUtf8("　"), 1);
        return texts.join(" | ").toStdString();
    };
    TMainForm f;
    Show(f);
    EXPECT_EQ(listed(f), "夕食 1200　合計 1200 | 昼食 800　合計 803");

    const auto keepBefore = [&](const std::string& bytes) {
        const std::optional<TEarlierInputs::TBefore> before = P::Earlier(f).Before(DataFileName(), bytes);
        ASSERT_TRUE(before);
        P::Earlier(f).Keep(*before);
    };
    // The same input kept twice: the list has it once.
    keepBefore("other");
    keepBefore("other again");
    EXPECT_EQ(listed(f), "今日 5　合計 5 | 夕食 1200　合計 1200 | 昼食 800　合計 803");

    std::ofstream(DataFileName(), std::ios::binary | std::ios::trunc) << std::string(THistory::kMaxBytes + 1, ' ');
    testing::internal::CaptureStderr();
    keepBefore("small");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("was not kept"), std::string::npos) << said;
    EXPECT_EQ(THistory(folder).Versions().size(), 3u);
    unlink(DataFileName().c_str());
    f.close();
    unlink(DataFileName().c_str());
    std::filesystem::remove_all(folder);
}

// Wherever the window offers the two system commands, it offers the marks'
// switch, the copy of the total and the Japanese input's switch too.
TEST_F(MainWindow, EveryMenuWithTheSystemCommandsOffersTheMarksSwitchAndCopy)
{
    TMainForm f;
    Show(f);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // The logo's menu is the header's; the tab strip's is the window's own.
    for (QWidget* w : {static_cast<QWidget*>(P::imgLogo(f)), P::memIn(f)->viewport(), P::memOut(f)->viewport(),
                       static_cast<QWidget*>(P::tab(f))}) {
        // Read while the menu is open: its own actions go with it.
        QStringList texts;
        bool marks = false, copyTotal = false, inputMethod = false, usage = false;
        QTimer readMenu;
        readMenu.setSingleShot(true);
        QObject::connect(&readMenu, &QTimer::timeout, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (const QAction* a : menu->actions()) {
                    texts << a->text();
                    marks = marks || a == P::MarkItems(f);
                    copyTotal = copyTotal || a == P::CopyTotal(f);
                    inputMethod = inputMethod || a == P::InputMethod(f);
                    usage = usage || a == P::Usage(f);
                }
                menu->close();
            }
        });
        readMenu.start(0);
        const QPoint at = w->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
        QApplication::sendEvent(w, &event);
        EXPECT_TRUE(texts.contains("バージョン情報") && texts.contains("インストールフォルダ"))
            << w->metaObject()->className() << ": " << texts.join(", ").toStdString();
        EXPECT_TRUE(marks) << w->metaObject()->className();
        EXPECT_TRUE(copyTotal) << w->metaObject()->className();
        EXPECT_TRUE(inputMethod) << w->metaObject()->className();
        EXPECT_TRUE(usage) << w->metaObject()->className();
    }
}

// 「使い方」 from the logo's menu names the keys a new user cannot guess and
// what the hints and their fixes are; the box stays open beside the window.
TEST_F(MainWindow, UsageFromTheMenuListsTheKeysAndTheHints)
{
    TMainForm f;
    Show(f);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QTimer choose;
    ChooseWhenAMenuOpens(choose, "使い方");
    QWidget* logo = P::imgLogo(f);
    const QPoint at = logo->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, logo->mapToGlobal(at));
    QApplication::sendEvent(logo, &event);
    QMessageBox* box = f.findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(box->isModal());
    const QString text = box->text();
    for (const char* named : {"F8", "Shift+F8", "Ctrl+Shift+C", "Ctrl++", "Ctrl+-", "Ctrl+0", "ホイール", "注意",
                              "右クリック", "カンマ", "×", "符号", "注意を表示"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(named))) << named;
    box->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.findChild<QMessageBox*>() == nullptr; }));
}

TEST(AboutBox, FreshFiguresAndEscape)
{
    TAboutBox box;
    EXPECT_EQ(box.size(), QSize(286, 143));
    EXPECT_EQ(P::lblCopy(box)->text().toStdString(), ExeTitle());
    // The link leads somewhere real: here, a build tree, the source's README.
    const QUrl link(P::LblURL(box)->text());
    EXPECT_TRUE(link.isLocalFile() && QFile::exists(link.toLocalFile())) << P::LblURL(box)->text().toStdString();
    box.show();
    const QString first = P::Label1(box)->text();
    EXPECT_TRUE(first.startsWith("PHYSICAL:"));
    EXPECT_EQ(first.size(), 26);
    EXPECT_TRUE(P::Label5(box)->text().startsWith("ALLOCMEMSIZE:"));
    QTest::keyClick(&box, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_FALSE(box.isVisible());
    P::Label1(box)->setText("stale");
    box.show();
    EXPECT_TRUE(P::Label1(box)->text().startsWith("PHYSICAL:"));
    EXPECT_EQ(P::lblVersion(box)->text().toStdString(), kVersion);
}

// Under a dark palette the page is dark and every text on it light.
TEST(AboutBox, ReadableUnderADarkPalette)
{
    const QPalette before = QApplication::palette();
    QPalette dark = before;
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(25, 25, 25));
    dark.setColor(QPalette::Text, QColor(240, 240, 240));
    dark.setColor(QPalette::Link, QColor(0, 0, 128));  // a link colour lost on the page
    QApplication::setPalette(dark);
    {
        TAboutBox box;
        box.show();
        const int page = box.palette().color(QPalette::Window).lightness();
        EXPECT_LT(page, 64);
        for (QLabel* label : {P::lblCopy(box), P::Label1(box), P::Label5(box), P::LblURL(box), P::lblVersion(box)})
            EXPECT_GT(label->palette().color(label->foregroundRole()).lightness() - page, 128)
                << label->text().toStdString();
    }
    QApplication::setPalette(before);
    TAboutBox light;
    EXPECT_EQ(light.palette().color(QPalette::Window), before.color(QPalette::Base));
}

TEST(AboutBox, ALocalHomePageIsShownInsideTheProgram)
{
    for (const char* web : {"https://example.org/kelvoro", "HTTP://example.org"})
        EXPECT_TRUE(IsWebAddress(web)) << web;
    for (const char* local : {"file:///usr/share/doc/kelvoro/README.md", "/tmp/README.md", "README.md", ""})
        EXPECT_FALSE(IsWebAddress(local)) << local;
    TAboutBox box;
    ASSERT_TRUE(QUrl(P::LblURL(box)->text()).isLocalFile());
    P::LblURLClick(box);
    QTextBrowser* readme = P::Readme(box);
    ASSERT_NE(readme, nullptr);
    EXPECT_TRUE(readme->isVisible());
    EXPECT_TRUE(readme->isReadOnly());
    EXPECT_TRUE(readme->toPlainText().startsWith("Kelvoro")) << readme->toPlainText().left(80).toStdString();
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName("Kelvoro");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
