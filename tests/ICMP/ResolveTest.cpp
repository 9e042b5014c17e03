// How Ping resolves what was written to HostName or Address.
#include "ICMP/Resolver.h"
#include "ICMP/Ticmp.h"
#include "TestNetwork.h"

#include <gtest/gtest.h>

namespace vigil::test {
namespace {

using test::PrintTo;

// One row of the resolution table: the text written before the Ping, whether a reply is expected,
// the status the Ping should leave, and HostName and HostIP as they should read afterwards.
struct ResolveCase {
    const char* name;
    const char* written;
    bool replied;
    EchoStatus status;
    const char* hostName;  // after the Ping
    const char* hostIP;
};

// A failed lookup leaves HostName as written and HostIP empty. The all-ones row still resolves:
// its status is NoEchoReply, not HostNotResolved, so it has an address but gets no reply.
const ResolveCase resolveCases[] = {
    {"HostName", host::AnswerName, true, EchoStatus::None, host::AnswerName, host::Answer},
    {"AliasGivesTheOfficialName", host::AnswerAlias, true, EchoStatus::None, host::AnswerName, host::Answer},
    {"AddressGivesItsName", host::Answer, true, EchoStatus::None, host::AnswerName, host::Answer},
    {"AddressWithoutNameIsStillProbed", host::Nameless, true, EchoStatus::None, NameUnavailable, host::Nameless},
    {"LoopbackAddress", host::Loopback, true, EchoStatus::None, "localhost", host::Loopback},
    {"UnknownNameIsNotResolved", "nosuch.vigil.test", false, EchoStatus::HostNotResolved, "nosuch.vigil.test", ""},
    {"EmptyNameIsNotResolved", "", false, EchoStatus::HostNotResolved, "", ""},
    {"AllOnesGoesToTheNameLookupNotTheReverse", "255.255.255.255", false, EchoStatus::NoEchoReply, "255.255.255.255",
     "255.255.255.255"},
    // Which family: a name's IPv4 address when it has one, else its IPv6 address.
    {"Ipv6AddressGivesItsName", host::Answer6, true, EchoStatus::None, host::Answer6Name, host::Answer6},
    {"Ipv6AddressWithoutNameIsStillProbed", host::Nameless6, true, EchoStatus::None, NameUnavailable,
     host::Nameless6},
    {"Ipv6LinkLocalAddressWithZone", host::AnswerLinkLocal, true, EchoStatus::None, NameUnavailable,
     host::AnswerLinkLocal},
    {"Ipv6Loopback", host::Loopback6, true, EchoStatus::None, "localhost", host::Loopback6},
    {"NameWithOnlyAnIpv6Address", host::Answer6Name, true, EchoStatus::None, host::Answer6Name, host::Answer6},
    {"NameWithBothFamiliesIsProbedOverIpv4", host::DualName, true, EchoStatus::None, host::DualName, host::Answer},
    {"LoopbackNameWithBothFamiliesIsProbedOverIpv4", "localhost", true, EchoStatus::None, "localhost",
     host::Loopback},
    {"ZoneOfNoInterfaceIsNoAddress", "fe80::2%nosuch", false, EchoStatus::HostNotResolved, "fe80::2%nosuch", ""},
};

// Each case runs once per socket choice, which is handed to the Ticmp constructor.
class ResolveTest : public ::testing::TestWithParam<std::tuple<EchoSocketChoice, ResolveCase>> {};

TEST_P(ResolveTest, PingResolvesWhatWasWritten)
{
    VIGIL_REQUIRE_TEST_NETWORK();
    const auto& [sockets, c] = GetParam();
    Ticmp icmp(sockets);

    const PingResult result = PingHost(icmp, c.written, 1000);

    EXPECT_EQ(result.replied, c.replied);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(icmp.HostName(), c.hostName);
    EXPECT_EQ(icmp.HostIP(), c.hostIP);
    // Any status but HostNotResolved means resolution succeeded, so NeedsResolve must then be
    // false and Address must be the numeric form of HostIP. After a failed lookup, Address must be
    // -1.
    const bool resolved = c.status != EchoStatus::HostNotResolved;
    EXPECT_EQ(icmp.NeedsResolve(), !resolved);
    EXPECT_EQ(icmp.Address(), resolved ? static_cast<std::int32_t>(NumericAddress(c.hostIP)) : -1);
}

VIGIL_FOR_BOTH_SOCKET_KINDS_AND(ResolveTest, resolveCases);

// Parameters are the AlwaysResolve setting and an address with no reverse name, tried for both
// IPv4 and IPv6.
class ResolveAgainTest : public ::testing::TestWithParam<std::tuple<bool, const char*>> {};

// After an address without a name, HostName holds "Name unavailable",
// which only a new resolution tries to look up.
TEST_P(ResolveAgainTest, SecondPingWithoutWriteResolvesOnlyWithAlwaysResolve)
{
    VIGIL_REQUIRE_TEST_NETWORK();
    const auto [alwaysResolve, nameless] = GetParam();
    Ticmp icmp;
    icmp.SetAlwaysResolve(alwaysResolve);
    ASSERT_TRUE(PingHost(icmp, nameless, 1000).replied);

    // With AlwaysResolve, the second Ping resolves HostName again, which now holds the placeholder
    // text rather than an address, so it finds nothing and returns null. Without it, the address
    // kept from the first Ping is probed again.
    EXPECT_EQ(icmp.Ping() == nullptr, alwaysResolve);
    EXPECT_EQ(icmp.status(), alwaysResolve ? EchoStatus::HostNotResolved : EchoStatus::None);
}

INSTANTIATE_TEST_SUITE_P(AlwaysResolve, ResolveAgainTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(host::Nameless, host::Nameless6)));

// Writing HostName, even with its current value, discards the resolved address: HostIP becomes
// empty, Address becomes -1, and the next Ping must look up the placeholder name and fail.
TEST(ResolveWriteTest, WritingTheSameHostNameForcesANewResolution)
{
    VIGIL_REQUIRE_TEST_NETWORK();
    Ticmp icmp;
    ASSERT_TRUE(PingHost(icmp, host::Nameless, 1000).replied);

    icmp.SetHostName(icmp.HostName());
    EXPECT_TRUE(icmp.NeedsResolve());
    EXPECT_EQ(icmp.HostIP(), "");
    EXPECT_EQ(icmp.Address(), -1);
    EXPECT_EQ(icmp.Ping(), nullptr);
    EXPECT_EQ(icmp.status(), EchoStatus::HostNotResolved);
}

// Writing an address puts its text into both HostName and HostIP. The reverse lookup runs only at
// the next Ping, which then replaces HostName with the address's name.
TEST(ResolveWriteTest, WrittenAddressIsLookedUpInReverse)
{
    VIGIL_REQUIRE_TEST_NETWORK();
    Ticmp icmp;
    ASSERT_TRUE(PingHost(icmp, host::AnswerName, 1000).replied);

    icmp.SetAddress(static_cast<std::int32_t>(NumericAddress(host::Answer)));
    EXPECT_EQ(icmp.HostName(), host::Answer);
    EXPECT_EQ(icmp.HostIP(), host::Answer);
    EXPECT_TRUE(icmp.NeedsResolve());
    ASSERT_NE(icmp.Ping(), nullptr);
    EXPECT_EQ(icmp.HostName(), host::AnswerName);
}

struct FailureCase {
    const char* name;
    const char* failing;
    EchoStatus status;
};

// Each row is a probe expected to fail and the status it leaves, one for a silent host and one for
// an unknown name.
const FailureCase failureCases[] = {
    {"NoEchoReply", host::Silent, EchoStatus::NoEchoReply},
    {"NoEchoReplyOverIpv6", host::Silent6, EchoStatus::NoEchoReply},
    {"HostNotResolved", "nosuch.vigil.test", EchoStatus::HostNotResolved},
};

class StatusTest : public ::testing::TestWithParam<FailureCase> {};

// A later reply does not reset status: the failed probe's status is still there after the
// successful one. The failing probe gets a shorter wait of 300 so that the test ends sooner.
TEST_P(StatusTest, SuccessAfterAFailureKeepsItsStatus)
{
    VIGIL_REQUIRE_TEST_NETWORK();
    Ticmp icmp;
    ASSERT_FALSE(PingHost(icmp, GetParam().failing, 300).replied);

    EXPECT_TRUE(PingHost(icmp, host::Answer, 1000).replied);
    EXPECT_EQ(icmp.status(), GetParam().status);
}

// Each instance is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(Failures, StatusTest, ::testing::ValuesIn(failureCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vigil::test
