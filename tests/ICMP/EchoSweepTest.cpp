#include "ICMP/EchoSweep.h"
#include "SweepFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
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

// A lookup service that holds every reverse lookup until the test lets
// them go, and finds every name at once; shared with the cache's workers,
// which may still be in a lookup when the test ends.
struct HeldReverseLookups {
    std::mutex mutex;
    std::condition_variable released;
    bool open = false;
    int reverseAsked = 0;
    std::vector<std::string> names;

    static NameLookups For(const std::shared_ptr<HeldReverseLookups>& service)
    {
        NameLookups lookups;
        lookups.name = [service](const std::string& name) -> std::optional<NameLookup> {
            std::lock_guard lock(service->mutex);
            service->names.push_back(name);
            return NameLookup{*NumericTarget("10.9.0.21"), name};
        };
        lookups.address = [service](const IpAddress&) -> std::optional<std::string> {
            std::unique_lock lock(service->mutex);
            ++service->reverseAsked;
            service->released.wait(lock, [&] { return service->open; });
            return std::nullopt;
        };
        return lookups;
    }
    void Release()
    {
        std::lock_guard lock(mutex);
        open = true;
        released.notify_all();
    }
};

// Resolve on, 20 numeric hosts before two named ones, and a name server that
// never answers reverse lookups: the named host is sent its request while
// every reverse lookup is still held, and a TCP host's name is looked up
// without its port.
TEST(EchoSweepTest, ANamedHostIsProbedWhileTheReverseLookupsBeforeItAreHeld)
{
    const auto service = std::make_shared<HeldReverseLookups>();
    InstantTransport transport(true);
    SweepPlan plan;
    for (HostKey key = 1; key <= 20; ++key) plan.hosts.push_back({key, "10.9.0." + std::to_string(key)});
    plan.hosts.push_back({21, "named.test"});
    plan.hosts.push_back({22, "other.test:80"});
    plan.resolve = true;
    plan.interval = 100ms;
    {
        EchoSweep sweep(transport, HeldReverseLookups::For(service));
        sweep.Start(plan);
        sweep.Offer(plan);
        bool namedAnswered = false;
        // Gives up after 10 s: the lookup itself takes no time.
        for (int i = 0; i < 1000 && !namedAnswered; ++i) {
            for (const SweepResult& result : sweep.TakeResults())
                namedAnswered = namedAnswered || (result.key == 21 && result.outcome.replied);
            if (!namedAnswered) std::this_thread::sleep_for(10ms);
        }
        EXPECT_TRUE(namedAnswered);
        std::lock_guard lock(service->mutex);
        EXPECT_FALSE(service->open);
        EXPECT_GT(service->reverseAsked, 0);
        std::vector<std::string> names = service->names;
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"named.test", "other.test"}));
    }
    service->Release();
}

}  // namespace
}  // namespace vigil::test
