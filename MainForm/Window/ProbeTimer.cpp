#include "MainForm/Window/ProbeTimer.h"

namespace vigil {

ProbeTimer::ProbeTimer(QObject* parent) : QObject(parent)
{
    // The probes' rhythm: no coarse timer's 5 % drift.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &ProbeTimer::timeout);
}

void ProbeTimer::SetInterval(int milliseconds)
{
    interval_ = milliseconds;
    Update();
}

void ProbeTimer::SetOn(bool on)
{
    on_ = on;
    Update();
}

void ProbeTimer::Update()
{
    if (on_ && interval_ > 0)
        timer_.start(interval_);  // restarts the count
    else
        timer_.stop();
}

}  // namespace vigil
