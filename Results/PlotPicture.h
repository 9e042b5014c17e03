#pragma once

// Everything the plot of one host draws, worked out for its size: the
// columns, the scale, the ticks and the outages, or a message instead.
#include "Results/GraphRows.h"
#include "Results/LiveMinutes.h"
#include "Results/PlotColumns.h"
#include "Results/TimeTicks.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vigil {

struct PlotPicture {
    TimeRange range;
    std::vector<PlotColumn> columns;  // one per pixel column
    std::int64_t topUs = 1000;
    std::int64_t stepUs = 200;
    std::vector<TimeTick> ticks;
    std::vector<OutageRow> outages;  // those that overlap the range
    std::int64_t nowMs = 0;
    // Shown in place of the plot: the database cannot be read.
    std::string message;
};

// The picture of results over range on a plot widthPx columns wide.
PlotPicture MakePicture(const HostResults& results, TimeRange range, int widthPx, std::int64_t nowMs);

// What resting the pointer on a column tells: its span in local time and
// its figures.
std::string ColumnTip(const PlotColumn& column);

// The rows with the minute in progress added, unless the database has its
// row already.
std::vector<ResultRow> WithLiveMinute(std::vector<ResultRow> rows, const std::optional<LiveMinute>& live);

}  // namespace vigil
