// Which packets count as the reply, against the hosts of the test network.
#include "ICMP/Resolver.h"
#include "ICMP/Ticmp.h"
#include "TestNetwork.h"

#include <gtest/gtest.h>

namespace vigil::test {
namespace {

using test::PrintTo;

// One probe of a test-network host and the result it must give.
struct MatchCase {
    const char* name;
    const char* host;
    // Passed to PingHost as the time to wait for a reply, in milliseconds.
    int timeOut;
    bool replied;
    // The byte the 56 echoed data bytes must all hold; checked only when replied is true.
    std::uint8_t echoedByte = 0xAA;
    // Lower bound for the reported round trip time, such as the slow host's delay.
    std::uint32_t minRoundTrip = 0;
    // Lower bound for the time the probe took: a silent host with a 300 ms time out must take at
    // least 300 ms.
    long long minElapsedMs = 0;
    long long maxElapsedMs = 0;  // 0: no bound
};

// Cases with a 20000 ms time out and a 10000 ms bound show that an error reply, a refused send or
// a negative time out ends the wait early. In the stray cases the probe must end before
// host::StrayMs - 500, so stray packets do not push back the 300 ms deadline.
const MatchCase matchCases[] = {
    {"Loopback", host::Loopback, 1000, true},
    {"AnsweringHost", host::Answer, 1000, true},
    {"HostAnsweringAfter50ms", host::Slow, 1000, true, 0xAA, host::SlowDelayMs},
    {"EchoedDataThatDiffersStillAnswers", host::OtherPayload, 1000, true, 0x55},
    {"ErrorQuotingAnotherRequestIsIgnored", host::ErrorThenReply, 1000, true},
    {"SilentHostWaitsTheTimeOut", host::Silent, 300, false, 0, 0, 300},
    {"ReplyFromAnotherSource", host::WrongSource, 300, false},
    {"ReplyWithAnotherSequence", host::WrongSequence, 300, false},
    {"ReplyWithAnotherIdentifier", host::WrongIdentifier, 300, false},
    {"ReplyWithBadChecksum", host::BadChecksum, 300, false},
    {"ReplyAfterTheTimeOut", host::Late, 300, false},
    {"StrayPacketsDoNotStretchTheWait", host::Stray, 300, false, 0, 0, 300, host::StrayMs - 500},
    {"DestinationUnreachableEndsTheWait", host::Unreachable, 20000, false, 0, 0, 0, 10000},
    {"TimeExceededEndsTheWait", host::TimeExceeded, 20000, false, 0, 0, 0, 10000},
    {"RefusedSendIsNoReply", host::AnswerBroadcast, 20000, false, 0, 0, 0, 10000},
    {"NegativeTimeOutWaitsForNothing", host::Silent, -1, false, 0, 0, 0, 10000},
    {"Ipv6Loopback", host::Loopback6, 1000, true},
    {"Ipv6AnsweringHost", host::Answer6, 1000, true},
    {"Ipv6LinkLocalWithZone", host::AnswerLinkLocal, 1000, true},
    {"Ipv6HostAnsweringAfter50ms", host::Slow6, 1000, true, 0xAA, host::SlowDelayMs},
    {"Ipv6EchoedDataThatDiffersStillAnswers", host::OtherPayload6, 1000, true, 0x55},
    {"Ipv6ErrorQuotingAnotherRequestIsIgnored", host::ErrorThenReply6, 1000, true},
    {"Ipv6SilentHostWaitsTheTimeOut", host::Silent6, 300, false, 0, 0, 300},
    {"Ipv6ReplyFromAnotherSource", host::WrongSource6, 300, false},
    {"Ipv6ReplyWithAnotherSequence", host::WrongSequence6, 300, false},
    {"Ipv6ReplyWithAnotherIdentifier", host::WrongIdentifier6, 300, false},
    {"Ipv6ReplyWithBadChecksum", host::BadChecksum6, 300, false},
    {"Ipv6ReplyAfterTheTimeOut", host::Late6, 300, false},
    {"Ipv6StrayPacketsDoNotStretchTheWait", host::Stray6, 300, false, 0, 0, 300, host::StrayMs - 500},
    {"Ipv6DestinationUnreachableEndsTheWait", host::Unreachable6, 20000, false, 0, 0, 0, 10000},
    {"Ipv6TimeExceededEndsTheWait", host::TimeExceeded6, 20000, false, 0, 0, 0, 10000},
    {"Ipv6RefusedSendIsNoReply", host::LinkLocalWithoutZone, 20000, false, 0, 0, 0, 10000},
};

class EchoMatchingTest : public ::testing::TestWithParam<std::tuple<EchoSocketChoice, MatchCase>> {};

TEST_P(EchoMatchingTest, OnlyTheReplyToThisRequestCounts)
{
    VIGIL_REQUIRE_TEST_NETWORK();
    // Each run pairs one socket choice with one case.
    const auto& [sockets, c] = GetParam();
    Ticmp icmp(sockets);

    const PingResult result = PingHost(icmp, c.host, c.timeOut);

    ASSERT_EQ(result.replied, c.replied);
    EXPECT_GE(result.elapsedMs, c.minElapsedMs);
    if (c.maxElapsedMs) {
        EXPECT_LT(result.elapsedMs, c.maxElapsedMs);
    }
    // After PingHost, the host string no longer needs resolving, and its numeric address is kept
    // as given.
    EXPECT_FALSE(icmp.NeedsResolve());
    EXPECT_EQ(icmp.HostIP(), c.host);
    // A probe without a reply checks only the status; the record fields are not compared.
    if (!c.replied) {
        EXPECT_EQ(result.status, EchoStatus::NoEchoReply);
        return;
    }
    EXPECT_EQ(result.status, EchoStatus::None);
    EXPECT_EQ(result.record.Address, AddressOf(c.host));
    EXPECT_GE(result.record.RoundTripTime, c.minRoundTrip);
    // A reply counts only if its round trip is shorter than the time out.
    EXPECT_LT(result.record.RoundTripTime, static_cast<std::uint32_t>(c.timeOut));
    EXPECT_EQ(result.echoed, std::vector<std::uint8_t>(56, c.echoedByte));
}

VIGIL_FOR_BOTH_SOCKET_KINDS_AND(EchoMatchingTest, matchCases);

}  // namespace
}  // namespace vigil::test
