#pragma once

// The figures of one host's minute or hour, as the minutes and hours tables
// keep them, and how they are made from results and from minutes.
#include <cstdint>
#include <optional>
#include <vector>

namespace vigil {

// One request's outcome within its minute.
struct ResultSample {
    std::int64_t sentMs = 0;  // Unix milliseconds of its sending
    bool answered = false;
    std::int64_t microseconds = 0;
};

struct Figures {
    std::int64_t sent = 0;
    std::int64_t answered = 0;
    // Round-trip times in microseconds: none without an answer, no jitter
    // with fewer than two answers.
    std::optional<std::int64_t> minUs;
    std::optional<std::int64_t> medianUs;
    std::optional<std::int64_t> maxUs;
    std::optional<std::int64_t> jitterUs;

    bool operator==(const Figures&) const = default;
};

// The median of the values, the mean of the two middle ones (rounded half
// up) for an even count; none for no values. Reorders values.
std::optional<std::int64_t> MedianOf(std::vector<std::int64_t>& values);

// A minute's figures from its results in any order: the jitter is the mean
// absolute difference between round-trip times of answers that follow each
// other in the order the requests were sent.
Figures SummarizeMinute(std::vector<ResultSample> samples);

// An hour's figures from its minutes': sums of sent and answered, the least
// minimum, the greatest maximum, the median of the medians, the mean of the
// jitters.
Figures SummarizeHour(const std::vector<Figures>& minutes);

// One row from two of the same host and minute (a Start within the minute
// of a Stop, a late result): sums, the least minimum, the greatest maximum,
// the median and the jitter weighted by the answers behind each.
Figures MergeRows(const Figures& a, const Figures& b);

}  // namespace vigil
