#pragma once

#include <QMargins>

class QWidget;

namespace vigil {

// The frame that the window manager will put around a top-level window not
// yet shown, so that its outer size can be right from the first frame. X11
// window managers tell it when asked (_NET_REQUEST_FRAME_EXTENTS); elsewhere,
// and with no window manager, the margins are empty.
QMargins ExpectedFrameMargins(QWidget& window);

}  // namespace vigil
