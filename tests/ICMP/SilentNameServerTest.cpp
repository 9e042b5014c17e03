// A name server that never answers, with a resolver configuration that
// gives up after one second.
#include "ICMP/Ticmp.h"
#include "TestNetwork.h"

#include <gtest/gtest.h>
#include <thread>

namespace vigil::test {
namespace {

TEST(SilentNameServerTest, UnansweredLookupFailsOnlyTheNameLookup)
{
    VIGIL_REQUIRE_TEST_NETWORK();
    BindMount silent(TestNetworkFile("resolv.silent.conf"), "/etc/resolv.conf");
    Ticmp icmp;

    const PingResult unknown = PingHost(icmp, "nosuch.vigil.test", 1000);
    ASSERT_GE(unknown.elapsedMs, 900) << "the silent name server was not asked";
    EXPECT_EQ(unknown.status, EchoStatus::HostNotResolved);

    const PingResult nameless = PingHost(icmp, host::Nameless, 1000);
    EXPECT_TRUE(nameless.replied);
    EXPECT_EQ(icmp.HostName(), NameUnavailable);
}

class LookupUnderWay : public ::testing::TestWithParam<const char*> {};

// Exit leaves a probe that waits for its name server: the probe says so
// while its lookup runs, for an echo host and for a TCP target alike.
TEST_P(LookupUnderWay, IsToldWhileTheNameServerIsAwaited)
{
    VIGIL_REQUIRE_TEST_NETWORK();
    BindMount silent(TestNetworkFile("resolv.silent.conf"), "/etc/resolv.conf");
    Ticmp icmp;
    icmp.SetTimeOut(1000);
    EchoOutcome outcome;
    std::thread probe([&] { outcome = icmp.Probe(GetParam()); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the lookup lasts 1 s
    const bool lookingUp = icmp.LookingUp();
    probe.join();
    EXPECT_TRUE(lookingUp);
    EXPECT_FALSE(icmp.LookingUp());
    EXPECT_EQ(outcome.status, EchoStatus::HostNotResolved);
}

INSTANTIATE_TEST_SUITE_P(Hosts, LookupUnderWay, ::testing::Values("nosuch.vigil.test", "nosuch.vigil.test:80"),
                         [](const auto& info) { return std::string(info.index ? "TcpTarget" : "EchoHost"); });

}  // namespace
}  // namespace vigil::test
