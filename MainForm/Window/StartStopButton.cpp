/*
 * A checkable tool button whose accessible name follows its checked state. The name is refreshed
 * both when a click toggles the button and when code sets its state.
 */
#include "MainForm/Window/StartStopButton.h"

#include "Pictures/Pictures.h"

namespace vigil {

StartStopButton::StartStopButton(QWidget* parent) : QToolButton(parent)
{
    setCheckable(true);
    setIcon(StartStopIcon());
    setIconSize(QSize(27, 27));
    setToolTip("Start/stop/reset testing the IP-addresses");
    NameByState();
}

void StartStopButton::checkStateSet()
{
    // checkStateSet runs when code calls setChecked, and nextCheckState runs on a click.
    QToolButton::checkStateSet();
    NameByState();
}

void StartStopButton::nextCheckState()
{
    QToolButton::nextCheckState();
    NameByState();
}

void StartStopButton::NameByState()
{
    setAccessibleName(isChecked() ? QStringLiteral("Stop monitoring") : QStringLiteral("Start monitoring"));
}

}  // namespace vigil
