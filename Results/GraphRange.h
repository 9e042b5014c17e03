#pragma once

#include "Results/GraphRows.h"

#include <array>
#include <cstdint>

namespace vigil {

// The range a graph shows: one of the preset spans ending now, or wherever
// zooming and panning took it. A range that ends now follows the clock.
class GraphRange {
public:
    static constexpr std::int64_t MinuteMs = 60'000;
    static constexpr std::int64_t HourMs = 60 * MinuteMs;
    static constexpr std::int64_t DayMs = 24 * HourMs;
    // The spans of the range buttons, shortest first.
    static constexpr std::array<std::int64_t, 6> PresetSpans{HourMs, 6 * HourMs, DayMs, 7 * DayMs, 30 * DayMs,
                                                              365 * DayMs};
    static constexpr std::int64_t ShortestSpan = 10 * MinuteMs;
    // As far back as hour rows are kept.
    static constexpr std::int64_t LongestSpan = 400 * DayMs;
    // One zoom step, a wheel notch or a key.
    static constexpr double ZoomFactor = 1.5;

    GraphRange(std::int64_t spanMs, std::int64_t nowMs) { EndNow(spanMs, nowMs); }

    TimeRange Shown() const { return shown_; }
    bool EndsNow() const { return endsNow_; }

    // The span ending now, following the clock.
    void EndNow(std::int64_t spanMs, std::int64_t nowMs);
    // The same span, ending now again.
    void ReturnToNow(std::int64_t nowMs) { EndNow(shown_.SpanMs(), nowMs); }
    // steps > 0 zooms in, < 0 out, around the moment at fraction (0 left,
    // 1 right) of the range, which stays where it is.
    void Zoom(double steps, double fraction, std::int64_t nowMs);
    // Moves the range by fraction of its span, later for a positive one; it
    // never passes now, and reaching it follows the clock again.
    void Pan(double fraction, std::int64_t nowMs);
    // Shows the span from begin to end with a margin either side.
    void ZoomTo(std::int64_t beginMs, std::int64_t endMs, std::int64_t nowMs);
    // A range that ends now keeps ending now.
    void Follow(std::int64_t nowMs);

private:
    TimeRange shown_;
    bool endsNow_ = true;

    void Place(std::int64_t beginMs, std::int64_t spanMs, std::int64_t nowMs);
};

}  // namespace vigil
