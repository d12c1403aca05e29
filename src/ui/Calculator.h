// The program's picture, a small calculator, as shapes: painted for the About
// box, the window icon and the logo, and written out as the scalable icon.
#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <vector>

#include "ui/Design.h"

class QPainter;

namespace kelvoro {

// The pictures' colours.
inline const QColor kPictureInk(38, 70, 83);
inline const QColor kPictureAccent(231, 111, 81);
inline const QColor kPictureKey(233, 196, 106);
inline const QColor& kPictureDisplay = design::clMoneyGreen;  // the report pane's green

struct TRoundRect {
    QRectF rect;
    qreal radius;
    QColor colour;
};

// Body, display and a 3 x 3 grid of keys filling `r`, back to front.
std::vector<TRoundRect> CalculatorShapes(const QRectF& r);
void DrawCalculator(QPainter& p, const QRectF& r);

// Where the calculator stands in a square icon of `size` pixels.
QRectF IconCalculatorRect(qreal size);
// The icon as an SVG document, `size` user units square.
QString CalculatorSvg(int size);

}  // namespace kelvoro
