#include "ui/Pictures.h"

#include <QImage>
#include <QPainter>

#include "ui/Logo.xpm"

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

QPixmap LogoPicture()
{
    // A bitmap, not drawn: text at this size costs the start-up two more font
    // engines and their glyphs.
    QImage image(kLogoXpm);
    image = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb transparent = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (row[x] == transparent)
                row[x] = qRgba(0, 0, 0, 0);
    }
    return QPixmap::fromImage(std::move(image));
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
