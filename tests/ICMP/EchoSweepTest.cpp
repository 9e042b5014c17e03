#include "ICMP/EchoSweep.h"
#include "SweepFakes.h"

#include <gtest/gtest.h>

#include <thread>

namespace vigil::test {
namespace {

using namespace std::chrono_literals;

SweepPlan ThreeHosts(std::chrono::milliseconds threshold)
{
    SweepPlan plan;
    plan.hosts = {{1, "10.9.0.1"}, {2, "10.9.0.2"}, {3, "10.9.0.3"}};
    plan.threshold = threshold;
    plan.interval = 100ms;
    return plan;
}

// Collects results until the sweep's mark, or gives up after a while.
std::vector<SweepResult> UntilMark(EchoSweep& sweep)
{
    std::vector<SweepResult> all;
    for (int i = 0; i < 500; ++i) {
        for (SweepResult& result : sweep.TakeResults()) all.push_back(std::move(result));
        if (!all.empty() && all.back().sweepComplete) break;
        std::this_thread::sleep_for(10ms);
    }
    return all;
}

TEST(EchoSweepTest, EveryHostsResultReachesTheWindowsThreadBeforeTheSweepsMark)
{
    InstantTransport transport(true);
    EchoSweep sweep(transport);
    sweep.Start(ThreeHosts(1000ms));
    sweep.Offer(ThreeHosts(1000ms));
    const std::vector<SweepResult> results = UntilMark(sweep);
    ASSERT_EQ(results.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(results[i].key, static_cast<HostKey>(i + 1));
        EXPECT_TRUE(results[i].outcome.replied);
    }
}

TEST(EchoSweepTest, StopDropsTheRequestsInFlightAtOnce)
{
    InstantTransport transport(false);
    EchoSweep sweep(transport);
    sweep.Start(ThreeHosts(200ms));
    sweep.Offer(ThreeHosts(200ms));
    for (int i = 0; i < 500 && transport.Sends() < 3; ++i) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(transport.Sends(), 3);
    sweep.Stop();
    std::this_thread::sleep_for(400ms);  // past every deadline
    EXPECT_TRUE(sweep.TakeResults().empty());
    // A new run works as the first did.
    sweep.Start(ThreeHosts(10ms));
    sweep.Offer(ThreeHosts(10ms));
    EXPECT_EQ(UntilMark(sweep).size(), 4u);
}

// The blocking probe reads the same sockets between runs: an idle sweep
// must not poll them, before its first run nor after a stopped one.
TEST(EchoSweepTest, AnIdleSweepLeavesTheSocketsAlone)
{
    InstantTransport transport(false);
    EchoSweep sweep(transport);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(transport.Waits(), 0);
    sweep.Start(ThreeHosts(100ms));
    sweep.Offer(ThreeHosts(100ms));
    for (int i = 0; i < 500 && transport.Sends() < 3; ++i) std::this_thread::sleep_for(1ms);
    sweep.Stop();
    std::this_thread::sleep_for(50ms);
    const int afterStop = transport.Waits();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(transport.Waits(), afterStop);
}

}  // namespace
}  // namespace vigil::test
