#include "ICMP/SweepSchedule.h"
#include "SweepFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>

namespace vigil::test {
namespace {

// A schedule over a fake network, driven from wake to wake on a clock that
// only the test moves.
class SweepScheduleTest : public testing::Test {
protected:
    FakeNetwork net;
    FakeTargets targets;
    std::vector<SweepResult> results;
    std::vector<SweepClock::time_point> resultTimes;  // when each result came
    SweepSchedule schedule{net, targets, [this](SweepResult result) {
                               results.push_back(std::move(result));
                               resultTimes.push_back(net.now);
                           }};
    const SweepClock::time_point t0 = SweepClock::time_point{} + 1h;
    std::map<HostKey, int> open;  // requests sent and not yet ended, by host
    int mostOpen = 0;             // the most that one host ever had
    // How late the thread wakes after each moment it asked for.
    std::chrono::microseconds wakeLate{0};

    void SetUp() override
    {
        net.now = t0;
        schedule.WallTime = [](SweepClock::time_point) { return std::chrono::system_clock::time_point{}; };
    }

    static SweepPlan Plan(const std::vector<std::string>& hosts, std::chrono::milliseconds threshold,
                          std::chrono::milliseconds interval)
    {
        SweepPlan plan;
        for (std::size_t i = 0; i < hosts.size(); ++i) plan.hosts.push_back({i + 1, hosts[i]});
        plan.threshold = threshold;
        plan.interval = interval;
        return plan;
    }

    // Moves the clock to each wake of the schedule and each arrival up to until.
    void RunUntil(SweepClock::time_point until)
    {
        for (;;) {
            auto next = schedule.NextWake();
            if (!net.arriving.empty() && (!next || net.arriving.begin()->first < *next)) next = net.arriving.begin()->first;
            if (!next || *next > until) break;
            net.now = std::max(net.now, *next + wakeLate);
            Step();
        }
        net.now = std::max(net.now, until);
    }

    void Step()
    {
        const auto before = net.sent.size();
        const auto resultsBefore = results.size();
        while (!net.arriving.empty() && net.arriving.begin()->first <= net.now) {
            schedule.Receive(net.arriving.begin()->second);
            net.arriving.erase(net.arriving.begin());
        }
        schedule.Advance(net.now);
        Count(before, resultsBefore);
    }

    void Count(std::size_t sentBefore, std::size_t resultsBefore)
    {
        for (std::size_t i = resultsBefore; i < results.size(); ++i)
            if (!results[i].sweepComplete && !results[i].nameUnknown &&
                results[i].outcome.status != EchoStatus::HostNotResolved)
                --open[results[i].key];
        for (std::size_t i = sentBefore; i < net.sent.size(); ++i) {
            const HostKey key = KeyOf(net.sent[i].to);
            mostOpen = std::max(mostOpen, ++open[key]);
        }
    }

    HostKey KeyOf(const IpAddress& address) const { return address.bytes[3]; }

    // Offers the plan at every interval, count times, then lets every request
    // end. The thread wakes a little late for the first sweep only.
    void Sweeps(const SweepPlan& plan, int count)
    {
        const auto start = net.now;
        for (int k = 0; k < count; ++k) {
            RunUntil(start + k * plan.interval);
            schedule.Offer(plan, net.now);
            if (k == 0) net.now += 3ms;
            Step();
        }
        RunUntil(start + count * plan.interval + plan.threshold + 1s);
    }

    // Forgets the previous case of a table.
    void Fresh()
    {
        results.clear();
        resultTimes.clear();
        net.sent.clear();
        net.arriving.clear();
        open.clear();
        mostOpen = 0;
        schedule.Stop();
    }

    int Replies(HostKey key) const
    {
        return static_cast<int>(std::count_if(results.begin(), results.end(), [key](const SweepResult& r) {
            return !r.sweepComplete && r.key == key && r.outcome.replied;
        }));
    }
    int Failures(HostKey key) const
    {
        return static_cast<int>(std::count_if(results.begin(), results.end(), [key](const SweepResult& r) {
            return !r.sweepComplete && !r.nameUnknown && r.key == key && !r.outcome.replied;
        }));
    }
    // The failures that count for the host's Tries.
    int CountedFailures(HostKey key) const
    {
        return static_cast<int>(std::count_if(results.begin(), results.end(), [key](const SweepResult& r) {
            return !r.sweepComplete && !r.nameUnknown && r.key == key && !r.outcome.replied && r.counted;
        }));
    }
    int NameNotes(HostKey key) const
    {
        return static_cast<int>(std::count_if(results.begin(), results.end(),
                                              [key](const SweepResult& r) { return r.nameUnknown && r.key == key; }));
    }
    int Marks() const
    {
        return static_cast<int>(std::count_if(results.begin(), results.end(), [](const SweepResult& r) { return r.sweepComplete; }));
    }
};

std::vector<std::string> Hosts(int n)
{
    std::vector<std::string> hosts;
    for (int i = 1; i <= n; ++i) hosts.push_back("10.9.0." + std::to_string(i));
    return hosts;
}

TEST_F(SweepScheduleTest, RequestsAreSpacedAtLeastOneMillisecondEvenWhenTheThreadWakesLate)
{
    schedule.Offer(Plan(Hosts(20), 3000ms, 1000ms), t0);
    // The thread wakes late, then at odd moments.
    net.now = t0 + 50ms;
    Step();
    for (int i = 0; i < 400; ++i) {
        net.now += 150us;
        Step();
    }
    ASSERT_EQ(net.sent.size(), 20u);
    for (std::size_t i = 1; i < net.sent.size(); ++i)
        EXPECT_GE(net.sent[i].at - net.sent[i - 1].at, 1ms) << "request " << i;
}

// Whatever it still has in flight: a threshold longer than the interval
// puts several requests to one host in flight at once.
TEST_F(SweepScheduleTest, AHostIsProbedEverySweepWhateverTheThreshold)
{
    struct Case {
        std::chrono::milliseconds threshold, interval;
        int mostInFlight;  // for one host
    };
    for (const Case c : {Case{1000ms, 1000ms, 1}, Case{300ms, 1000ms, 1}, Case{40ms, 40ms, 1}, Case{2500ms, 1000ms, 3},
                         Case{3000ms, 1000ms, 3}, Case{3001ms, 1000ms, 4}}) {
        SCOPED_TRACE(testing::Message() << c.threshold.count() << " ms threshold, " << c.interval.count() << " ms interval");
        results.clear();
        net.sent.clear();
        open.clear();
        mostOpen = 0;
        schedule.Stop();
        net.replyAfter = {{"10.9.0.2", 5ms}};  // host 2 answers, the others are silent
        Sweeps(Plan(Hosts(30), c.threshold, c.interval), 6);
        for (const std::string host : {"10.9.0.1", "10.9.0.30"}) {
            const auto sent = net.SentTo(host);
            ASSERT_EQ(sent.size(), 6u) << host;
            // The first sweep's lateness is kept only while a request is in flight.
            for (std::size_t k = 1; k < sent.size(); ++k)
                EXPECT_LE(std::chrono::abs(sent[k].at - sent[k - 1].at - c.interval), 3ms) << host;
            EXPECT_EQ(CountedFailures(KeyOf(sent.front().to)), 6) << host;
        }
        EXPECT_EQ(Replies(2), 6);
        EXPECT_EQ(mostOpen, c.mostInFlight);
        EXPECT_EQ(schedule.InFlight(), 0u);
    }
}

// An answer counts at once; a failure counts for Tries only if no request
// sent after it has been answered by the time it fails.
TEST_F(SweepScheduleTest, AFailureCountsOnlyIfNoLaterRequestHasBeenAnsweredByThen)
{
    struct Case {
        const char* name;
        std::chrono::milliseconds replyAfter;
        std::set<std::size_t> dropped;  // of the host's 6 requests
        int replies, failures, counted;
    };
    const Case cases[] = {
        {"answers each after one and a half intervals", 1500ms, {}, 6, 0, 0},
        {"drops every other request", 5ms, {0, 2, 4}, 3, 3, 0},
        {"drops the first, the next answered before its deadline", 1500ms, {0}, 5, 1, 0},
        {"drops the first, the next answered after its deadline", 2500ms, {0}, 5, 1, 1},
        {"drops the last two", 5ms, {4, 5}, 4, 2, 2},
        {"silent", 0ms, {0, 1, 2, 3, 4, 5}, 0, 6, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        net.replyAfter = {{"10.9.0.1", c.replyAfter}};
        net.dropped = {{"10.9.0.1", c.dropped}};
        Sweeps(Plan({"10.9.0.1"}, 3000ms, 1000ms), 6);
        ASSERT_EQ(net.sent.size(), 6u);
        EXPECT_EQ(Replies(1), c.replies);
        EXPECT_EQ(Failures(1), c.failures) << "every outcome is told";
        EXPECT_EQ(CountedFailures(1), c.counted);
        EXPECT_EQ(schedule.InFlight(), 0u);
    }
}

// Replies read late, all at once, with when each came: two requests to
// one host in flight (threshold 3000 ms, interval 1000 ms), the first never
// answered, and no wake-up until both deadlines have passed. Each outcome
// is told in the order of time and counted as it was then: the first's
// failure counts unless the second was answered before it failed, and a
// reply that came after its own deadline is no answer.
TEST_F(SweepScheduleTest, RepliesReadLateAreCountedAsTheyCame)
{
    struct Case {
        const char* name;
        std::chrono::milliseconds replyAfter;  // the second request's
        bool firstCounts;
        bool secondReplied;
    };
    const Case cases[] = {
        {"the second answered before the first failed", 1900ms, false, true},
        {"the second answered after the first failed", 2100ms, true, true},
        {"the second answered after its own deadline", 3001ms, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        net.now = t0;
        const SweepPlan plan = Plan({"10.9.0.1"}, 3000ms, 1000ms);
        schedule.Offer(plan, net.now);
        schedule.Advance(net.now);
        net.now = t0 + 1000ms;
        schedule.Offer(plan, net.now);
        schedule.Advance(net.now);
        ASSERT_EQ(net.sent.size(), 2u);
        const FakeNetwork::Sent second = net.sent[1];
        const auto arrived = second.at + c.replyAfter;
        // Another host's reply that came later stands first among what is read.
        std::vector<EchoArrival> read{{EchoArrival::Kind::Reply, IpAddress::V4(0x0a090002), 0, 999, arrived + 1ms, true},
                                      {EchoArrival::Kind::Reply, second.to, 0, second.sequence, arrived, true}};

        net.now = t0 + 4500ms;
        schedule.ReceiveAll(std::move(read));
        schedule.Advance(net.now);

        std::vector<SweepResult> told;
        std::copy_if(results.begin(), results.end(), std::back_inserter(told),
                     [](const SweepResult& r) { return !r.sweepComplete; });
        ASSERT_EQ(told.size(), 2u);
        const bool firstFailedFirst = !c.secondReplied || c.firstCounts;
        const SweepResult& first = told[firstFailedFirst ? 0 : 1];
        const SweepResult& reply = told[firstFailedFirst ? 1 : 0];
        EXPECT_FALSE(first.outcome.replied);
        EXPECT_EQ(first.counted, c.firstCounts);
        EXPECT_EQ(reply.outcome.replied, c.secondReplied);
        EXPECT_EQ(reply.outcome.roundTripTime, c.secondReplied ? c.replyAfter / 1ms : 0);
        EXPECT_EQ(schedule.InFlight(), 0u);
    }
}

// The fake network with the default threshold and interval: a host that
// goes silent gets a request every sweep, and its third failure in a row
// (alarm after 2 tries) comes within (Tries + 1) x interval + threshold.
TEST_F(SweepScheduleTest, ASilentHostsAlarmComesWithinTriesPlusOneIntervalsAndTheThreshold)
{
    constexpr auto interval = 1000ms, threshold = 3000ms;
    constexpr int tries = 2;
    const std::vector<std::string> hosts = Hosts(30);
    const std::string last = hosts.back();  // sent 31.9 ms into each sweep
    // When the host goes silent, from the start of its sweep.
    for (const auto down : {1ms, 31ms, 32ms, 500ms, 999ms}) {
        SCOPED_TRACE(testing::Message() << down.count() << " ms into the sweep");
        Fresh();
        for (const std::string& host : hosts) net.replyAfter[host] = 0ms;
        const SweepPlan plan = Plan(hosts, threshold, interval);
        const auto start = net.now, downAt = start + 2 * interval + down;
        for (int k = 0; k < 12; ++k) {
            RunUntil(start + k * interval);
            schedule.Offer(plan, net.now);
            Step();
            if (k == 2) {
                RunUntil(downAt);
                net.replyAfter.erase(last);
            }
        }
        RunUntil(start + 12 * interval + threshold + 1s);
        const auto sent = net.SentTo(last);
        ASSERT_EQ(sent.size(), 12u);
        for (std::size_t k = 1; k < sent.size(); ++k) EXPECT_EQ(sent[k].at - sent[k - 1].at, interval);
        int failing = 0;
        std::optional<SweepClock::time_point> alarm;
        for (std::size_t i = 0; i < results.size() && !alarm; ++i) {
            const SweepResult& r = results[i];
            if (r.sweepComplete || r.key != 30) continue;
            failing = r.outcome.replied ? 0 : failing + (r.counted ? 1 : 0);
            if (failing == tries + 1) alarm = resultTimes[i];
        }
        ASSERT_TRUE(alarm);
        EXPECT_LE(*alarm - downAt, (tries + 1) * interval + threshold + SweepSchedule::Slot);
        EXPECT_GT(*alarm - downAt, tries * interval + threshold);
    }
}

// On a busy machine the thread wakes late every time; the lateness must not
// add up from sweep to sweep, or the sweeps fall behind the interval.
TEST_F(SweepScheduleTest, SweepsKeepTheirPaceWhenTheThreadAlwaysWakesLate)
{
    wakeLate = 300us;
    const std::vector<std::string> hosts = Hosts(100);
    for (const std::string& host : hosts) net.replyAfter[host] = 1ms;
    const SweepPlan plan = Plan(hosts, 1000ms, 1000ms);
    Sweeps(plan, 40);
    const std::vector<FakeNetwork::Sent> last = net.SentTo(hosts.back());
    ASSERT_EQ(last.size(), 40u);
    const auto lag = [&](std::size_t sweep) { return last[sweep].at - (t0 + static_cast<int>(sweep) * plan.interval); };
    for (std::size_t sweep = 1; sweep < last.size(); ++sweep)
        ASSERT_LE(lag(sweep), lag(0) + 1ms) << "sweep " << sweep;
    EXPECT_EQ(Replies(100), 40);
}

// A stall in one sweep is made up along its later requests, so the hosts
// after it are probed at their usual places, an interval apart.
TEST_F(SweepScheduleTest, AHostKeepsItsPlaceInTheSweepAfterTheThreadStalls)
{
    const std::vector<std::string> hosts = Hosts(100);
    for (const std::string& host : hosts) net.replyAfter[host] = 1ms;
    const SweepPlan plan = Plan(hosts, 1000ms, 1000ms);
    for (int k = 0; k < 3; ++k) {
        RunUntil(t0 + k * plan.interval);
        schedule.Offer(plan, net.now);
        Step();
        if (k == 1) {
            RunUntil(net.now + 10ms);
            net.now += 5ms;
            Step();
        }
    }
    RunUntil(t0 + 4s);
    const std::vector<FakeNetwork::Sent> last = net.SentTo(hosts.back());
    ASSERT_EQ(last.size(), 3u);
    for (int k = 1; k < 3; ++k) EXPECT_EQ(last[k].at - last[0].at, k * plan.interval) << "sweep " << k;
    for (std::size_t i = 1; i < net.sent.size(); ++i) EXPECT_GE(net.sent[i].at - net.sent[i - 1].at, 1ms);
}

// The thread stalls for 20 ms after the sweep's first request, with no
// arrival to wake it again (the hosts are silent): the sweep makes up the
// lost time on its own wake-ups, each overdue host as soon as the spacing
// allows.
TEST_F(SweepScheduleTest, AStalledSweepCatchesUpOnItsOwnWakeUps)
{
    schedule.Offer(Plan(Hosts(100), 3000ms, 1000ms), t0);
    Step();
    net.now = t0 + 20ms;
    Step();
    RunUntil(t0 + 500ms);
    ASSERT_EQ(net.sent.size(), 100u);
    EXPECT_LE(net.sent.back().at - t0, 120ms);
    for (std::size_t i = 1; i < net.sent.size(); ++i) EXPECT_GE(net.sent[i].at - net.sent[i - 1].at, 1ms);
}

// Two hosts of a plan: the later one's reply just before its own deadline
// counts, though it comes after the sweep's start plus the threshold.
TEST_F(SweepScheduleTest, EachRequestsDeadlineRunsFromItsOwnSendTime)
{
    net.replyAfter = {{"10.9.0.3", 99ms}};
    schedule.Offer(Plan(Hosts(3), 100ms, 1000ms), t0);
    RunUntil(t0 + 500ms);
    ASSERT_GT(net.SentTo("10.9.0.3").at(0).at, t0 + 2ms);
    EXPECT_EQ(Replies(3), 1);
    EXPECT_EQ(Failures(1) + Failures(2), 2);
}

// With no descriptor free for a connection request, the TCP host waits for
// one instead of failing, and its sweep's mark waits for it.
TEST_F(SweepScheduleTest, ATcpHostWaitsForAFreeDescriptorInsteadOfFailing)
{
    net.replyAfter = {{"10.9.0.1", 1ms}, {"10.9.0.2", 1ms}};
    net.tcpAnswer = {{"10.9.0.1", EchoArrival::Kind::Connected}};
    net.descriptorsOutFor = 5;
    schedule.Offer(Plan({"10.9.0.1:80", "10.9.0.2"}, 100ms, 1000ms), t0);
    RunUntil(t0 + 20ms);
    EXPECT_TRUE(net.SentTo("10.9.0.1").empty());
    EXPECT_EQ(Replies(2), 1) << "the echo host is not held up";
    EXPECT_EQ(Marks(), 0);
    RunUntil(t0 + 500ms);
    ASSERT_EQ(net.SentTo("10.9.0.1").size(), 1u);
    EXPECT_EQ(Replies(1), 1);
    EXPECT_EQ(Failures(1), 0);
    EXPECT_EQ(NameNotes(1), 0);
    EXPECT_EQ(Marks(), 1);
}

TEST_F(SweepScheduleTest, ASweepBeginsOnlyOnceThePreviousOneHasSentAll)
{
    // 40 hosts take 40 ms to send; the plan comes every 10 ms.
    Sweeps(Plan(Hosts(40), 5ms, 10ms), 3);
    std::vector<FakeNetwork::Sent> first = net.SentTo("10.9.0.1"), last = net.SentTo("10.9.0.40");
    ASSERT_GE(first.size(), 2u);
    EXPECT_GT(first[1].at, last[0].at);
    for (std::size_t i = 1; i < net.sent.size(); ++i) EXPECT_GE(net.sent[i].at - net.sent[i - 1].at, 1ms);
}

TEST_F(SweepScheduleTest, OnlyAReplyFromTheHostToARequestInFlightBeforeItsDeadlineCounts)
{
    struct Case {
        const char* name;
        void (*change)(EchoArrival& arrival, SweepClock::time_point sent);
        bool counts;
    };
    const Case cases[] = {
        {"the reply", [](EchoArrival&, SweepClock::time_point) {}, true},
        {"at the deadline", [](EchoArrival& a, SweepClock::time_point sent) { a.arrived = sent + 100ms; }, true},
        {"after the deadline", [](EchoArrival& a, SweepClock::time_point sent) { a.arrived = sent + 100ms + 1ns; }, false},
        {"another sequence", [](EchoArrival& a, SweepClock::time_point) { a.sequence += 7; }, false},
        {"another source", [](EchoArrival& a, SweepClock::time_point) { a.source = IpAddress::V4(0x0900090a); }, false},
        {"failed checks", [](EchoArrival& a, SweepClock::time_point) { a.checksPassed = false; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        results.clear();
        net.sent.clear();
        schedule.Stop();
        schedule.Offer(Plan({"10.9.0.1"}, 100ms, 1000ms), net.now);
        Step();
        ASSERT_EQ(net.sent.size(), 1u);
        const FakeNetwork::Sent request = net.sent[0];
        EchoArrival arrival{EchoArrival::Kind::Reply, request.to, 0, request.sequence, request.at + 30ms, true};
        c.change(arrival, request.at);
        net.now = std::max(net.now, arrival.arrived);
        schedule.Receive(arrival);
        schedule.Advance(net.now);
        RunUntil(request.at + 200ms);
        ASSERT_EQ(results.size(), 2u);  // the host's result and the sweep's mark
        EXPECT_EQ(results[0].outcome.replied, c.counts);
        EXPECT_EQ(results[0].outcome.roundTripTime, c.counts ? (arrival.arrived - request.at) / 1ms : 0);
        EXPECT_TRUE(results[1].sweepComplete);
    }
}

TEST_F(SweepScheduleTest, ADuplicateReplyAndAnErrorAfterTheReplyCountNothing)
{
    schedule.Offer(Plan({"10.9.0.1", "10.9.0.2"}, 100ms, 1000ms), t0);
    RunUntil(t0 + 5ms);
    ASSERT_EQ(net.sent.size(), 2u);
    const FakeNetwork::Sent request = net.sent[0];
    EchoArrival reply{EchoArrival::Kind::Reply, request.to, 0, request.sequence, t0 + 10ms, true};
    schedule.Receive(reply);
    reply.arrived += 1ms;
    schedule.Receive(reply);
    reply.kind = EchoArrival::Kind::Error;
    schedule.Receive(reply);
    RunUntil(t0 + 500ms);
    EXPECT_EQ(Replies(1), 1);
    EXPECT_EQ(Failures(1), 0);
    EXPECT_EQ(Failures(2), 1);
}

TEST_F(SweepScheduleTest, AnErrorQuotingTheRequestEndsItAsAFailureAtOnce)
{
    schedule.Offer(Plan({"10.9.0.1"}, 3000ms, 10000ms), t0);
    Step();
    const FakeNetwork::Sent request = net.sent.at(0);
    schedule.Receive({EchoArrival::Kind::Error, request.to, 0, request.sequence, t0 + 3ms, true});
    ASSERT_EQ(results.size(), 2u);
    EXPECT_FALSE(results[0].outcome.replied);
    EXPECT_EQ(results[0].outcome.status, EchoStatus::NoEchoReply);
    EXPECT_EQ(schedule.InFlight(), 0u);
}

// A host written as host:port gets a connection request in the sweep's
// rhythm; only its own connection's answer ends it, and one left
// unanswered is closed at its deadline.
TEST_F(SweepScheduleTest, ATcpTargetIsAnsweredOnlyByItsConnectionAndClosedAtItsDeadline)
{
    struct Case {
        const char* text;
        EchoStatus status;  // None: an answer
        std::uint32_t time;
        const char* name;
    };
    const Case cases[] = {
        {"10.9.0.1:80", EchoStatus::None, 5, "10.9.0.1:80"},
        {"10.9.0.2:81", EchoStatus::ConnectionRefused, 0, "10.9.0.2:81"},
        {"10.9.0.3:80", EchoStatus::NoEchoReply, 0, "10.9.0.3:80"},
        {"10.9.0.4:80", EchoStatus::NoEchoReply, 0, "10.9.0.4:80"},  // silent
        {"10.9.0.1", EchoStatus::None, 2, "10.9.0.1"},                // an echo host of the same address
    };
    net.replyAfter = {{"10.9.0.1", 5ms}, {"10.9.0.2", 1ms}, {"10.9.0.3", 1ms}, {"10.9.0.4", 1ms}};
    net.tcpAnswer = {{"10.9.0.1", EchoArrival::Kind::Connected},
                     {"10.9.0.2", EchoArrival::Kind::Refused},
                     {"10.9.0.3", EchoArrival::Kind::Unanswered}};
    std::vector<std::string> texts;
    for (const Case& c : cases) texts.push_back(c.text);
    schedule.Offer(Plan(texts, 100ms, 1000ms), t0);
    RunUntil(t0 + 3 * SweepSchedule::Slot);
    ASSERT_EQ(net.sent.size(), 4u);
    // An echo reply and an ICMP error on the echo sockets never answer the
    // silent host's connection request.
    const FakeNetwork::Sent silent = net.sent[3];
    EXPECT_EQ(silent.port, 80);
    for (const auto kind : {EchoArrival::Kind::Reply, EchoArrival::Kind::Error})
        schedule.Receive({kind, silent.to, 0, silent.sequence, net.now, true});
    net.replyAfter["10.9.0.1"] = 2ms;  // the echo host's reply
    RunUntil(t0 + 1s);
    ASSERT_EQ(net.sent.size(), 5u);
    EXPECT_EQ(net.sent[4].port, 0);
    for (std::size_t i = 1; i < net.sent.size(); ++i) EXPECT_GE(net.sent[i].at - net.sent[i - 1].at, 1ms);
    for (HostKey key = 1; key <= std::size(cases); ++key) {
        const Case& c = cases[key - 1];
        SCOPED_TRACE(c.text);
        const auto result = std::find_if(results.begin(), results.end(),
                                         [key](const SweepResult& r) { return !r.sweepComplete && r.key == key; });
        ASSERT_NE(result, results.end());
        EXPECT_EQ(result->outcome.replied, c.status == EchoStatus::None);
        EXPECT_EQ(result->outcome.status, c.status);
        EXPECT_EQ(result->outcome.roundTripTime, c.time);
        EXPECT_EQ(result->outcome.hostName, c.name);
    }
    EXPECT_EQ(Failures(4), 1);
    EXPECT_NE(std::find(net.abandoned.begin(), net.abandoned.end(), silent.sequence), net.abandoned.end());
    EXPECT_EQ(Marks(), 1);
    EXPECT_EQ(schedule.InFlight(), 0u);
}

TEST_F(SweepScheduleTest, StopDropsEveryRequestInFlight)
{
    net.replyAfter = {{"10.9.0.1", 50ms}};
    schedule.Offer(Plan(Hosts(5), 100ms, 1000ms), t0);
    RunUntil(t0 + 10ms);
    ASSERT_EQ(net.sent.size(), 5u);
    schedule.Stop();
    RunUntil(t0 + 2s);
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(schedule.InFlight(), 0u);
    EXPECT_FALSE(schedule.NextWake());
}

// Stop closes exactly the connection requests in flight: several to each
// TCP host, none for the echo host between them.
TEST_F(SweepScheduleTest, StopClosesEveryConnectionRequestInFlightAndNothingElse)
{
    const SweepPlan plan = Plan({"10.9.0.1:80", "10.9.0.2", "10.9.0.3:22"}, 3000ms, 1000ms);
    for (int k = 0; k < 3; ++k) {
        RunUntil(t0 + k * plan.interval);
        schedule.Offer(plan, net.now);
        Step();
    }
    RunUntil(t0 + 2 * plan.interval + 10ms);
    ASSERT_EQ(net.sent.size(), 9u);
    std::vector<std::uint16_t> connections;
    for (const FakeNetwork::Sent& request : net.sent)
        if (request.port != 0) connections.push_back(request.sequence);
    schedule.Stop();
    std::sort(connections.begin(), connections.end());
    std::sort(net.abandoned.begin(), net.abandoned.end());
    EXPECT_EQ(net.abandoned, connections);
    EXPECT_EQ(connections.size(), 6u);
}

TEST_F(SweepScheduleTest, TheMarkComesOnceEveryRequestOfTheSweepHasEnded)
{
    // Host 1 answers before host 3 is even sent; host 2 stays silent.
    net.replyAfter = {{"10.9.0.1", 0ms}, {"10.9.0.3", 0ms}};
    schedule.Offer(Plan(Hosts(3), 100ms, 1000ms), t0);
    RunUntil(t0 + 50ms);
    EXPECT_EQ(Replies(1) + Replies(3), 2);
    EXPECT_EQ(Marks(), 0);
    RunUntil(t0 + 200ms);
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(Marks(), 1);
    EXPECT_TRUE(results.back().sweepComplete);
}

TEST_F(SweepScheduleTest, ANameNotFoundGivesItsFailureEverySweepAndAPendingOneWaits)
{
    targets.names["gone.test"] = {HostTarget::State::NotFound, {}, "gone.test"};
    Sweeps(Plan({"gone.test", "waiting.test", "10.9.0.3"}, 10ms, 100ms), 3);
    EXPECT_EQ(Failures(1), 3);
    for (const SweepResult& result : results)
        if (result.key == 1 && !result.sweepComplete) {
            EXPECT_EQ(result.outcome.status, EchoStatus::HostNotResolved);
        }
    EXPECT_EQ(Failures(2) + Replies(2), 0);
    EXPECT_EQ(NameNotes(2), 1) << "the row shows it once, at its first turn";
    EXPECT_EQ(NameNotes(1) + NameNotes(3), 0);
    EXPECT_EQ(net.sent.size(), 3u);  // only host 3
    // The first sweep still waits for its name; the later ones leave it
    // to the first.
    EXPECT_EQ(Marks(), 2);
}

// A name that becomes known after its host's turn (a new name, or the
// reverse name that Resolve wrote over the address) is probed in that
// sweep, not a sweep late.
TEST_F(SweepScheduleTest, AHostWhoseNameIsKnownLateIsSentInItsOwnSweepAndTheMarkWaitsForIt)
{
    net.replyAfter = {{"10.9.0.1", 2ms}, {"10.9.0.2", 0ms}};
    schedule.Offer(Plan({"late.test", "10.9.0.2"}, 100ms, 1000ms), t0);
    RunUntil(t0 + 30ms);
    EXPECT_TRUE(net.SentTo("10.9.0.1").empty());
    EXPECT_EQ(Replies(2), 1);
    EXPECT_EQ(Marks(), 0);
    targets.names["late.test"] = {HostTarget::State::Found, *NumericTarget("10.9.0.1"), "late.test"};
    RunUntil(t0 + 100ms);
    const auto sent = net.SentTo("10.9.0.1");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_LE(sent[0].at, t0 + 40ms);
    EXPECT_EQ(Replies(1), 1);
    ASSERT_EQ(Marks(), 1);
    EXPECT_TRUE(results.back().sweepComplete);
    schedule.Offer(Plan({"late.test", "10.9.0.2"}, 100ms, 1000ms), t0 + 1000ms);
    RunUntil(t0 + 1100ms);
    EXPECT_EQ(net.SentTo("10.9.0.1").size(), 2u);
    EXPECT_EQ(Marks(), 2);
}

TEST_F(SweepScheduleTest, SequencesInFlightAreNeverGivenTwice)
{
    // Host 1's requests stay in flight, as many as one host may have, while
    // the others' go round the 16-bit sequences.
    for (int i = 2; i <= 250; ++i) net.replyAfter["10.9.0." + std::to_string(i)] = 0ms;
    Sweeps(Plan(Hosts(250), 100s, 300ms), 280);
    ASSERT_GT(net.sent.size(), 65536u);
    EXPECT_EQ(Failures(1), SweepSchedule::MostInFlight);
    EXPECT_EQ(mostOpen, SweepSchedule::MostInFlight);
    for (HostKey key : {2, 3, 100, 250}) EXPECT_EQ(Replies(key), 280) << key;
    EXPECT_EQ(Marks(), 280);
    EXPECT_EQ(schedule.InFlight(), 0u);
}

}  // namespace
}  // namespace vigil::test
