// A minute's and an hour's figures from sequences of results, as the
// minutes and hours tables keep them.
#include "Results/MinuteFigures.h"

#include <gtest/gtest.h>

namespace vigil {

// gtest finds this through argument-dependent lookup, so a failed comparison of Figures prints
// every field, with NULL for a time that has no value.
void PrintTo(const Figures& f, std::ostream* out)
{
    const auto show = [out](const char* name, std::optional<std::int64_t> v) {
        *out << ' ' << name << '=' << (v ? std::to_string(*v) : "NULL");
    };
    *out << "sent=" << f.sent << " answered=" << f.answered;
    show("min", f.minUs);
    show("median", f.medianUs);
    show("max", f.maxUs);
    show("jitter", f.jitterUs);
}

namespace {

using Opt = std::optional<std::int64_t>;

// One result a second from the minute's start: a time in microseconds, or
// -1 for a request that got no answer.
std::vector<ResultSample> Sequence(const std::vector<std::int64_t>& times)
{
    std::vector<ResultSample> samples;
    // A whole multiple of 60 000 ms, so up to sixty results a second apart fall in one minute.
    std::int64_t sentMs = 1'700'000'040'000;
    for (const std::int64_t us : times) {
        // A request without an answer keeps a time of 0, and only the answered flag tells it apart
        // from a real 0 µs.
        samples.push_back({sentMs, us >= 0, us >= 0 ? us : 0});
        sentMs += 1000;
    }
    return samples;
}

struct MinuteCase {
    const char* what;
    std::vector<std::int64_t> times;
    Figures expected;
};

TEST(MinuteFiguresTest, AMinuteFromItsResults)
{
    // Expected figures read sent, answered, min, median, max, jitter; the jitter is the mean
    // difference between neighbours in send order: for {40, 10, 31, 20} the differences 30, 21 and
    // 11 give 62 / 3, rounded to 21, and the middle two 20 and 31 give 25.5, rounded up to 26.
    const MinuteCase cases[] = {
        {"odd count: the middle one", {300, 100, 200}, {3, 3, 100, 200, 300, 150}},
        {"even count: the mean of the middle two, half up", {40, 10, 31, 20}, {4, 4, 10, 26, 40, 21}},
        {"failures count as sent only and do not break the jitter's pairs", {100, -1, 400, -1}, {4, 2, 100, 250, 400, 300}},
        {"a minute without answers has no times", {-1, -1, -1}, {3, 0, Opt{}, Opt{}, Opt{}, Opt{}}},
        {"one answer: no jitter", {-1, 1234}, {2, 1, 1234, 1234, 1234, Opt{}}},
        {"a TCP connect of whole milliseconds keeps its microseconds", {15'000, 15'001}, {2, 2, 15'000, 15'001, 15'001, 1}},
        {"sub-millisecond loopback times are not rounded away", {23, 27, 25}, {3, 3, 23, 25, 27, 3}},
    };
    for (const MinuteCase& c : cases) EXPECT_EQ(SummarizeMinute(Sequence(c.times)), c.expected) << c.what;
}

TEST(MinuteFiguresTest, TheJitterFollowsTheSendOrderNotTheOrderResultsEnded)
{
    // A timed-out request ends after the answered ones sent after it.
    std::vector<ResultSample> samples = Sequence({100, 900, 100});
    // The vector now holds the sends in the order third, first, second; in that order the jitter
    // would be (0 + 800) / 2 = 400, while in send order it is (800 + 800) / 2 = 800.
    std::swap(samples[0], samples[2]);
    std::swap(samples[1], samples[2]);
    EXPECT_EQ(SummarizeMinute(samples).jitterUs, Opt{800});
}

TEST(MinuteFiguresTest, AnHourFromItsMinutes)
{
    const std::vector<Figures> minutes = {
        {60, 60, 90, 120, 400, 10},
        {60, 0, {}, {}, {}, {}},  // a minute without answers leaves the times alone
        {60, 58, 80, 130, 300, 20},
        {60, 1, 500, 500, 500, {}},
    };
    // Answered 60 + 0 + 58 + 1 gives 119, the medians 120, 130 and 500 give 130, and the jitters
    // 10 and 20 give 15; the silent minute and the minute without a jitter add only their counts.
    EXPECT_EQ(SummarizeHour(minutes), (Figures{240, 119, 80, 130, 500, 15}))
        << "sums, least minimum, greatest maximum, the median of three medians, the mean of two jitters";
    EXPECT_EQ(SummarizeHour({{60, 0, {}, {}, {}, {}}}), (Figures{60, 0, {}, {}, {}, {}}));
    EXPECT_EQ(SummarizeHour({minutes[0], minutes[2]}).medianUs, Opt{125}) << "an even count of medians";
}

TEST(MinuteFiguresTest, TwoRowsOfOneMinuteMergeWeightedByTheirAnswers)
{
    const Figures before{20, 20, 100, 200, 900, 50};
    const Figures after{40, 10, 50, 500, 600, Opt{}};
    // The median is the mean of the medians weighted by answers, (200 · 20 + 500 · 10) / 30 = 300,
    // and the jitter comes from the only row that has one.
    EXPECT_EQ(MergeRows(before, after), (Figures{60, 30, 50, 300, 900, 50}));
    const Figures silent{5, 0, {}, {}, {}, {}};
    // A row without answers adds its sent count and no weight, so the other row's times stay as
    // they were.
    EXPECT_EQ(MergeRows(silent, before), (Figures{25, 20, 100, 200, 900, 50}));
}

}  // namespace
}  // namespace vigil
