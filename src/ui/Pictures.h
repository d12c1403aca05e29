// The program's own pictures.
#pragma once

#include <QPixmap>

namespace kelvoro {

// The 225 x 59 logo of the main window's header: a 16-colour bitmap whose
// lower-left pixel's colour is transparent.
QPixmap LogoPicture();
// The 67 x 98 picture of the About box.
QPixmap DrawAboutPicture();

}  // namespace kelvoro
