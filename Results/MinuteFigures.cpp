/*
 * Turns request outcomes into the figures of a minute row, minute figures into an hour's, and two
 * rows of one minute into one. Every mean and median rounds half up through RoundedMean. An
 * optional field stays empty when no answer stands behind it, and Least, Greatest and Weighted
 * carry that through by taking whichever side is present.
 */
#include "Results/MinuteFigures.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace vigil {

namespace {

// Adding half the count before dividing makes a non-negative mean round half up: a sum of 5 over 2
// gives 3. count must not be zero.
std::int64_t RoundedMean(std::int64_t sum, std::int64_t count) { return (sum + count / 2) / count; }

std::optional<std::int64_t> MeanOf(const std::vector<std::int64_t>& values)
{
    if (values.empty()) return std::nullopt;
    const std::int64_t sum = std::accumulate(values.begin(), values.end(), std::int64_t{0});
    return RoundedMean(sum, static_cast<std::int64_t>(values.size()));
}

std::optional<std::int64_t> Least(std::optional<std::int64_t> a, std::optional<std::int64_t> b)
{
    if (!a) return b;
    if (!b) return a;
    return std::min(*a, *b);
}

std::optional<std::int64_t> Greatest(std::optional<std::int64_t> a, std::optional<std::int64_t> b)
{
    if (!a) return b;
    if (!b) return a;
    return std::max(*a, *b);
}

// The mean of two figures weighted by how many stand behind each.
std::optional<std::int64_t> Weighted(std::optional<std::int64_t> a, std::int64_t wa, std::optional<std::int64_t> b,
                                     std::int64_t wb)
{
    // A figure with no answers behind it drops out, so the other side is taken as it is; with
    // neither side, the result is empty.
    if (!a || wa <= 0) return wb > 0 ? b : std::optional<std::int64_t>{};
    if (!b || wb <= 0) return a;
    return RoundedMean(*a * wa + *b * wb, wa + wb);
}

}  // namespace

std::optional<std::int64_t> MedianOf(std::vector<std::int64_t>& values)
{
    if (values.empty()) return std::nullopt;
    const std::size_t middle = values.size() / 2;
    // nth_element leaves the upper middle value at middle with nothing greater before it, so the
    // largest of the first half is the lower middle. For {4, 1, 3, 2} that gives 3 and 2, and
    // their mean rounds to 3.
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
    const std::int64_t upper = values[middle];
    if (values.size() % 2 == 1) return upper;
    const std::int64_t lower = *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
    return RoundedMean(lower + upper, 2);
}

Figures SummarizeMinute(std::vector<ResultSample> samples)
{
    // Jitter follows the sending order, so the samples are sorted by sent time first; the stable
    // sort keeps equal times in arrival order.
    std::stable_sort(samples.begin(), samples.end(),
                     [](const ResultSample& a, const ResultSample& b) { return a.sentMs < b.sentMs; });
    Figures figures;
    figures.sent = static_cast<std::int64_t>(samples.size());
    std::vector<std::int64_t> times;
    std::vector<std::int64_t> steps;
    for (const ResultSample& sample : samples) {
        if (!sample.answered) continue;
        // Unanswered requests are skipped, so a step joins consecutive answers across any gap
        // between them.
        if (!times.empty()) steps.push_back(std::abs(sample.microseconds - times.back()));
        times.push_back(sample.microseconds);
    }
    figures.answered = static_cast<std::int64_t>(times.size());
    if (times.empty()) return figures;
    figures.minUs = *std::min_element(times.begin(), times.end());
    figures.maxUs = *std::max_element(times.begin(), times.end());
    figures.jitterUs = MeanOf(steps);
    figures.medianUs = MedianOf(times);
    return figures;
}

Figures SummarizeHour(const std::vector<Figures>& minutes)
{
    Figures hour;
    std::vector<std::int64_t> medians;
    std::vector<std::int64_t> jitters;
    for (const Figures& minute : minutes) {
        hour.sent += minute.sent;
        hour.answered += minute.answered;
        hour.minUs = Least(hour.minUs, minute.minUs);
        hour.maxUs = Greatest(hour.maxUs, minute.maxUs);
        if (minute.medianUs) medians.push_back(*minute.medianUs);
        if (minute.jitterUs) jitters.push_back(*minute.jitterUs);
    }
    hour.medianUs = MedianOf(medians);
    hour.jitterUs = MeanOf(jitters);
    return hour;
}

Figures MergeRows(const Figures& a, const Figures& b)
{
    Figures merged;
    merged.sent = a.sent + b.sent;
    merged.answered = a.answered + b.answered;
    merged.minUs = Least(a.minUs, b.minUs);
    merged.maxUs = Greatest(a.maxUs, b.maxUs);
    merged.medianUs = Weighted(a.medianUs, a.answered, b.medianUs, b.answered);
    // Jitter comes from answered minus one differences on each side, so a side with a single
    // answer has weight zero.
    merged.jitterUs = Weighted(a.jitterUs, a.answered - 1, b.jitterUs, b.answered - 1);
    return merged;
}

}  // namespace vigil
