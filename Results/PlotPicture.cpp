/*
 * Assembles a PlotPicture from a host's rows and outages for one range and width, and prepares the
 * texts and rows around it. MakePicture runs BucketRows, then PlotTopUs on its columns, then
 * ScaleStepUs on that top; each step uses the previous one's result.
 */
#include "Results/PlotPicture.h"

#include "Common/DateTimeText.h"
#include "Results/RangeFigures.h"

#include <algorithm>

namespace vigil {

PlotPicture MakePicture(const HostResults& results, TimeRange range, int widthPx, std::int64_t nowMs)
{
    PlotPicture picture;
    picture.range = range;
    picture.nowMs = nowMs;
    picture.columns = BucketRows(results.rows, range, widthPx);
    picture.topUs = PlotTopUs(picture.columns);
    picture.stepUs = ScaleStepUs(picture.topUs);
    picture.ticks = TimeTicks(range, widthPx);
    for (const OutageRow& outage : results.outages)
        if (outage.beganMs < range.endMs && outage.EndOr(nowMs) > range.beginMs) picture.outages.push_back(outage);
    return picture;
}

std::string ColumnTip(const PlotColumn& column)
{
    // Milliseconds are truncated to whole seconds for the local-time text.
    const auto begin = static_cast<std::time_t>(column.span.beginMs / 1000);
    const auto end = static_cast<std::time_t>(column.span.endMs / 1000);
    return DateTimeText(begin) + " \u2013 " + DateTimeText(end) + "\n" + FiguresText(FiguresOf(column));
}

std::vector<ResultRow> WithLiveMinute(std::vector<ResultRow> rows, const std::optional<LiveMinute>& live)
{
    if (!live || live->figures.sent == 0) return rows;
    const Figures& figures = live->figures;
    const ResultRow row{live->minute * 60,
                        60,
                        static_cast<std::uint32_t>(figures.sent),
                        static_cast<std::uint32_t>(figures.answered),
                        figures.minUs.value_or(0),
                        figures.medianUs.value_or(0),
                        figures.maxUs.value_or(0),
                        figures.jitterUs.value_or(0)};
    // Rows must be sorted by start. A minute row already at the same start wins over the figures
    // held in memory.
    const auto at = std::lower_bound(rows.begin(), rows.end(), row.start,
                                     [](const ResultRow& r, std::int64_t start) { return r.start < start; });
    if (at != rows.end() && at->start == row.start && at->seconds == 60) return rows;
    rows.insert(at, row);
    return rows;
}

}  // namespace vigil
