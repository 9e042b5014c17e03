/*
 * Sums the rows and outages of a range, or a single plot column, into RangeFigures, and writes
 * figures, counts, times and durations as text. FiguresOf gathers the medians and the jitter sum
 * the same way the plot columns do and reuses ColumnMedianOf. FiguresText composes its line from
 * CountText, MillisecondsText and DurationText.
 */
#include "Results/RangeFigures.h"

#include <algorithm>
#include <charconv>

namespace vigil {
namespace {

// Whatever the locale's decimal mark: the figures are copied and exported.
std::string Fixed(double value, int decimals)
{
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
    return std::string(text, end);
}

}  // namespace

RangeFigures FiguresOf(const std::vector<ResultRow>& rows, const std::vector<OutageRow>& outages, TimeRange range,
                       std::int64_t nowMs)
{
    RangeFigures figures;
    std::vector<std::int64_t> medians;
    std::int64_t jitterSum = 0;
    for (const ResultRow& row : rows) {
        // A row that overlaps the range at all counts whole.
        if (row.EndMs() <= range.beginMs || row.BeginMs() >= range.endMs) continue;
        figures.sent += row.sent;
        figures.answered += row.answered;
        if (row.answered == 0) continue;
        medians.push_back(row.medianUs);
        jitterSum += row.jitterUs;
    }
    if (!medians.empty()) {
        figures.jitterUs = jitterSum / static_cast<std::int64_t>(medians.size());
        figures.medianUs = ColumnMedianOf(medians);
    }
    for (const OutageRow& outage : outages) {
        const std::int64_t begin = std::max(outage.beganMs, range.beginMs);
        const std::int64_t end = std::min(outage.EndOr(nowMs), range.endMs);
        // An outage counts when it overlaps the range or begins inside it, so a zero-length one
        // still adds to the count. Only the overlap adds to downMs: an outage from 10:00 to 10:30
        // over a range from 10:15 gives 15 minutes.
        if (end <= begin && !(outage.beganMs >= range.beginMs && outage.beganMs < range.endMs)) continue;
        ++figures.outages;
        figures.downMs += std::max<std::int64_t>(end - begin, 0);
    }
    return figures;
}

RangeFigures FiguresOf(const PlotColumn& column)
{
    RangeFigures figures;
    figures.sent = column.sent;
    figures.answered = column.answered;
    if (column.HasTimes()) {
        figures.medianUs = column.medianUs;
        figures.jitterUs = column.jitterUs;
    }
    return figures;
}

std::string CountText(std::uint64_t count)
{
    std::string digits = std::to_string(count), text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit whose count of following digits is a multiple of three:
        // 1234567 gives 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

std::string MillisecondsText(std::int64_t microseconds)
{
    const double ms = static_cast<double>(microseconds) / 1000.0;
    // No decimals from a second up, and two decimals below 0.1 ms: 50 µs gives 0.05 ms.
    return Fixed(ms, ms >= 1000.0 ? 0 : ms < 0.1 ? 2 : 1) + " ms";
}

std::string DurationText(std::int64_t ms)
{
    struct Unit {
        std::int64_t seconds;
        const char* name;
    };
    static constexpr Unit units[] = {{86400, "d"}, {3600, "h"}, {60, "min"}, {1, "s"}};
    // Rounds to whole seconds, then names the largest unit that fits and the whole next unit in
    // what remains: 3725000 ms gives 1 h 2 min.
    const std::int64_t seconds = (ms + 500) / 1000;
    if (seconds == 0) return "0 s";
    for (std::size_t i = 0; i < std::size(units); ++i) {
        if (seconds < units[i].seconds) continue;
        std::string text = std::to_string(seconds / units[i].seconds) + ' ' + units[i].name;
        if (i + 1 < std::size(units)) {
            const std::int64_t rest = seconds % units[i].seconds / units[i + 1].seconds;
            if (rest > 0) text += ' ' + std::to_string(rest) + ' ' + units[i + 1].name;
        }
        return text;
    }
    return {};
}

std::string FiguresText(const RangeFigures& figures)
{
    if (figures.sent == 0 && figures.outages == 0) return "No results in this range";
    const char* dot = " \u00b7 ";
    std::string text = "Answered ";
    // Rounded, but 100.00 % only when every request was answered.
    std::uint64_t hundredths = figures.sent == 0 ? 0 : (figures.answered * 20000 / figures.sent + 1) / 2;
    if (figures.answered < figures.sent) hundredths = std::min<std::uint64_t>(hundredths, 9999);
    // Adding 100 and dropping the first digit pads to two digits: 705 gives 7.05.
    const std::string decimals = std::to_string(100 + hundredths % 100).substr(1);
    text += std::to_string(hundredths / 100) + '.' + decimals;
    text += " % (" + CountText(figures.answered) + " of " + CountText(figures.sent) + ")";
    if (figures.medianUs) text += dot + std::string("median ") + MillisecondsText(*figures.medianUs);
    if (figures.jitterUs) text += dot + std::string("jitter ") + MillisecondsText(*figures.jitterUs);
    text += dot;
    if (figures.outages == 0) return text + "no outages";
    text += std::to_string(figures.outages) + (figures.outages == 1 ? " outage, " : " outages, ");
    return text + DurationText(figures.downMs) + " down";
}

}  // namespace vigil
