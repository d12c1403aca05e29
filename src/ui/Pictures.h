// The program's own pictures, drawn by code.
#pragma once

#include <QPixmap>

namespace kelvoro {

// The 225 x 59 logo of the main window's header.
QPixmap DrawLogo();
// The 67 x 98 picture of the About box.
QPixmap DrawAboutPicture();

}  // namespace kelvoro
