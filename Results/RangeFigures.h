#pragma once

#include "Results/GraphRows.h"
#include "Results/PlotColumns.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vigil {

// The figures of a host over a range: requests, the median of the rows'
// medians, the mean of their jitters, and the outages within it.
struct RangeFigures {
    std::uint64_t sent = 0;
    std::uint64_t answered = 0;
    std::optional<std::int64_t> medianUs;
    std::optional<std::int64_t> jitterUs;
    int outages = 0;
    std::int64_t downMs = 0;  // the outages' time within the range
};

RangeFigures FiguresOf(const std::vector<ResultRow>& rows, const std::vector<OutageRow>& outages, TimeRange range,
                       std::int64_t nowMs);
// The figures of one pixel column (no outages).
RangeFigures FiguresOf(const PlotColumn& column);

// "Answered 99.21 % (86,112 of 86,800) · median 12.4 ms · jitter 0.8 ms ·
// 2 outages, 3 min 12 s down"; the times are left out without answers.
std::string FiguresText(const RangeFigures& figures);

// 86,800
std::string CountText(std::uint64_t count);
// 12.4 ms, 0.03 ms, 1250 ms
std::string MillisecondsText(std::int64_t microseconds);
// 3 min 12 s, 45 s, 2 h 5 min, 3 d 4 h: the two largest units.
std::string DurationText(std::int64_t ms);

}  // namespace vigil
