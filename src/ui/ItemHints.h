// The hints in the window: 「注意を表示」, which shows or hides them; the tips
// of items in the input and of their lines in the report; F8 and Shift+F8,
// which select the next and the previous hinted item, or the next number
// of the amount reading to check, its reason shown beside it and Space
// correcting it; Shift+F10, which opens the input's menu at the caret; and
// the quick fixes the input's context menu offers for split numbers, × and
// ÷, and cut-off signs.
#pragma once

#include <QObject>
#include <optional>

#include "calc/Hints.h"
#include "calc/LineReport.h"

class QAction;
class QMenu;
class QWidget;

namespace kelvoro {

class TInputMemo;
class TInputReport;
class TReportView;

class TItemHints : public QObject {
    Q_OBJECT
public:
    // Adds its keys to `window`.
    TItemHints(TInputMemo* input, TReportView* output, const TInputReport& report, QWidget* window);

    // 「注意を表示」, checked while the hints show.
    QAction* Switch() const { return FSwitch; }
    // 「F8 で読み取りを確かめる」: checked, F8 walks the numbers to check of
    // the amount reading (ToCheck) instead of the hints: where a stated total
    // differs, first those whose change alone would make it agree.
    QAction* WalkReading() const { return FWalkReading; }
    bool On() const;
    // Selects the next hinted item after the input's selection (or caret),
    // or the previous one before it, going round the text's end; or the
    // next such number, with WalkReading checked, whose reading the tip at
    // it and the input's accessible description then say.
    void Walk(bool forward);
    // The characters of the number the last walk of the reading selected,
    // while the input's selection is still that number.
    std::optional<std::pair<int, int>> WalkedNumber() const;

    // Escape: while the input's selection is still the item the last walk
    // selected, the walk ends and the selection goes; false otherwise.
    bool EndWalk();
    // Puts the fixes for the item at `pos` (in the input's viewport, or the
    // caret's item when none is there) at the top of `menu`; returns `menu`.
    QMenu* AddFixesTo(QMenu* menu, QPoint pos);
    // Applies the fixes of `kind` to one item, or to every item when none is
    // given, as one undo step.
    void Fix(THintKind kind, std::optional<TItemPlace> item);

signals:
    // Space on a number the walk selected: its correction, counted or left
    // out, is to be turned round. `position` is a character of the number.
    void CorrectionAsked(int position);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The item ending just before a comma at a point of the input's viewport.
    std::optional<TItemPlace> CommaAt(QPoint pos) const;
    // Selects the input's characters [from, to) as the walk's.
    void SelectWalked(std::pair<int, int> number);
    // Says the walked number's reading beside it and to screen readers.
    void SayWalkedReading();
    // The walk is over: the selection moved or the text changed.
    void ForgetWalk();

private:
    TInputMemo* FInput;
    TReportView* FOutput;
    const TInputReport& FReport;
    QAction* FSwitch;
    QAction* FWalkReading;
    // The characters the last walk selected, until the text changes.
    std::optional<std::pair<int, int>> FWalked;
    bool FWalkedNumber = false;  // FWalked is a number of the reading, not a hinted item
};

}  // namespace kelvoro
