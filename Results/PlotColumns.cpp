/*
 * Spreads minute and hour rows over the pixel columns of a plot and picks the plot's vertical
 * scale. BucketRows gives each column a span and adds every row to the columns whose middles it
 * covers, through AddRow. AddRow sums the counts and keeps the extremes, while ColumnRows collects
 * the medians and the jitter sum. BucketRows then finishes each column's median and mean jitter.
 * PlotTopUs reads the finished columns and rounds its top with ScaleStepUs.
 */
#include "Results/PlotColumns.h"

#include <algorithm>
#include <cmath>

namespace vigil {
namespace {

struct ColumnRows {
    std::vector<std::int64_t> medians;
    std::int64_t jitterSum = 0;
};

void AddRow(PlotColumn& column, ColumnRows& times, const ResultRow& row)
{
    ++column.rows;
    column.sent += row.sent;
    if (row.answered == 0) return;
    // The first answered row sets the extremes outright, since the zero defaults would otherwise
    // win the minimum.
    column.minUs = column.answered == 0 ? row.minUs : std::min(column.minUs, row.minUs);
    column.maxUs = column.answered == 0 ? row.maxUs : std::max(column.maxUs, row.maxUs);
    column.answered += row.answered;
    times.medians.push_back(row.medianUs);
    times.jitterSum += row.jitterUs;
}

}  // namespace

std::int64_t ColumnMedianOf(std::vector<std::int64_t>& values)
{
    if (values.empty()) return 0;
    const std::size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
    const std::int64_t upper = values[middle];
    if (values.size() % 2 == 1) return upper;
    const std::int64_t lower = *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
    // Rounds down, unlike MedianOf: 2 and 3 give 2.
    return lower + (upper - lower) / 2;
}

std::vector<PlotColumn> BucketRows(const std::vector<ResultRow>& rows, TimeRange range, int count)
{
    if (count <= 0 || range.SpanMs() <= 0) return {};
    std::vector<PlotColumn> columns(static_cast<std::size_t>(count));
    std::vector<ColumnRows> times(columns.size());
    const double width = static_cast<double>(range.SpanMs()) / count;
    for (int i = 0; i < count; ++i)
        columns[static_cast<std::size_t>(i)].span = {range.beginMs + std::llround(width * i),
                                                     range.beginMs + std::llround(width * (i + 1))};
    // The column holding moment ms, or -1 outside the range.
    const auto columnAt = [&](double ms) {
        const double at = std::floor((ms - static_cast<double>(range.beginMs)) / width);
        return at < 0 || at >= count ? -1 : static_cast<int>(at);
    };
    for (const ResultRow& row : rows) {
        // Columns whose middle lies within the row: first to last.
        const double begin = static_cast<double>(row.BeginMs()), end = static_cast<double>(row.EndMs());
        // Column i's middle lies at (i + 0.5) widths from the range's begin, and the row covers it
        // when begin <= middle < end, which solves to these bounds. With a 1-hour range over 10
        // columns, a minute row at the start gives first 0 and last -1, so it falls to the column
        // of its own middle.
        int first = static_cast<int>(std::ceil((begin - static_cast<double>(range.beginMs)) / width - 0.5));
        int last = static_cast<int>(std::ceil((end - static_cast<double>(range.beginMs)) / width - 0.5)) - 1;
        first = std::max(first, 0);
        last = std::min(last, count - 1);
        if (first > last) {
            first = last = columnAt((begin + end) / 2);
            if (first < 0) continue;
        }
        for (int i = first; i <= last; ++i)
            AddRow(columns[static_cast<std::size_t>(i)], times[static_cast<std::size_t>(i)], row);
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (times[i].medians.empty()) continue;
        // The jitter mean truncates; columns without answers keep 0 for both the median and the
        // jitter.
        columns[i].jitterUs = times[i].jitterSum / static_cast<std::int64_t>(times[i].medians.size());
        columns[i].medianUs = ColumnMedianOf(times[i].medians);
    }
    return columns;
}

std::int64_t ScaleStepUs(std::int64_t topUs)
{
    // About four to eight labels up the side.
    const double rough = static_cast<double>(std::max<std::int64_t>(topUs, 1)) / 5.0;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (double factor : {1.0, 2.0, 5.0})
        if (factor * power >= rough * 0.75) return std::max<std::int64_t>(std::llround(factor * power), 1);
    return std::max<std::int64_t>(std::llround(10.0 * power), 1);
}

std::int64_t PlotTopUs(const std::vector<PlotColumn>& columns)
{
    std::vector<std::int64_t> maxima;
    std::int64_t highestMedian = 0;
    for (const PlotColumn& column : columns) {
        if (!column.HasTimes()) continue;
        maxima.push_back(column.maxUs);
        highestMedian = std::max(highestMedian, column.medianUs);
    }
    if (maxima.empty()) return 1000;
    std::sort(maxima.begin(), maxima.end());
    // Drops the highest twentieth of the maxima, rounded down, so fewer than 20 columns lose none,
    // and 40 columns drop 2.
    const std::size_t kept = maxima.size() - maxima.size() / 20;
    const std::int64_t wanted = std::max({maxima[kept - 1], highestMedian, std::int64_t{20}}) * 11 / 10;
    // A round top: a whole number of steps.
    const std::int64_t step = ScaleStepUs(wanted);
    // A wanted value of 4840 gives a step of 1000 and a top of 5000.
    return (wanted + step - 1) / step * step;
}

}  // namespace vigil
