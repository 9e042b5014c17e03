/*
 * Keeps the range a graph shows and moves it for zoom, pan and jump requests. The range either
 * ends at now or is placed freely. Every change ends in Place or EndNow, which clamp the span to
 * ShortestSpan–LongestSpan. Place turns any range that reaches now into one ending at now, so no
 * range shows the future. endsNow_ tells Follow whether the range moves with the clock.
 */
#include "Results/GraphRange.h"

#include <algorithm>
#include <cmath>

namespace vigil {

void GraphRange::EndNow(std::int64_t spanMs, std::int64_t nowMs)
{
    spanMs = std::clamp(spanMs, ShortestSpan, LongestSpan);
    shown_ = {nowMs - spanMs, nowMs};
    endsNow_ = true;
}

void GraphRange::Place(std::int64_t beginMs, std::int64_t spanMs, std::int64_t nowMs)
{
    spanMs = std::clamp(spanMs, ShortestSpan, LongestSpan);
    if (beginMs + spanMs >= nowMs) return EndNow(spanMs, nowMs);
    shown_ = {beginMs, beginMs + spanMs};
    endsNow_ = false;
}

void GraphRange::Zoom(double steps, double fraction, std::int64_t nowMs)
{
    fraction = std::clamp(fraction, 0.0, 1.0);
    const double oldSpan = static_cast<double>(shown_.SpanMs());
    // Each step divides the span by ZoomFactor: one step turns 60 minutes into 40, and minus one
    // step turns it into 90.
    const auto span = std::clamp(static_cast<std::int64_t>(std::llround(oldSpan / std::pow(ZoomFactor, steps))),
                                 ShortestSpan, LongestSpan);
    const auto pivot = shown_.beginMs + static_cast<std::int64_t>(std::llround(oldSpan * fraction));
    // Zooming a range that ends now keeps it ending now.
    if (endsNow_) return EndNow(span, nowMs);
    Place(pivot - static_cast<std::int64_t>(std::llround(static_cast<double>(span) * fraction)), span, nowMs);
}

void GraphRange::Pan(double fraction, std::int64_t nowMs)
{
    const auto shift = static_cast<std::int64_t>(std::llround(static_cast<double>(shown_.SpanMs()) * fraction));
    Place(shown_.beginMs + shift, shown_.SpanMs(), nowMs);
}

void GraphRange::ZoomTo(std::int64_t beginMs, std::int64_t endMs, std::int64_t nowMs)
{
    const std::int64_t length = std::max<std::int64_t>(endMs - beginMs, 0);
    const std::int64_t margin = std::max(length / 4, 2 * MinuteMs);
    const std::int64_t span = std::max(length + 2 * margin, ShortestSpan);
    // Centres the span on the asked range: asking for 60 minutes gives 15-minute margins and a
    // 90-minute span that starts 15 minutes early.
    Place(beginMs - (span - length) / 2, span, nowMs);
}

void GraphRange::Follow(std::int64_t nowMs)
{
    if (endsNow_) EndNow(shown_.SpanMs(), nowMs);
}

}  // namespace vigil
