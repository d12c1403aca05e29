#include "ui/Design.h"

#include <QFontDatabase>
#include <QHash>
#include <QStringList>

namespace kelvoro::design {

namespace {

// One family rather than a list, since each listed family costs a fallback
// search per script at start; looked up in the installed list once, since a
// missing family asked for by name is resolved as an alias, as costly again.
QString InstalledFamily(const char* wanted)
{
    static QHash<QString, QString> found;  // the user interface's thread only
    const QString design = QString::fromUtf8(wanted);
    if (const auto it = found.constFind(design); it != found.cend())
        return *it;
    const QStringList installed = QFontDatabase::families();
    QString family = QStringLiteral("Monospace");
    for (const QString& candidate : {design, QStringLiteral("IPAGothic")})
        if (installed.contains(candidate, Qt::CaseInsensitive)) {
            family = candidate;
            break;
        }
    found.insert(design, family);
    return family;
}

}  // namespace

QFont FixedFont(int pixels, const char* family)
{
    QFont font;
    font.setFamily(InstalledFamily(family));
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(pixels);
    return font;
}

}  // namespace kelvoro::design
