// How often the sweep asks the name server, counted by the test network's
// own name server, on a clock that the test moves a minute at a time.
#include "ICMP/EchoSweep.h"
#include "ICMP/Ticmp.h"
#include "TestNetwork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vigil::test {
namespace {

using namespace std::chrono_literals;
using Clock = NameLookups::Clock;

// The host's result of one sweep, as the window would take it.
std::optional<EchoOutcome> SweepOnce(EchoSweep& sweep, const SweepPlan& plan)
{
    sweep.Offer(plan);
    std::optional<EchoOutcome> outcome;
    for (int i = 0; i < 300; ++i) {
        for (const SweepResult& result : sweep.TakeResults()) {
            if (!result.sweepComplete) outcome = result.outcome;
            if (result.sweepComplete) return outcome;
        }
        std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
}

// The count once it has stopped changing: a lookup may still be on its way.
int SettledQueries(const std::string& name)
{
    int count = NameQueries(name);
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(25ms);
        const int now = NameQueries(name);
        if (now == count && i >= 4) break;
        count = now;
    }
    return count;
}

TEST(SweepNameLookups, ANameIsLookedUpAtStartAndThenAtMostOnceAMinuteHoweverOftenItIsProbed)
{
    VIGIL_REQUIRE_TEST_NETWORK();
    BindMount counting(TestNetworkFile("resolv.counting.conf"), "/etc/resolv.conf");
    std::atomic<Clock::duration> later{};
    NameLookups lookups;
    lookups.now = [&later] { return Clock::now() + later.load(); };
    Ticmp icmp{EchoSocketChoice::DatagramFirst};
    EchoSweep sweep(icmp.Transport(), lookups);
    SweepPlan plan;
    plan.hosts = {{1, host::CountedName4}};
    plan.threshold = 500ms;
    plan.interval = 10ms;

    const int before = NameQueries(host::CountedName4);
    sweep.Start(plan);
    // Sweeps every 15 s of the moved clock for two minutes and a quarter.
    std::vector<int> lookupsSeen;
    for (int quarter = 0; quarter <= 9; ++quarter) {
        later = quarter * 15s;
        const auto outcome = SweepOnce(sweep, plan);
        ASSERT_TRUE(outcome) << "sweep " << quarter << " never ended";
        EXPECT_TRUE(outcome->replied) << quarter;
        lookupsSeen.push_back(SettledQueries(host::CountedName4) - before);
    }
    const int each = lookupsSeen[0];
    ASSERT_GT(each, 0);
    const std::vector<int> expected = {each,     each,     each,     each,     2 * each,
                                       2 * each, 2 * each, 2 * each, 3 * each, 3 * each};
    EXPECT_EQ(lookupsSeen, expected);
}

}  // namespace
}  // namespace vigil::test
