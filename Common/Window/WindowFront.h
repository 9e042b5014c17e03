#pragma once

class QWidget;

namespace vigil {

// Brings the window to the front: shows it, lifts it out of the minimised
// state (a maximised window stays maximised), raises and activates it.
void BringToFront(QWidget& window);

}  // namespace vigil
