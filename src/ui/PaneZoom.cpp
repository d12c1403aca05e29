#include "ui/PaneZoom.h"

#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "ui/Design.h"

namespace kelvoro {

TPaneZoom::TPaneZoom(std::vector<QWidget*> panes, QObject* parent) : QObject(parent), FPanes(std::move(panes)) {}

void TPaneZoom::SetPoints(int points)
{
    FPoints = points <= 0 ? 0 : std::clamp(points, design::kZoomMinPoints, design::kZoomMaxPoints);
    QFont font = design::FixedFont(design::kMainFontPixels);
    if (FPoints != 0)
        font.setPointSize(FPoints);
    for (QWidget* pane : FPanes)
        pane->setFont(font);
    emit Zoomed();
}

void TPaneZoom::Step(int steps)
{
    if (steps == 0)
        return;
    // From the design's size (not a whole number of points) the first step
    // goes to the whole point above or below it.
    const double now = FPoints != 0 ? FPoints : design::kMainFontPixels * 72.0 / 96.0;
    const int next = steps > 0 ? static_cast<int>(std::floor(now)) + steps : static_cast<int>(std::ceil(now)) + steps;
    SetPoints(std::max(next, design::kZoomMinPoints));  // 0 would mean the design's size
}

bool TPaneZoom::Wheel(const QWheelEvent& wheel)
{
    if (!(wheel.modifiers() & Qt::ControlModifier))
        return false;
    const int delta = wheel.angleDelta().y();
    Step(delta > 0 ? 1 : delta < 0 ? -1 : 0);
    return true;
}

}  // namespace kelvoro
