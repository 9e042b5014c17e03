// Replies that belong to an earlier request, or to another program.
#include "ICMP/Ticmp.h"
#include "TestNetwork.h"

#include <gtest/gtest.h>

namespace vigil::test {
namespace {

class EchoSequenceTest : public ::testing::TestWithParam<EchoSocketChoice> {};

TEST_P(EchoSequenceTest, DuplicateReplyIsNotTakenForTheNextRequest)
{
    VIGIL_REQUIRE_TEST_NETWORK();
    Ticmp icmp(GetParam());

    EXPECT_TRUE(PingHost(icmp, host::Duplicate, 1000).replied);
    EXPECT_FALSE(PingHost(icmp, host::Duplicate, 300).replied);  // the host answers no more
}

TEST_P(EchoSequenceTest, LateReplyOfAnEarlierRequestIsNotTakenForTheNext)
{
    VIGIL_REQUIRE_TEST_NETWORK();
    Ticmp icmp(GetParam());

    EXPECT_FALSE(PingHost(icmp, host::Late, 300).replied);
    // The first reply arrives about 700 ms into this wait, this one's own at 1000 ms.
    const PingResult second = PingHost(icmp, host::Late, 3000);
    ASSERT_TRUE(second.replied);
    EXPECT_GE(second.record.RoundTripTime, static_cast<std::uint32_t>(host::LateDelayMs));
}

TEST_P(EchoSequenceTest, AnotherProgramsPingFloodDoesNotCrowdOutTheReply)
{
    VIGIL_REQUIRE_TEST_NETWORK();
    Ticmp icmp(GetParam());
    ChildProcess flood({"ping", "-f", "-q", "-w", "5", host::Answer});
    ASSERT_TRUE(flood.WaitForOutput("bytes of data", std::chrono::milliseconds(5000)));

    int probes = 0;
    int replies = 0;
    for (const auto start = Stopwatch::now(); MillisecondsSince(start) < 2000; ++probes)
        replies += PingHost(icmp, host::Answer, 1000).replied;
    const std::string floodReport = flood.Finish(std::chrono::milliseconds(0));

    EXPECT_EQ(replies, probes) << floodReport;
}

VIGIL_FOR_BOTH_SOCKET_KINDS(EchoSequenceTest);

}  // namespace
}  // namespace vigil::test
