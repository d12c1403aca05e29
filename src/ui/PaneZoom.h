// Both panes' font made larger or smaller together, a point at a time, from
// design::kZoomMinPoints to design::kZoomMaxPoints; the design's size until
// the user zooms and after Ctrl+0.
#pragma once

#include <QObject>
#include <vector>

class QWheelEvent;
class QWidget;

namespace kelvoro {

class TPaneZoom : public QObject {
    Q_OBJECT
public:
    TPaneZoom(std::vector<QWidget*> panes, QObject* parent);

    // The panes' size in points; 0 for the design's size.
    int Points() const { return FPoints; }
    // Kept within the range; 0 (or a value that is no size) gives the design's size.
    void SetPoints(int points);
    // One point larger (steps > 0) or smaller per step.
    void Step(int steps);
    // Ctrl with the wheel; false for any other wheel.
    bool Wheel(const QWheelEvent& wheel);

signals:
    // The panes' font changed.
    void Zoomed();

private:
    std::vector<QWidget*> FPanes;
    int FPoints = 0;
};

}  // namespace kelvoro
