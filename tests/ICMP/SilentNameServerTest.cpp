// A name server that never answers, with a resolver configuration that
// gives up after one second.
#include "ICMP/Ticmp.h"
#include "TestNetwork.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vigil::test
