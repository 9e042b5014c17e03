#pragma once

#include "MainForm/PanelStatus.h"

#include <QIcon>

namespace vigil {

// The panel icon's picture of a state: the program's icon with a badge in
// its lower right corner, each state's badge of its own shape as well as
// colour (a square when stopped, with the icon greyed; a circle with a
// check mark while every host answers; a triangle with "!" while a host
// fails; a diamond with "!" at an alarm), so that a user who cannot tell
// red from green still sees the state.
QIcon StatusPicture(PanelState state);

}  // namespace vigil
