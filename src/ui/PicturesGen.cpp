// Build step: the pictures made from the calculator's shapes and the logo's
// drawing, so each exists once as a source. Writes into FOLDER:
//   Logo.xpm, Logo2x.xpm            the header's logo at 1x and 2x, 16 colours
//   icons/hicolor/NxN/apps/ID.png   the application icon at the theme's sizes
//   icons/hicolor/scalable/apps/ID.svg
// usage: kelvoro_pictures_gen FOLDER APP_ID
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>

#include "ui/Calculator.h"

using namespace kelvoro;

namespace {

// The logo's 16 colours; the first, the header's cream, is the one the
// program makes transparent (it fills the lower-left pixel).
const QRgb kLogoColours[16] = {
    0xFFFFFBF0, 0xFFEDE0D5, 0xFF778A8D, 0xFF3B5862, 0xFF264653, 0xFF526868, 0xFF9BA8A7, 0xFFC3D9C2,
    0xFF345057, 0xFFF7F3E9, 0xFF687D82, 0xFFC79665, 0xFFE8C369, 0xFFDF7256, 0xFFEDB8A4, 0xFFFFFFFF,
};
// Entry i stands for kLogoColours[i], so both lists must keep the same order and 16 entries. None
// of the characters is a quote or a backslash, which would break the string literals WriteXpm puts
// them into.
constexpr char kXpmChars[] = " .XoO+@#$%&*=-;:";

// Filling with colour 0 first and drawing nothing near the lower-left corner keeps that pixel the
// background, which LogoPicture takes as the transparent colour.
QImage DrawLogo(int scale)
{
    QImage image(225 * scale, 59 * scale, QImage::Format_ARGB32);
    image.fill(kLogoColours[0]);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The coordinates and font sizes below stay in 1x units: at scale 2 the 30 pixel name comes
    // out 60 pixels high.
    p.scale(scale, scale);
    DrawCalculator(p, QRectF(8, 6, 34, 47));
    QFont name(QStringLiteral("DejaVu Sans"));
    name.setPixelSize(30);
    name.setBold(true);
    p.setFont(name);
    p.setPen(kPictureInk);
    p.drawText(QRectF(52, 4, 170, 38), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Kelvoro"));
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(11);
    p.setFont(small);
    p.setPen(kPictureAccent);
    p.drawText(QRectF(54, 38, 170, 16), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("1 + 2 + 3 = 6"));
    p.end();
    return image;
}

bool WriteXpm(const QImage& picture, const QString& path, const char* name)
{
    QList<QRgb> table(std::begin(kLogoColours), std::end(kLogoColours));
    // Antialiased edges hold many more than 16 colours; each pixel goes to a near table colour
    // without dither patterns. The pixel bytes are then indexes into the table, 0 to 15, as
    // kXpmChars needs.
    const QImage indexed =
        picture.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither | Qt::AvoidDither);
    QByteArray text = "/* XPM */\n/* Made by the build from the logo's drawing. */\n";
    text += "static const char* const " + QByteArray(name) + "[] = {\n";
    // For the 1x logo this gives "225 59 16 1 ": width, height, colours, characters per pixel.
    text += "\"" + QByteArray::number(indexed.width()) + " " + QByteArray::number(indexed.height()) + " 16 1 \",\n";
    for (int i = 0; i < 16; ++i) {
        char line[32];
        // The mask drops the alpha byte, so 0xFFEDE0D5 is written as #EDE0D5.
        std::snprintf(line, sizeof line, "\"%c c #%06X\",\n", kXpmChars[i], kLogoColours[i] & 0xFFFFFFu);
        text += line;
    }
    for (int y = 0; y < indexed.height(); ++y) {
        text += '"';
        const uchar* row = indexed.constScanLine(y);
        for (int x = 0; x < indexed.width(); ++x)
            text += kXpmChars[row[x]];
        text += y + 1 < indexed.height() ? "\",\n" : "\"\n";
    }
    text += "};\n";
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

bool WriteIcons(const QString& folder, const QString& id)
{
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString dir = QStringLiteral("%1/icons/hicolor/%2x%2/apps").arg(folder).arg(size);
        QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
        icon.fill(Qt::transparent);
        QPainter p(&icon);
        p.setRenderHint(QPainter::Antialiasing);
        DrawCalculator(p, IconCalculatorRect(size));
        // The painter must let go of the image before it is saved.
        p.end();
        if (!QDir().mkpath(dir) || !icon.save(dir + "/" + id + ".png"))
            return false;
    }
    const QString dir = folder + "/icons/hicolor/scalable/apps";
    QFile svg(dir + "/" + id + ".svg");
    // The folder has to exist before the open, so the order of these conditions matters.
    return QDir().mkpath(dir) && svg.open(QIODevice::WriteOnly) && svg.write(CalculatorSvg(256).toUtf8()) > 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Drawing text needs the application object. It also takes Qt's own options out of argc and
    // argv, so the count below sees only what is left.
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: kelvoro_pictures_gen FOLDER APP_ID\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString id = QString::fromLocal8Bit(argv[2]);
    // FOLDER must already exist, since WriteXpm creates no folders and runs first. The array names
    // are the ones LogoPicture uses. The first failure skips the rest and leaves earlier files in
    // place.
    if (!WriteXpm(DrawLogo(1), folder + "/Logo.xpm", "kLogoXpm") ||
        !WriteXpm(DrawLogo(2), folder + "/Logo2x.xpm", "kLogo2xXpm") || !WriteIcons(folder, id)) {
        std::fprintf(stderr, "kelvoro_pictures_gen: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
