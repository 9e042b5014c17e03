/*
 * Picks the finest tick step whose rough length spans at least minSpacingPx at the range's scale,
 * then places ticks at local-time moments. Clock steps test candidate times at a fixed spacing;
 * day and longer steps walk local midnights one day at a time. Labels come from LocalTimeText with
 * a format per step, and day, month or year starts are marked major.
 */
#include "Results/TimeTicks.h"

#include "Common/DateTimeText.h"

#include <array>
#include <ctime>

namespace vigil {
namespace {

constexpr std::int64_t Minute = 60;
constexpr std::int64_t Day = 24 * 60 * Minute;

enum class Calendar { Clock, Days, Week, Months };

struct TickStep {
    Calendar kind;
    int amount;  // minutes of the clock, days, or months
    std::int64_t roughSeconds;
};

// Ordered by roughSeconds ascending, so the first step that fits is the finest; month lengths here
// are only rough.
constexpr std::array<TickStep, 19> Steps{{
    {Calendar::Clock, 1, Minute},      {Calendar::Clock, 2, 2 * Minute},    {Calendar::Clock, 5, 5 * Minute},
    {Calendar::Clock, 10, 10 * Minute}, {Calendar::Clock, 15, 15 * Minute}, {Calendar::Clock, 30, 30 * Minute},
    {Calendar::Clock, 60, 3600},       {Calendar::Clock, 120, 7200},       {Calendar::Clock, 180, 3 * 3600},
    {Calendar::Clock, 360, 6 * 3600},  {Calendar::Clock, 720, 12 * 3600},  {Calendar::Days, 1, Day},
    {Calendar::Days, 2, 2 * Day},      {Calendar::Week, 7, 7 * Day},       {Calendar::Days, 14, 14 * Day},
    {Calendar::Months, 1, 30 * Day},   {Calendar::Months, 2, 61 * Day},    {Calendar::Months, 3, 91 * Day},
    {Calendar::Months, 6, 182 * Day},
}};

std::tm LocalTm(std::int64_t seconds)
{
    const auto when = static_cast<std::time_t>(seconds);
    std::tm tm{};
    localtime_r(&when, &tm);
    return tm;
}

// Local midnight of the day holding seconds, days later.
std::int64_t LocalMidnight(std::int64_t seconds, int days)
{
    std::tm tm = LocalTm(seconds);
    tm.tm_mday += days;
    tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
    // mktime decides daylight saving itself and normalises an overflowing day, e.g. the 31st plus
    // one day becomes the 1st of the next month.
    tm.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&tm));
}

std::string Label(std::int64_t seconds, const wchar_t* format)
{
    return LocalTimeText(static_cast<std::time_t>(seconds), format);
}

// Ticks at the local clock's multiples of the step's minutes. Every
// quarter hour is looked at: each time zone's offset is a whole number of
// them.
void ClockTicks(const TickStep& step, std::int64_t from, std::int64_t to, std::vector<TimeTick>& ticks)
{
    // A 5-minute step looks every 5 minutes; a 60-minute step looks every 15 and keeps only local
    // times whose minute of day is a multiple of 60.
    const std::int64_t look = step.amount < 15 ? step.amount * Minute : 15 * Minute;
    // The first candidate is from rounded up to a multiple of look: from 100 with look 900 starts
    // at 900.
    for (std::int64_t t = (from + look - 1) / look * look; t < to; t += look) {
        const std::tm tm = LocalTm(t);
        const int minuteOfDay = tm.tm_hour * 60 + tm.tm_min;
        // Skips candidates not on a whole local minute or not on a multiple of the step in local
        // time.
        if (tm.tm_sec != 0 || minuteOfDay % step.amount != 0) continue;
        const bool midnight = minuteOfDay == 0;
        ticks.push_back({t * 1000, Label(t, midnight ? L"%a %d" : L"%H:%M"), midnight});
    }
}

bool DayTicks(const TickStep& step, const std::tm& tm)
{
    switch (step.kind) {
    case Calendar::Days: return step.amount == 1 || (tm.tm_mday - 1) % step.amount == 0;
    case Calendar::Week: return tm.tm_wday == 1;
    case Calendar::Months: return tm.tm_mday == 1 && tm.tm_mon % step.amount == 0;
    case Calendar::Clock: break;
    }
    return false;
}

const wchar_t* DayLabel(const TickStep& step, const std::tm& tm)
{
    if (step.kind == Calendar::Months) return tm.tm_mon == 0 ? L"%b %Y" : L"%b";
    if (step.kind == Calendar::Days && step.amount == 1) return L"%a %d";
    return tm.tm_mday == 1 ? L"%d %b" : L"%d";
}

void CalendarTicks(const TickStep& step, std::int64_t from, std::int64_t to, std::vector<TimeTick>& ticks)
{
    // Starts at the local midnight of from's own day, which can lie before from and is skipped.
    for (int day = 0;; ++day) {
        const std::int64_t t = LocalMidnight(from, day);
        if (t >= to) break;
        if (t < from) continue;
        const std::tm tm = LocalTm(t);
        if (!DayTicks(step, tm)) continue;
        // For month steps only January is major; for the others each month's first day is.
        const bool major = step.kind == Calendar::Months ? tm.tm_mon == 0 : tm.tm_mday == 1;
        ticks.push_back({t * 1000, Label(t, DayLabel(step, tm)), major});
    }
}

}  // namespace

std::vector<TimeTick> TimeTicks(TimeRange range, int widthPx, int minSpacingPx)
{
    std::vector<TimeTick> ticks;
    // No ticks for a plot with no width or an empty or reversed range.
    if (widthPx <= 0 || range.SpanMs() <= 0) return ticks;
    // E.g. one day (86,400 s) on 800 px is 108 s/px: 2 h gives 66.7 px, under 80, while 3 h gives
    // 100 px, so the 3-hour step is chosen.
    const double secondsPerPx = static_cast<double>(range.SpanMs()) / 1000.0 / widthPx;
    const TickStep* chosen = &Steps.back();
    for (const TickStep& step : Steps)
        if (static_cast<double>(step.roughSeconds) / secondsPerPx >= minSpacingPx) {
            chosen = &step;
            break;
        }
    // Both ends are rounded up to whole seconds.
    const std::int64_t from = (range.beginMs + 999) / 1000, to = (range.endMs + 999) / 1000;
    if (chosen->kind == Calendar::Clock)
        ClockTicks(*chosen, from, to, ticks);
    else
        CalendarTicks(*chosen, from, to, ticks);
    return ticks;
}

}  // namespace vigil
