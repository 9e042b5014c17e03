#pragma once

#include <QIcon>
#include <QPixmap>

namespace vigil {

// The program's own pictures, drawn from the SVGs in this folder.
QIcon ProgramIcon();
QIcon StartStopIcon();
// The about box's picture, 149 x 115 pixels.
QPixmap AboutPicture();

}  // namespace vigil
