#pragma once

#include "Results/GraphRows.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vigil {

// A labelled moment on the time axis, in local time.
struct TimeTick {
    std::int64_t ms = 0;
    std::string label;
    // The first tick of a day (or of a month, for the longer steps).
    bool major = false;
};

// Ticks across range that suit it: minutes, hours, weekdays or dates, at
// least minSpacingPx apart on a plot widthPx wide. They stand at round
// times of the local clock, so a change of daylight saving time shows as
// it is: an hour twice, or an hour missing.
std::vector<TimeTick> TimeTicks(TimeRange range, int widthPx, int minSpacingPx = 80);

}  // namespace vigil
