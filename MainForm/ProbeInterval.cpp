/*
 * Forgets the tick the command queue missed, then hands the new interval to the timer it asks the
 * view for.
 */
#include "MainForm/ProbeInterval.h"

#include "MainForm/CommandQueue.h"
#include "MainForm/MonitorView.h"

namespace vigil {

void ProbeInterval::SetInterval(int milliseconds)
{
    commands_.ForgetMissedTick();
    view_.PingTimer().SetInterval(milliseconds);
}

}  // namespace vigil
