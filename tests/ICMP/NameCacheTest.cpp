/*
 * Tests a cache that turns host text into a target and looks names up in the background through
 * lookups it is given. The fixture's lookups count their calls per name and per address under one
 * mutex, block a name lookup while held equals that name, and read the time from an atomic clock
 * that the test moves on with Pass. Target returns the current state at once and may start a
 * lookup; WaitIdle lets that lookup finish, so tests call Target, then WaitIdle, then Target again
 * to see the result.
 */
#include "ICMP/EchoProbe.h"
#include "ICMP/NameCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>

namespace vigil::test {
namespace {

using namespace std::chrono_literals;
using State = HostTarget::State;

// A resolver that counts its lookups, on a clock the test moves; a name
// can be held until the test lets it go.
class NameCacheTest : public testing::Test {
protected:
    std::mutex mutex;
    std::condition_variable released;
    std::map<std::string, int> nameLookups, addressLookups;
    std::string held;
    // The clock is kept as a raw count so that it can be atomic: the test thread moves it while
    // lookups read it.
    std::atomic<NameCache::Clock::rep> clock{std::chrono::duration_cast<NameCache::Clock::duration>(std::chrono::hours(1)).count()};
    // Declared after every member that its lookups reach through this, so those members exist
    // before the cache is built and still exist when it is destroyed.
    NameCache cache{Lookups()};

    void TearDown() override
    {
        // Lets any held lookup go first, since WaitIdle could otherwise wait on it for good.
        Release();
        cache.WaitIdle();
    }

    NameCache::Lookups Lookups()
    {
        NameCache::Lookups lookups;
        lookups.name = [this](const std::string& name) -> std::optional<NameLookup> {
            std::unique_lock lock(mutex);
            ++nameLookups[name];
            // Blocks until Release clears held or sets it to another name.
            released.wait(lock, [&] { return held != name; });
            if (name.starts_with("nosuch")) return std::nullopt;
            // Every found name gets the same address, which the tests expect to read as 10.0.1.2.
            return NameLookup{IpAddress::V4(0x0201000a), "canonical." + name};
        };
        lookups.address = [this](const IpAddress& address) -> std::optional<std::string> {
            std::lock_guard lock(mutex);
            ++addressLookups[AddressText(address)];
            if (address.bytes[3] == 3) return std::nullopt;
            return "host" + std::to_string(address.bytes[3]) + ".test";
        };
        lookups.now = [this] { return NameCache::Clock::time_point(NameCache::Clock::duration(clock.load())); };
        return lookups;
    }

    void Pass(NameCache::Clock::duration time) { clock += time.count(); }
    void Release()
    {
        std::lock_guard lock(mutex);
        held.clear();
        released.notify_all();
    }
    int Lookups(const std::string& name)
    {
        std::lock_guard lock(mutex);
        return nameLookups[name];
    }
    int ReverseLookups(const std::string& address)
    {
        std::lock_guard lock(mutex);
        return addressLookups[address];
    }
    HostTarget Settled(const std::string& text, bool resolve = false)
    {
        // The first call starts the lookup and WaitIdle finishes it, so the second call returns
        // the settled target.
        cache.Target(text, resolve);
        cache.WaitIdle();
        return cache.Target(text, resolve);
    }
};

TEST_F(NameCacheTest, ANameIsLookedUpOnceAndThenAtMostOnceAMinute)
{
    EXPECT_EQ(cache.Target("answer.test", false).state, State::Pending);
    cache.WaitIdle();
    const HostTarget found = cache.Target("answer.test", false);
    EXPECT_EQ(found.state, State::Found);
    EXPECT_EQ(AddressText(found.address), "10.0.1.2");
    EXPECT_EQ(found.name, "canonical.answer.test");
    struct Step {
        NameCache::Clock::duration pass;
        int lookups;
    };
    // Lookups happen at 0s, at 60s and at 121s. At 59s and at 90s less than a minute has passed
    // since the last lookup, so the count stays the same.
    for (const Step step : {Step{1s, 1}, Step{58s, 1}, Step{1s, 2}, Step{30s, 2}, Step{31s, 3}}) {
        Pass(step.pass);
        EXPECT_EQ(cache.Target("answer.test", false).state, State::Found);  // the known address meanwhile
        cache.WaitIdle();
        EXPECT_EQ(Lookups("answer.test"), step.lookups) << "at " << clock.load();
    }
}

TEST_F(NameCacheTest, ANewTextIsLookedUpAtOnceAndForgetLooksUpEveryNameAnew)
{
    Settled("one.test");
    Settled("two.test");
    EXPECT_EQ(Lookups("one.test"), 1);
    EXPECT_EQ(Lookups("two.test"), 1);
    // After Forget the text is Pending again, and a fresh lookup follows.
    cache.Forget();
    EXPECT_EQ(cache.Target("one.test", false).state, State::Pending);
    cache.WaitIdle();
    EXPECT_EQ(Lookups("one.test"), 2);
}

TEST_F(NameCacheTest, AnUnknownNameIsNotFoundUntilItsNextLookup)
{
    const HostTarget target = Settled("nosuch.test");
    EXPECT_EQ(target.state, State::NotFound);
    EXPECT_EQ(target.name, "nosuch.test");
    EXPECT_EQ(cache.Target("nosuch.test", false).state, State::NotFound);
    EXPECT_EQ(Lookups("nosuch.test"), 1);
}

TEST_F(NameCacheTest, ANumericAddressIsFoundAtOnceAndItsReverseNameIsLookedUpOnlyForResolve)
{
    struct Case {
        const char* address;
        bool resolve;
        const char* name;
        int reverseLookups;
    };
    // Without resolve there is no reverse lookup. A failed reverse lookup leaves the target Found
    // but without a name. After 10s the reverse count has not grown, and the numeric text never
    // reaches the name lookup.
    for (const Case c : {Case{"10.0.1.2", false, NameUnavailable, 0}, Case{"10.0.1.4", true, "host4.test", 1},
                         Case{"10.0.1.3", true, NameUnavailable, 1}}) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(cache.Target(c.address, c.resolve).name, NameUnavailable);  // before the lookup
        const HostTarget target = Settled(c.address, c.resolve);
        EXPECT_EQ(target.state, State::Found);
        EXPECT_EQ(AddressText(target.address), c.address);
        EXPECT_EQ(target.name, c.name);
        Pass(10s);
        cache.Target(c.address, c.resolve);
        cache.WaitIdle();
        EXPECT_EQ(ReverseLookups(c.address), c.reverseLookups);
        EXPECT_EQ(Lookups(c.address), 0);
    }
}

TEST_F(NameCacheTest, AHangingLookupHoldsUpNoOtherHost)
{
    {
        std::lock_guard lock(mutex);
        held = "hanging.test";
    }
    EXPECT_EQ(cache.Target("hanging.test", false).state, State::Pending);
    EXPECT_EQ(cache.Target("10.0.1.5", false).state, State::Found);
    // A second Target call for the hanging name starts no second lookup, and queued.test is not
    // stuck behind it.
    EXPECT_EQ(cache.Target("hanging.test", false).state, State::Pending);
    EXPECT_EQ(cache.Target("queued.test", false).state, State::Pending);
    Release();
    cache.WaitIdle();
    EXPECT_EQ(cache.Target("queued.test", false).state, State::Found);
    EXPECT_EQ(Lookups("hanging.test"), 1);
}

}  // namespace
}  // namespace vigil::test
