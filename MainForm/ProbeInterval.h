#pragma once

#include "Common/IntervalTimer.h"

namespace vigil {

class CommandQueue;
class MonitorView;

// The probe timer as the settings set it: a new interval takes hold at
// once, so the tick the timer missed while a probe was in flight is
// forgotten instead of beginning when the probe ends (an interval of 0
// stops the ticks; a longer one delays the next).
class ProbeInterval : public IntervalTimer {
public:
    // The view's timer is asked for at each setting, not kept.
    ProbeInterval(MonitorView& view, CommandQueue& commands) : view_(view), commands_(commands) {}

    void SetInterval(int milliseconds) override;

private:
    MonitorView& view_;
    CommandQueue& commands_;
};

}  // namespace vigil
