// The windows' design: every size, colour and font in one place, for the
// windows and for the tests and scripts that look for them. Sizes are at
// 96 dots per inch; Qt scales them with the screen.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QSize>

namespace kelvoro::design {

// The base window, which a subclass's design overrides.
inline constexpr QRect kBaseBounds(198, 143, 250, 199);
inline constexpr int kBaseFontPixels = 12;

// The main window (its bounds are the stored bounds' defaults).
inline constexpr QRect kMainBounds(236, 194, 292, 376);
inline constexpr int kMainFontPixels = 13;
// The panes' zoom, in points.
inline constexpr int kZoomMinPoints = 6;
inline constexpr int kZoomMaxPoints = 48;
inline constexpr int kHeaderBorder = 2;
inline constexpr int kLogoMinHeight = 61;
inline constexpr QSize kBodyMinimum(284, 284);
inline constexpr int kBodyBorder = 2;
inline constexpr QSize kSplitMinimum(272, 252);
inline constexpr int kSplitterWidth = 5;
// Neither pane is dragged below this.
inline constexpr int kPaneFloor = 80;
inline constexpr int kInputWidth = 97;
inline constexpr QSize kReportMinimum(170, 100);
// The columns of a report line, which the report pane shows whole at any size.
inline constexpr int kReportColumns = 20;
// The report pane's text until the first calculation: as wide as a report line.
inline constexpr const char* kReportDesignText = "01234567890123456789";
inline constexpr int kStatusMargin = 2;       // around the status bar's text
inline constexpr int kCopiedNoticeMs = 1500;  // the bar's 「… をコピーしました」
inline constexpr int kTipReshowMs = 3000;
// The first intake waits for the window to be drawn, but no longer than this.
inline constexpr int kShowIntakeFallbackMs = 500;
inline const QColor clCream(255, 251, 240);       // the header
inline const QColor clMoneyGreen(192, 220, 192);  // the report pane
inline const QColor clReportText(0, 0, 0);        // on it, whatever the palette

// Items marked in the input pane: two faint tints, one item and the next,
// translucent so that the text reads on a light and on a dark base alike; a
// failed item's wavy underline; the dotted underline of a number a single
// comma split in two. The report line of the item at the caret is banded.
inline const QColor clItemTintA(255, 190, 0, 56);
inline const QColor clItemTintB(0, 150, 255, 48);
inline const QColor clItemFailed(220, 0, 0);
inline constexpr int kWaveHeight = 2;  // pixels up and down
inline constexpr int kWaveLength = 4;  // pixels for one up and down
// The band is the palette's highlight this opaque over the pane's base, so
// that the pane's text reads on it whatever colours a palette or a style
// sheet gives the pane; a selection takes the highlight whole.
inline constexpr int kReportBandAlpha = 80;
// A hinted item's dotted underline, one colour per kind of hint in the
// order of the hint rules (comma, date, time, phone, postal, percent,
// summary, code, address, quantity, times, sign): saturated enough to tell
// apart on a light and on a dark base.
inline const QColor clHints[] = {
    QColor(0, 120, 215), QColor(215, 95, 0),  QColor(175, 125, 0),  QColor(150, 40, 210),
    QColor(205, 0, 125), QColor(0, 150, 150), QColor(0, 160, 60),   QColor(128, 128, 128),
    QColor(150, 95, 40), QColor(90, 90, 230), QColor(235, 60, 170), QColor(240, 70, 20),
};
inline constexpr int kHintLineWidth = 2;
// A number the amount reading leaves out: struck through, thin and grey.
inline const QColor clNotCounted(96, 96, 96);
inline constexpr int kNotCountedLineWidth = 1;
// A number counted or left out by the user's correction: a small corner
// over its end, as a cell with a note shows one, in a colour that reads on
// a light and on a dark base.
inline const QColor clHandMark(0, 120, 215);
inline constexpr int kHandMarkPixels = 5;  // the corner's sides
// Longer lines are not marked: marking costs the line's length on every paint.
inline constexpr int kMarkedLineChars = 20000;

// The About box.
inline constexpr QSize kAboutClient(286, 143);
inline constexpr int kAboutPictureWidth = 67;
inline constexpr int kAboutBorder = 5;
inline constexpr int kAboutTitleHeight = 40;
inline constexpr int kAboutLineHeight = 20;
inline constexpr int kAboutFontPixels = 13;
inline constexpr int kAboutTitleFontPixels = 19;
inline constexpr int kAboutLinkFontPixels = 11;
inline constexpr int kAboutLineWidth = 26;     // characters of a memory line
inline constexpr QSize kReadmeSize(640, 560);  // the README's viewer

// The fixed-pitch fonts of the design: the memos' Japanese one and the About
// box's Latin one.
inline constexpr const char* kMemoFamily = "ＭＳ ゴシック";
inline constexpr const char* kAboutFamily = "Courier New";

// A fixed-pitch font `pixels` high: `family` where installed, else the
// Japanese stand-in on Linux (IPAGothic), else the system's monospace.
QFont FixedFont(int pixels, const char* family = kMemoFamily);

}  // namespace kelvoro::design
