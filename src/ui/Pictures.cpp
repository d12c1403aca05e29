#include "ui/Pictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace kelvoro {

namespace {

const QColor kInk(38, 70, 83);
const QColor kAccent(231, 111, 81);
const QColor kKey(233, 196, 106);

// A small calculator: body, display and a grid of keys.
void DrawCalculator(QPainter& p, const QRectF& r)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawRoundedRect(r, r.width() * 0.12, r.width() * 0.12);
    const QRectF display(r.left() + r.width() * 0.14, r.top() + r.height() * 0.1, r.width() * 0.72,
                         r.height() * 0.22);
    p.setBrush(QColor(192, 220, 192));
    p.drawRoundedRect(display, 2, 2);
    const double keyW = r.width() * 0.72 / 3, keyH = r.height() * 0.5 / 3;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            p.setBrush(row == 2 && col == 2 ? kAccent : kKey);
            p.drawRoundedRect(QRectF(display.left() + col * keyW + 1, r.top() + r.height() * 0.4 + row * keyH + 1,
                                     keyW - 2, keyH - 2),
                              1.5, 1.5);
        }
}

}  // namespace

QPixmap DrawLogo()
{
    QPixmap pixmap(225, 59);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    DrawCalculator(p, QRectF(8, 6, 34, 47));
    QFont font("DejaVu Sans");
    font.setPixelSize(30);
    font.setBold(true);
    p.setFont(font);
    p.setPen(kInk);
    p.drawText(QRectF(52, 4, 170, 38), Qt::AlignLeft | Qt::AlignVCenter, "Kelvoro");
    QFont small("DejaVu Sans");
    small.setPixelSize(11);
    p.setFont(small);
    p.setPen(kAccent);
    p.drawText(QRectF(54, 38, 170, 16), Qt::AlignLeft | Qt::AlignVCenter, "1 + 2 + 3 = 6");
    return pixmap;
}

QPixmap DrawAboutPicture()
{
    QPixmap pixmap(67, 98);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    DrawCalculator(p, QRectF(10, 14, 47, 70));
    return pixmap;
}

}  // namespace kelvoro
