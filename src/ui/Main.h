// The main window: input memo, report memo, the two layouts, the key commands,
// the saved input and the tips on the logo.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "rtl/Classes.h"
#include "rtl/SysUtils.h"
#include "ui/Base.h"
#include "ui/InputMemo.h"
#include "ui/ReportView.h"

class QLabel;
class QPlainTextEdit;
class QFrame;
class QSplitter;
class QTabBar;
class QTimer;

namespace kelvoro {

// The usage tips of the logo's hint.
extern const char* const Tips[3];

// The hint's random index: a generator that starts at 0 in every run, so the
// tips come in the same order each time.
class TTipRandom {
public:
    int Next(int range);

private:
    std::uint32_t FState = 0;
};

// The input memo's lines as the engine sees them: code page 932 text with CR LF breaks.
class TMemoLines : public TStrings {
public:
    explicit TMemoLines(QPlainTextEdit* memo) : FMemo(memo) {}
    std::string GetText() const override;
    using TStrings::SetText;
    void SetText(std::string_view text) override;

private:
    QPlainTextEdit* FMemo;
};

class TMainForm : public TBaseForm {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    const char* ClassName() const override { return "TMainForm"; }

    QWidget* pnlHeader;
    QLabel* imgLogo;
    QFrame* Panel1;
    QTabBar* tab;
    QSplitter* Split;
    TInputMemo* memIn;
    TReportView* memOut;
    Number FTotal = 0;

    // Replaces the input memo's text as one step of its undo history; nothing
    // happens when it is the text already there.
    void SetInputText(const QString& text);

    void tabChange();
    void memInChange();
    void memInKeyDown(QWidget* sender, int key, Qt::KeyboardModifiers shift);
    void FormMouseWheel(QPoint globalPos);
    // The hint for `control`: sets the text and the re-show time-out; false when none shows.
    bool AppShowHint(QWidget* control, QString& hint, int& reshowTimeout);

protected:
    void FormCreate();
    void FormDestroy();
    void FormKeyDown(QWidget* sender, int key, Qt::KeyboardModifiers shift) override;
    void FilesReceived() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadState();
    void SaveState();
    void LayoutHorizontal();
    void LayoutVertical();
    void ShowTip();

    TMemoLines FInLines{nullptr};
    TReportLines FOutLines{nullptr};
    TTipRandom FTipRandom;
    QTimer* FTipTimer = nullptr;
    // The saved input could not be read at start: it is not overwritten at
    // exit unless the input has changed since.
    bool FSavedInputUnread = false;
};

}  // namespace kelvoro
