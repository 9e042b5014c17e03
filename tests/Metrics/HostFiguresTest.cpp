#include "Metrics/HostFigures.h"

#include "MetricsFixture.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace vigil {
namespace {

using test::Answer;
using test::Failure;

const WallClock::time_point At{};

const HostFigures* Find(const MetricsSnapshot& snapshot, const std::string& address)
{
    for (const HostFigures& host : snapshot.figures)
        if (host.address == address) return &host;
    return nullptr;
}

// Where each round-trip time falls: a bound holds its own value, and a time
// above the last bound shows only in +Inf (the count).
TEST(HostFigures, EachTimeFallsIntoTheFirstBucketThatHoldsIt)
{
    const struct {
        std::uint32_t micros;
        int bucket;  // -1: above every bound
    } cases[] = {{0, 0}, {100, 0}, {101, 1}, {200, 1}, {6'553'600, 16}, {6'553'601, 17},
                 {13'107'200, 17}, {13'107'201, -1}};
    EXPECT_EQ(BucketBoundMicros(DurationBucketCount - 1), 13'107'200u) << "the first bound of 10 s or more";
    for (const auto& c : cases) {
        HostFigures host;
        host.Count(Answer(1, "10.0.0.1", c.micros));
        for (std::size_t bucket = 0; bucket < DurationBucketCount; ++bucket)
            EXPECT_EQ(host.buckets[bucket], static_cast<int>(bucket) == c.bucket ? 1u : 0u)
                << c.micros << " us, bucket " << bucket;
        EXPECT_EQ(host.Answered(), 1u);
        EXPECT_EQ(host.answeredMicros, c.micros);
    }
}

// The gauges follow the latest outcome; the alarm stays until the host
// answers or start/stop silences it; the name Resolve found stays when a
// later failure brings none.
TEST(HostFigures, GaugesFollowTheLatestOutcomesAndTheAlarmItsEnd)
{
    MetricsBoard board("1.0");
    auto answer = Answer(7, "10.0.0.1", 300);
    answer.name = "core.example";
    board.ProbeEnded(answer);
    board.ProbeEnded(Failure(7, "10.0.0.1"));
    board.ProbeEnded(Failure(7, "10.0.0.1", true));
    auto host = board.Snapshot().figures.at(0);
    EXPECT_EQ(host.name, "core.example");
    EXPECT_FALSE(host.success);
    EXPECT_EQ(host.failuresInRow, 2u);
    EXPECT_TRUE(host.alarm);
    board.ProbeEnded(Failure(7, "10.0.0.1"));
    EXPECT_TRUE(board.Snapshot().figures.at(0).alarm) << "a later failure keeps the alarm";
    board.AlarmsSilenced();
    host = board.Snapshot().figures.at(0);
    EXPECT_FALSE(host.alarm);
    EXPECT_EQ(host.failuresInRow, 3u) << "silencing is not an answer";

    board.ProbeEnded(Failure(7, "10.0.0.1", true));
    board.ProbeEnded(Answer(7, "10.0.0.1", 250));
    host = board.Snapshot().figures.at(0);
    EXPECT_TRUE(host.success);
    EXPECT_EQ(host.failuresInRow, 0u);
    EXPECT_FALSE(host.alarm) << "an answer ends the alarm";
    EXPECT_EQ(host.probes, 6u);
    EXPECT_EQ(host.failures, 4u);
}

// Counters only grow while the program runs: Stop, Start and a Clear of
// other hosts keep them; a host that leaves the table leaves the figures.
TEST(HostFigures, CountersOutliveStartAndStopAndGoWithTheirHost)
{
    MetricsBoard board("1.0");
    board.MonitoringStarted(At, {{1, "10.0.0.1"}, {2, "10.0.0.2"}, {3, "10.0.0.3"}});
    for (HostKey key : {1, 2, 3}) board.ProbeEnded(Answer(key, "10.0.0." + std::to_string(key), 100));
    EXPECT_TRUE(board.Monitoring());
    board.MonitoringEnded(At, TrackingEnd::Stop);
    EXPECT_FALSE(board.Monitoring());

    const std::unordered_set<std::string> edited{"10.0.0.1", "10.0.0.2", "10.0.0.4"};
    board.TableHosts(3, &edited);  // 10.0.0.3 was edited into 10.0.0.4 while stopped
    EXPECT_EQ(board.Snapshot().hosts, 3);
    EXPECT_EQ(Find(board.Snapshot(), "10.0.0.3"), nullptr);
    board.TableHosts(3, nullptr);  // rows moved or were loaded: nothing leaves
    EXPECT_NE(Find(board.Snapshot(), "10.0.0.1"), nullptr);

    // Start gives every host a new key: the series stays with its address.
    board.MonitoringStarted(At, {{11, "10.0.0.1"}, {14, "10.0.0.4"}});  // 10.0.0.2 went too
    board.ProbeEnded(Failure(11, "10.0.0.1"));
    auto snapshot = board.Snapshot();
    EXPECT_TRUE(snapshot.monitoring);
    EXPECT_EQ(snapshot.hosts, 2);
    ASSERT_EQ(snapshot.figures.size(), 1u);
    EXPECT_EQ(snapshot.figures[0].probes, 2u) << "counted across Stop and Start";

    board.HostEnded(11, At, TrackingEnd::Cleared);
    snapshot = board.Snapshot();
    EXPECT_TRUE(snapshot.figures.empty());
    EXPECT_EQ(snapshot.hosts, 1);
}

// A paused host keeps its figures, marked, until it is resumed; a failure
// that a later request's answer overtook counts, but leaves the gauges to
// that answer.
TEST(HostFigures, APauseMarksTheFiguresAndAnOvertakenFailureLeavesTheGauges)
{
    MetricsBoard board("1.0");
    board.MonitoringStarted(At, {{5, "10.0.0.5"}});
    board.ProbeEnded(Answer(5, "10.0.0.5", 100));
    auto overtaken = Failure(5, "10.0.0.5");
    overtaken.counted = false;
    board.ProbeEnded(overtaken);
    auto host = board.Snapshot().figures.at(0);
    EXPECT_EQ(host.failures, 1u);
    EXPECT_TRUE(host.success);
    EXPECT_EQ(host.failuresInRow, 0u);

    board.HostEnded(5, At, TrackingEnd::Paused);
    host = board.Snapshot().figures.at(0);
    EXPECT_TRUE(host.paused);
    EXPECT_EQ(host.probes, 2u);
    board.HostResumed(5, At);
    EXPECT_FALSE(board.Snapshot().figures.at(0).paused);
}

}  // namespace
}  // namespace vigil
