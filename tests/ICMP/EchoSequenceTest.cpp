// Replies that belong to an earlier request, or to another program.
#include "ICMP/Ticmp.h"
#include "TestNetwork.h"

#include <gtest/gtest.h>

namespace vigil::test {
namespace {

using test::PrintTo;

// The hosts of one address family.
struct FamilyCase {
    const char* name;
    const char* duplicate;
    const char* late;
    const char* answer;
    const char* pingFamily;  // ping's option for the family
};

const FamilyCase families[] = {
    {"Ipv4", host::Duplicate, host::Late, host::Answer, "-4"},
    {"Ipv6", host::Duplicate6, host::Late6, host::Answer6, "-6"},
};

class EchoSequenceTest : public ::testing::TestWithParam<std::tuple<EchoSocketChoice, FamilyCase>> {};

TEST_P(EchoSequenceTest, DuplicateReplyIsNotTakenForTheNextRequest)
{
    VIGIL_REQUIRE_TEST_NETWORK();
    const auto& [sockets, hosts] = GetParam();
    Ticmp icmp(sockets);

    EXPECT_TRUE(PingHost(icmp, hosts.duplicate, 1000).replied);
    EXPECT_FALSE(PingHost(icmp, hosts.duplicate, 300).replied);  // the host answers no more
}

TEST_P(EchoSequenceTest, LateReplyOfAnEarlierRequestIsNotTakenForTheNext)
{
    VIGIL_REQUIRE_TEST_NETWORK();
    const auto& [sockets, hosts] = GetParam();
    Ticmp icmp(sockets);

    EXPECT_FALSE(PingHost(icmp, hosts.late, 300).replied);
    // The first reply arrives about 700 ms into this wait, this one's own at 1000 ms.
    const PingResult second = PingHost(icmp, hosts.late, 3000);
    ASSERT_TRUE(second.replied);
    EXPECT_GE(second.record.RoundTripTime, static_cast<std::uint32_t>(host::LateDelayMs));
}

TEST_P(EchoSequenceTest, AnotherProgramsPingFloodDoesNotCrowdOutTheReply)
{
    VIGIL_REQUIRE_TEST_NETWORK();
    const auto& [sockets, hosts] = GetParam();
    Ticmp icmp(sockets);
    ChildProcess flood({"ping", hosts.pingFamily, "-f", "-q", "-w", "5", hosts.answer});
    ASSERT_TRUE(flood.WaitForOutput("PING ", std::chrono::milliseconds(5000)));

    int probes = 0;
    int replies = 0;
    for (const auto start = Stopwatch::now(); MillisecondsSince(start) < 2000; ++probes)
        replies += PingHost(icmp, hosts.answer, 1000).replied;
    const std::string floodReport = flood.Finish(std::chrono::milliseconds(0));

    EXPECT_EQ(replies, probes) << floodReport;
}

VIGIL_FOR_BOTH_SOCKET_KINDS_AND(EchoSequenceTest, families);

}  // namespace
}  // namespace vigil::test
