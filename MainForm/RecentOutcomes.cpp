/*
 * Keeps outcomes as 16-bit values in a ring. Record writes at next_ and wraps, At maps an age to a
 * slot, and Figures reads through At to sort the answered times.
 */
#include "MainForm/RecentOutcomes.h"

#include <algorithm>

namespace vigil {

void RecentOutcomes::Record(const ProbeOutcome& outcome)
{
    // A 70000 ms answer is stored as LongestTime, 0xFFFE, so no time is ever taken for the Failed
    // marker.
    values_[next_] = outcome.answered
                         ? static_cast<std::uint16_t>(std::min<std::uint32_t>(outcome.roundTripTime, LongestTime))
                         : Failed;
    next_ = static_cast<std::uint8_t>((next_ + 1) % Capacity);
    if (count_ < Capacity) ++count_;
}

ProbeOutcome RecentOutcomes::At(int i) const
{
    // Until the ring is full the oldest is slot 0; once full, next_ points at the oldest, the one
    // the next Record overwrites.
    const int oldest = count_ < Capacity ? 0 : next_;
    const std::uint16_t value = values_[static_cast<std::size_t>((oldest + i) % Capacity)];
    return value == Failed ? ProbeOutcome{} : ProbeOutcome{true, value};
}

TrendFigures RecentOutcomes::Figures() const
{
    std::array<std::uint32_t, Capacity> times{};
    TrendFigures figures;
    figures.probes = count_;
    for (int i = 0; i < count_; ++i)
        if (const ProbeOutcome outcome = At(i); outcome.answered)
            times[static_cast<std::size_t>(figures.answered++)] = outcome.roundTripTime;
    // With no answered probe, minimum, median and maximum stay empty.
    if (figures.answered == 0) return figures;
    const auto end = times.begin() + figures.answered;
    std::sort(times.begin(), end);
    const auto half = static_cast<std::size_t>(figures.answered / 2);
    figures.minimum = times.front();
    figures.maximum = *(end - 1);
    // Example: times 3, 5, 9, 12 give half 2 and a median of (5 + 9) / 2 = 7; times 3, 5, 9 give
    // times[1] = 5.
    figures.median = figures.answered % 2 ? double(times[half]) : (double(times[half - 1]) + times[half]) / 2;
    return figures;
}

}  // namespace vigil
