#include "ui/Pictures.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>

#include "Logo.xpm"
#include "Logo2x.xpm"
#include "ui/Calculator.h"

namespace kelvoro {

namespace {

// The window icon, drawn at whatever size is asked for, when it is asked for.
class TCalculatorIconEngine : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF calculator = IconCalculatorRect(std::min(rect.width(), rect.height()));
        DrawCalculator(*painter, calculator.translated(rect.topLeft()));
    }
    QIconEngine* clone() const override { return new TCalculatorIconEngine; }
};

}  // namespace

QPixmap LogoPicture(qreal devicePixelRatio)
{
    // A bitmap, not drawn: text at this size costs the start-up two more font
    // engines and their glyphs. Screens at 1.5x and above get the 2x one.
    const bool twice = devicePixelRatio >= 1.5;
    QImage image(twice ? kLogo2xXpm : kLogoXpm);
    image = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb transparent = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (row[x] == transparent)
                row[x] = qRgba(0, 0, 0, 0);
    }
    image.setDevicePixelRatio(twice ? 2 : 1);
    return QPixmap::fromImage(std::move(image));
}

QPixmap DrawAboutPicture(qreal devicePixelRatio)
{
    QPixmap pixmap(QSize(67, 98) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    DrawCalculator(p, QRectF(10, 14, 47, 70));
    return pixmap;
}

QIcon AppIcon(const QString& themeName)
{
    // The installed theme's icon where there is one, so the window and the
    // desktop's menu show the same picture.
    return QIcon::fromTheme(themeName, QIcon(new TCalculatorIconEngine));
}

}  // namespace kelvoro
