// For tests and benchmarks only: the windows' controls, which the program
// itself keeps private. Each window class names this struct its friend.
#pragma once

#include "ui/About.h"
#include "ui/EarlierInputs.h"
#include "ui/InputMemo.h"
#include "ui/InputReport.h"
#include "ui/ItemHints.h"
#include "ui/Main.h"
#include "ui/ReportView.h"
#include "ui/StatusBar.h"

namespace kelvoro {

// Holds no state: each function reads a member of the window passed in, so the caller must keep
// that window alive while it uses the result. Renaming a member of TMainForm or TAboutBox means
// changing its line here too. A const window is enough for reading, yet the controls come back
// non-const, so a test can drive them.
struct TWindowParts {
    static TInputMemo* memIn(const TMainForm& f) { return f.memIn; }
    static TReportView* memOut(const TMainForm& f) { return f.memOut; }
    static QTabBar* tab(const TMainForm& f) { return f.tab; }
    static QSplitter* Split(const TMainForm& f) { return f.Split; }
    static QLabel* imgLogo(const TMainForm& f) { return f.imgLogo; }
    static QAction* MarkItems(const TMainForm& f) { return f.FMarkItems; }
    // Follows the form's pointer and returns a reference, so the object must exist by the time of
    // the call.
    static TInputReport& Report(const TMainForm& f) { return *f.FReport; }
    static TStatusBar* stsBar(const TMainForm& f) { return f.stsBar; }
    static QAction* CopyTotal(const TMainForm& f) { return f.FCopyTotal; }
    static QAction* CopyReportTotal(const TMainForm& f) { return f.FCopyReportTotal; }
    static QAction* InputMethod(const TMainForm& f) { return f.FInputMethod; }
    static QAction* Usage(const TMainForm& f) { return f.FUsage; }
    static TEarlierInputs& Earlier(const TMainForm& f) { return *f.FEarlier; }
    static TItemHints& Hints(const TMainForm& f) { return *f.FHints; }

    static QLabel* lblCopy(const TAboutBox& b) { return b.lblCopy; }
    static QLabel* Label1(const TAboutBox& b) { return b.Label1; }
    static QLabel* Label5(const TAboutBox& b) { return b.Label5; }
    static QLabel* LblURL(const TAboutBox& b) { return b.LblURL; }
    static QLabel* lblVersion(const TAboutBox& b) { return b.lblVersion; }
    static QTextBrowser* Readme(const TAboutBox& b) { return b.FReadme; }
    // Runs the window's own click handler directly, without a mouse event; it needs a non-const
    // box, unlike the functions above.
    static void LblURLClick(TAboutBox& b) { b.LblURLClick(); }
};

}  // namespace kelvoro
