#pragma once

namespace vigil {

// A repeating timer whose interval the settings set. An interval of 0 or
// less stops the ticks until a positive one is set; a new interval restarts
// the count of a running timer.
class IntervalTimer {
public:
    virtual ~IntervalTimer() = default;
    virtual void SetInterval(int milliseconds) = 0;
};

}  // namespace vigil
