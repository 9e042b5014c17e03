/*
 * Restores and raises a window: only the minimised bit is cleared, so any other state stays, and
 * then the window is raised and activated.
 */
#include "Common/Window/WindowFront.h"

#include <QWidget>

namespace vigil {

void BringToFront(QWidget& window)
{
    window.show();
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.raise();
    window.activateWindow();
}

}  // namespace vigil
