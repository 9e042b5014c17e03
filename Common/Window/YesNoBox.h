#pragma once

#include <QString>

class QWidget;

namespace vigil {

// Asks a question in a modal box captioned "Confirm" with Yes (the default)
// and No (also Escape); true for Yes.
bool AskYesNo(QWidget* parent, const QString& question);

}  // namespace vigil
