/*
 * Checks the logic behind the results graph without a database. It covers how rows are grouped
 * into plot columns and how the vertical scale is chosen, and where time ticks fall in the local
 * zone. It also tests how summary figures and their text are formed, and how the shown range zooms
 * and pans against now. Further cases check how the live minute joins stored rows and how rows and
 * outages are written as CSV. Cases pin exact outputs for fixed timestamps, and a scoped time zone
 * makes local-time results repeatable.
 */
#include "Results/CsvText.h"
#include "Results/GraphRange.h"
#include "Results/PlotColumns.h"
#include "Results/PlotPicture.h"
#include "Results/RangeFigures.h"
#include "Results/TimeTicks.h"
#include "GraphFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace vigil {
namespace {

using test::Minute;

constexpr std::int64_t MinuteMs = 60'000;
constexpr std::int64_t HourMs = 60 * MinuteMs;
// 2026-12-16 08:00:00 UTC.
constexpr std::int64_t T0 = 1797408000;

// The local time zone of a test, put back at its end.
class TimeZone {
public:
    // Setting TZ and calling tzset makes the C library's local-time conversions use the given
    // zone; the destructor restores the earlier value, or removes TZ if there was none.
    explicit TimeZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone()
    {
        if (old_.empty()) unsetenv("TZ");
        else setenv("TZ", old_.c_str(), 1);
        tzset();
    }

private:
    std::string old_;
};

std::vector<std::string> Labels(const std::vector<TimeTick>& ticks)
{
    std::vector<std::string> labels;
    for (const TimeTick& tick : ticks) labels.push_back(tick.label);
    return labels;
}

TEST(PlotColumnsTest, RowsLandOnceInEachColumnWhoseMiddleTheyCover)
{
    struct Case {
        const char* name;
        std::vector<ResultRow> rows;
        TimeRange range;
        int columns;
        std::vector<std::uint64_t> sentPerColumn;
    };
    // Ranges are in milliseconds while Minute takes seconds, so begin is T0 times 1000.
    const std::int64_t begin = T0 * 1000;
    // Four columns over two minutes are 30 s each, and a minute row covers the middles of two, so
    // 60 appears twice unsplit. The hour row spans the second half of a two-hour range. Sixty
    // minutes over six columns give ten each. A minute just before the range and one starting at
    // its end cover no column middle.
    const std::vector<Case> cases{
        {"minute rows, two columns a minute", {Minute(T0, 60, 60, 1, 2, 3), Minute(T0 + 60, 30, 30, 1, 2, 3)},
         {begin, begin + 2 * MinuteMs}, 4, {60, 60, 30, 30}},
        {"an hour row fills the columns of its hour", {{T0, 3600, 3600, 3600, 1, 2, 3, 0}},
         {begin - HourMs, begin + HourMs}, 4, {0, 0, 3600, 3600}},
        {"ten minutes to a column, none twice",
         [] {
             std::vector<ResultRow> rows;
             for (int m = 0; m < 60; ++m) rows.push_back(Minute(T0 + 60 * m, 1, 1, 1, 2, 3));
             return rows;
         }(),
         {begin, begin + HourMs}, 6, {10, 10, 10, 10, 10, 10}},
        {"rows outside the range are left out", {Minute(T0 - 60, 5, 5, 1, 2, 3), Minute(T0 + 600, 7, 7, 1, 2, 3)},
         {begin, begin + 10 * MinuteMs}, 2, {0, 0}},
    };
    for (const Case& c : cases) {
        // BucketRows gives one PlotColumn per requested column, compared here by their sent
        // counts.
        const std::vector<PlotColumn> columns = BucketRows(c.rows, c.range, c.columns);
        std::vector<std::uint64_t> sent;
        for (const PlotColumn& column : columns) sent.push_back(column.sent);
        EXPECT_EQ(sent, c.sentPerColumn) << c.name;
    }
}

TEST(PlotColumnsTest, AColumnTakesTheExtremesAndTheMedianOfItsRowsMedians)
{
    const std::vector<ResultRow> rows{Minute(T0, 60, 60, 9000, 10000, 11000, 100),
                                      Minute(T0 + 60, 60, 30, 5000, 40000, 90000, 300),
                                      Minute(T0 + 120, 60, 0), Minute(T0 + 180, 60, 60, 8000, 20000, 21000, 200),
                                      Minute(T0 + 240, 60, 60, 8000, 30000, 31000, 400)};
    // One column over five minutes takes all five rows.
    const std::vector<PlotColumn> columns = BucketRows(rows, {T0 * 1000, (T0 + 300) * 1000}, 1);
    ASSERT_EQ(columns.size(), 1u);
    const PlotColumn& column = columns[0];
    // sent sums 5 × 60 = 300 and answered 60 + 30 + 0 + 60 + 60 = 210, so the loss is 90 / 300 =
    // 0.3.
    EXPECT_EQ(column.sent, 300u);
    EXPECT_EQ(column.answered, 210u);
    EXPECT_DOUBLE_EQ(column.Loss(), 0.3);
    // minUs is the least row minimum (5000) and maxUs the greatest maximum (90000); the answerless
    // row takes no part.
    EXPECT_EQ(column.minUs, 5000);
    EXPECT_EQ(column.maxUs, 90000);
    // Four medians, the minute without answers has none: 10, 20, 30, 40 ms.
    EXPECT_EQ(column.medianUs, 25000);
    // 250 sits midway among the four jitters 100, 200, 300 and 400; the answerless minute has
    // none.
    EXPECT_EQ(column.jitterUs, 250);
}

TEST(PlotColumnsTest, AFewSpikesDoNotSetTheScaleButTheirMediansDo)
{
    // A hundred steady columns with times between 9 and 12 ms.
    std::vector<PlotColumn> columns(100);
    for (PlotColumn& column : columns) {
        column.sent = column.answered = 60;
        column.minUs = 9000;
        column.medianUs = 10000;
        column.maxUs = 12000;
    }
    // Two spike maxima among a hundred columns must not lift the top, which stays between 12 ms
    // and 30 ms.
    columns[10].maxUs = columns[50].maxUs = 900000;
    const std::int64_t top = PlotTopUs(columns);
    EXPECT_GE(top, 12000);
    EXPECT_LT(top, 30000);

    // A spike whose median is high is no outlier of the band alone: it stays in.
    columns[70].medianUs = 80000;
    EXPECT_GE(PlotTopUs(columns), 80000);
    // Spikes in every column are the band itself.
    for (PlotColumn& column : columns) column.maxUs = 500000;
    EXPECT_GE(PlotTopUs(columns), 500000);
}

TEST(TimeTicksTest, TicksFollowTheLocalClockThroughChangesOfDaylightSavingTime)
{
    TimeZone berlin("Europe/Berlin");
    // 2026-03-29 00:00 CET; the clock jumps from 02:00 to 03:00.
    const std::int64_t spring = 1774738800;
    // Six hours on 600 pixels give hourly ticks; the midnight tick carries the weekday and day
    // instead of a time, and the local 02:00 that does not exist yields no label.
    EXPECT_EQ(Labels(TimeTicks({spring * 1000, (spring + 6 * 3600) * 1000}, 600)),
              (std::vector<std::string>{"Sun 29", "01:00", "03:00", "04:00", "05:00", "06:00"}));
    // 2026-10-25 00:00 CEST; the clock goes back from 03:00 to 02:00.
    const std::int64_t autumn = 1792879200;
    // In autumn the repeated hour gives two ticks labelled 02:00, an hour apart in real time.
    EXPECT_EQ(Labels(TimeTicks({autumn * 1000, (autumn + 6 * 3600) * 1000}, 600)),
              (std::vector<std::string>{"Sun 25", "01:00", "02:00", "02:00", "03:00", "04:00"}));
}

TEST(TimeTicksTest, TheStepSuitsTheRange)
{
    TimeZone utc("UTC");
    const std::int64_t end = T0 * 1000;
    // A day on 800 pixels: every three hours, midnight as its date.
    const std::vector<TimeTick> day = TimeTicks({end - 24 * HourMs, end}, 800);
    // Three-hour marks fall on hours divisible by three, so the day from 08:00 to 08:00 gets eight
    // ticks, from 09:00 to 06:00.
    EXPECT_EQ(Labels(day), (std::vector<std::string>{"09:00", "12:00", "15:00", "18:00", "21:00", "Wed 16", "03:00",
                                                     "06:00"}));
    // Index 5 is the midnight tick, which is marked major.
    EXPECT_TRUE(day[5].major);
    // An hour: every ten minutes.
    EXPECT_EQ(Labels(TimeTicks({end - HourMs, end}, 800)).front(), "07:00");
    EXPECT_EQ(Labels(TimeTicks({end - HourMs, end}, 800)).size(), 6u);
    // A year: every other month, the year at January.
    EXPECT_EQ(Labels(TimeTicks({end - 365 * 24 * HourMs, end}, 800)),
              (std::vector<std::string>{"Jan 2026", "Mar", "May", "Jul", "Sep", "Nov"}));
}

TEST(RangeFiguresTest, TheFiguresLineCountsTheRangeOnly)
{
    const std::int64_t begin = T0 * 1000;
    std::vector<ResultRow> rows;
    // 1,446 minutes of 60 requests and one of 40: 86,800; 11 minutes
    // without answers and one with 28 lost: 86,112 answered.
    for (int m = 0; m < 1447; ++m) {
        const std::uint32_t sent = m == 1446 ? 40 : 60;
        const std::uint32_t answered = m < 11 ? 0 : m == 20 ? 32 : sent;
        rows.push_back(Minute(T0 + 60 * m, sent, answered, 9000, 12400, 30000, 800));
    }
    rows.push_back(Minute(T0 - 60, 60, 0));  // before the range
    const TimeRange range{begin, begin + 1447 * MinuteMs};
    const std::vector<OutageRow> outages{
        {begin - 600'000, begin - 300'000, "No response from", "answer"},  // before
        {begin - 100'000, begin + 72'000, "No response from", "answer"},   // 72 s of it within
        {begin + 3 * HourMs, begin + 3 * HourMs + 120'000, "Connection refused by", "answer"},
    };
    // 86,112 / 86,800 is 99.21 % to two places, and the row before the range adds nothing. Median
    // and jitter come from 12400 and 800 µs. The first outage ends before the range, so two are
    // counted: the second adds only its 72 s inside the range and the third adds 120 s, 192 s in
    // all, which is 3 min 12 s.
    EXPECT_EQ(FiguresText(FiguresOf(rows, outages, range, range.endMs)),
              "Answered 99.21 % (86,112 of 86,800) \u00b7 median 12.4 ms \u00b7 jitter 0.8 ms \u00b7 2 outages, "
              "3 min 12 s down");
}

TEST(RangeFiguresTest, FiguresReadAsTheyShouldAtTheirEdges)
{
    RangeFigures figures;
    figures.sent = 100000;
    figures.answered = 99999;
    figures.outages = 1;
    // The 5 s are not shown beside a span of days.
    figures.downMs = 3 * 86400'000 + 4 * 3600'000 + 5000;  // an outage still lasting, up to now
    // 99,999 of 100,000 is 99.999 %, shown as 99.99 rather than rounded up to 100.00.
    EXPECT_EQ(FiguresText(figures), "Answered 99.99 % (99,999 of 100,000) \u00b7 1 outage, 3 d 4 h down");
    EXPECT_EQ(FiguresText(RangeFigures{}), "No results in this range");
    // 25 µs gives 0.03 ms with two decimals, while 1,234,567 µs gives 1235 ms with none.
    EXPECT_EQ(MillisecondsText(25), "0.03 ms");
    EXPECT_EQ(MillisecondsText(1234567), "1235 ms");
    EXPECT_EQ(DurationText(45'000), "45 s");
    EXPECT_EQ(DurationText(3600'000), "1 h");
}

TEST(GraphRangeTest, ZoomKeepsTheMomentUnderThePointerAndPanningStopsAtNow)
{
    const std::int64_t now = T0 * 1000;
    // A one-day range ending at now follows now.
    GraphRange range(GraphRange::DayMs, now);
    EXPECT_TRUE(range.EndsNow());
    // Panning by −0.5 moves back half the span, 12 h, so the day ends 12 h before now and stops
    // following.
    range.Pan(-0.5, now);
    EXPECT_FALSE(range.EndsNow());
    EXPECT_EQ(range.Shown(), (TimeRange{now - 36 * HourMs, now - 12 * HourMs}));

    // The moment at a quarter of the range stays at a quarter.
    const std::int64_t pivot = range.Shown().beginMs + range.Shown().SpanMs() / 4;
    // Zoom(1, 0.25) shrinks 24 h to 16 h, two thirds of the span, and keeps the moment a quarter
    // of the way in fixed.
    range.Zoom(1, 0.25, now);
    EXPECT_EQ(range.Shown().SpanMs(), 16 * HourMs);
    EXPECT_EQ(range.Shown().beginMs + range.Shown().SpanMs() / 4, pivot);

    // A large pan forward is clamped so the range ends at now, and it follows again.
    range.Pan(10, now);
    EXPECT_TRUE(range.EndsNow());
    EXPECT_EQ(range.Shown().endMs, now);
    // Follow shifts a range that ends now to the new now.
    range.Follow(now + MinuteMs);
    EXPECT_EQ(range.Shown().endMs, now + MinuteMs);

    // ZoomTo shows at least the hour asked for, with some margin on each side, and stops
    // following.
    range.ZoomTo(now - 2 * HourMs, now - HourMs, now);
    EXPECT_FALSE(range.EndsNow());
    EXPECT_LT(range.Shown().beginMs, now - 2 * HourMs);
    EXPECT_GT(range.Shown().endMs, now - HourMs);
    // Forty steps out stop at LongestSpan, the cap on the span.
    for (int i = 0; i < 40; ++i) range.Zoom(-1, 0.5, now);
    EXPECT_EQ(range.Shown().SpanMs(), GraphRange::LongestSpan);
}

TEST(PlotPictureTest, TheMinuteInProgressJoinsTheRowsUnlessItsRowIsStored)
{
    const std::vector<ResultRow> stored{Minute(T0, 60, 60, 1, 2, 3)};
    const LiveMinute live{T0 / 60 + 1, {20, 10, 4, 5, 6, 1}};
    // The live minute, numbered T0 / 60 + 1, follows the stored minute and is appended as a row
    // starting at T0 + 60.
    const std::vector<ResultRow> rows = WithLiveMinute(stored, live);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1], Minute(T0 + 60, 20, 10, 4, 5, 6, 1));
    // Added again, it is not duplicated, since the rows already hold its minute; with no live
    // minute the stored rows stay as they are.
    EXPECT_EQ(WithLiveMinute(rows, live).size(), 2u);
    EXPECT_EQ(WithLiveMinute(stored, std::nullopt).size(), 1u);
}

TEST(CsvTextTest, RowsAndOutagesAreWrittenAsRfc4180)
{
    TimeZone berlin("Europe/Berlin");
    HostResults host;
    // The location holds a comma, quotes and non-ASCII letters, so the CSV must quote it and
    // double its inner quotes.
    host.host = {1, "10.0.0.1:22", "", "Lab, \"north\" \u041b\u0430\u0431\u043e\u0440\u0430\u0442\u043e\u0440\u0438\u044f", "", ""};
    host.rows = {Minute(T0, 60, 30, 1000, 12345, 20000, 678), Minute(T0 + 60, 60, 0)};
    host.outages = {{T0 * 1000 + 60'250, std::nullopt, "No response from", ""}};
    const TimeRange range{T0 * 1000, (T0 + 120) * 1000};
    const std::string location = "\"Lab, \"\"north\"\" \u041b\u0430\u0431\u043e\u0440\u0430\u0442\u043e\u0440\u0438\u044f\"";
    // Times are written as local ISO 8601 with the zone offset. Microseconds become milliseconds
    // with three decimals, so 12345 is 12.345. The minute without answers shows 100.00 loss and
    // empty time fields, and every line ends in CRLF.
    EXPECT_EQ(ResultsCsv({host}, range),
              "time,address,location,sent,answered,loss_percent,min_ms,median_ms,max_ms,jitter_ms\r\n"
              "2026-12-16T09:00:00+01:00,10.0.0.1:22," + location + ",60,30,50.00,1.000,12.345,20.000,0.678\r\n"
              "2026-12-16T09:01:00+01:00,10.0.0.1:22," + location + ",60,0,100.00,,,,\r\n");
    // The open outage has an empty ended field, and its duration runs to the range end: from
    // 60.250 s to 120 s is 59.750 s.
    EXPECT_EQ(OutagesCsv({host}, range, range.endMs),
              "address,location,began,ended,duration_s,reason,ended_by\r\n"
              "10.0.0.1:22," + location + ",2026-12-16T09:01:00.250+01:00,,59.750,No response from,\r\n");
}

}  // namespace
}  // namespace vigil
