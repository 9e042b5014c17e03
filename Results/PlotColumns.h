#pragma once

#include "Results/GraphRows.h"

#include <cstdint>
#include <vector>

namespace vigil {

// The rows of one pixel column of the plot, summed.
struct PlotColumn {
    TimeRange span;
    std::uint32_t rows = 0;
    std::uint64_t sent = 0;
    std::uint64_t answered = 0;
    // With answers: the least minimum, the median of the rows' medians, the
    // greatest maximum and the mean of the rows' jitters.
    std::int64_t minUs = 0;
    std::int64_t medianUs = 0;
    std::int64_t maxUs = 0;
    std::int64_t jitterUs = 0;

    bool HasTimes() const { return answered > 0; }
    // The share of unanswered requests, 0 to 1; 0 without requests.
    double Loss() const { return sent == 0 ? 0.0 : 1.0 - static_cast<double>(answered) / static_cast<double>(sent); }
};

// Sorts rows into count columns across range. A row goes to each column
// whose middle it covers; a row narrower than a column, to the column of its
// own middle. So no row is painted twice within one column, and an hour row
// fills every column of its hour.
std::vector<PlotColumn> BucketRows(const std::vector<ResultRow>& rows, TimeRange range, int count);

// The median of values (the mean of the middle two for an even count);
// 0 for none. Reorders values.
std::int64_t ColumnMedianOf(std::vector<std::int64_t>& values);

// The round-trip time at the top of the plot, in microseconds: it holds
// the medians and the maxima of all but the highest twentieth of the
// columns, so that a few spikes do not flatten the rest, rounded up to a
// round number of milliseconds. 1 ms without answers.
std::int64_t PlotTopUs(const std::vector<PlotColumn>& columns);

// The step between the labels of the time axis for a plot top, in
// microseconds: 1, 2 or 5 times a power of ten milliseconds (or fractions).
std::int64_t ScaleStepUs(std::int64_t topUs);

}  // namespace vigil
