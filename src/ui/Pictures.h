// The program's own pictures.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace kelvoro {

// The 225 x 59 logo of the main window's header: a 16-colour bitmap whose
// lower-left pixel's colour is transparent; twice as many pixels for screens
// of 1.5x and above.
QPixmap LogoPicture(qreal devicePixelRatio = 1);
// The 67 x 98 picture of the About box, at the screen's pixel ratio.
QPixmap DrawAboutPicture(qreal devicePixelRatio = 1);
// The application's icon.
QIcon AppIcon(const QString& themeName);

}  // namespace kelvoro
