/*
 * Lays out a small calculator as rounded rectangles in proportion to a given rectangle, then
 * either paints them or writes them as SVG. Both outputs take the same shape list in the same
 * order, so a change to the layout reaches both.
 */
#include "ui/Calculator.h"

#include <QPainter>

namespace kelvoro {

std::vector<TRoundRect> CalculatorShapes(const QRectF& r)
{
    std::vector<TRoundRect> shapes;
    shapes.push_back({r, r.width() * 0.12, kPictureInk});
    const QRectF display(r.left() + r.width() * 0.14, r.top() + r.height() * 0.1, r.width() * 0.72, r.height() * 0.22);
    shapes.push_back({display, r.width() * 0.04, kPictureDisplay});
    const qreal keyW = r.width() * 0.72 / 3, keyH = r.height() * 0.5 / 3;
    const qreal gap = r.width() * 0.02;
    // The grid spans the display's width and runs from 0.4 to 0.9 of the height. Each key is inset
    // by the gap on all sides, so neighbours stand two gaps apart; the bottom right key takes the
    // accent colour.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            shapes.push_back({QRectF(display.left() + col * keyW + gap, r.top() + r.height() * 0.4 + row * keyH + gap,
                                     keyW - 2 * gap, keyH - 2 * gap),
                              r.width() * 0.03, row == 2 && col == 2 ? kPictureAccent : kPictureKey});
    return shapes;
}

void DrawCalculator(QPainter& p, const QRectF& r)
{
    // The pen and brush set below must not leak into the caller's later drawing.
    p.save();
    p.setPen(Qt::NoPen);
    for (const TRoundRect& s : CalculatorShapes(r)) {
        p.setBrush(s.colour);
        p.drawRoundedRect(s.rect, s.radius, s.radius);
    }
    p.restore();
}

QRectF IconCalculatorRect(qreal size)
{
    // For size 100 the body is 62.56 wide and 92 high, placed at (18.72, 4).
    const qreal height = size * 0.92, width = height * 0.68;
    return QRectF((size - width) / 2, (size - height) / 2, width, height);
}

QString CalculatorSvg(int size)
{
    QString svg = QStringLiteral(
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" "
                      "viewBox=\"0 0 %1 %1\">\n")
                      .arg(size);
    // SVG paints in document order, so the body has to be written first or it would cover the
    // display and keys.
    for (const TRoundRect& s : CalculatorShapes(IconCalculatorRect(size)))
        svg += QStringLiteral("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\" fill=\"%6\"/>\n")
                   .arg(s.rect.x(), 0, 'f', 3)
                   .arg(s.rect.y(), 0, 'f', 3)
                   .arg(s.rect.width(), 0, 'f', 3)
                   .arg(s.rect.height(), 0, 'f', 3)
                   .arg(s.radius, 0, 'f', 3)
                   .arg(s.colour.name());
    svg += QStringLiteral("</svg>\n");
    return svg;
}

}  // namespace kelvoro
