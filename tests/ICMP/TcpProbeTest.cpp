// Hosts written with a port are probed through TCP: what each answer of
// the test network's TCP hosts gives, and what goes on the wire.
#include "ICMP/Ticmp.h"
#include "TestNetwork.h"

#include <gtest/gtest.h>
#include <regex>
#include <sstream>

namespace vigil::test {
namespace {

using test::PrintTo;
using std::chrono::milliseconds;

constexpr int TimeOutMs = 1000;

struct OutcomeCase {
    const char* name;
    const char* host;
    bool replied;
    EchoStatus status;
    const char* hostName;  // after the probe
    int atLeastMs;         // the reported time, for a reply
};

// 10.0.1.2 listens on port 80, resets on 81; tcp-drop drops connection
// requests and tcp-reject refuses them by port unreachable, although both
// answer echo; the silent host ignores echo but resets connections.
const OutcomeCase outcomeCases[] = {
    {"Established", "10.0.1.2:80", true, EchoStatus::None, "answer.vigil.test:80", 0},
    {"Established6", "[fd00:0:0:1::2]:80", true, EchoStatus::None, "answer6.vigil.test:80", 0},
    {"EstablishedByName", "alive.vigil.test:80", true, EchoStatus::None, "answer.vigil.test:80", 0},
    {"EstablishedByIpv6OnlyName", "answer6.vigil.test:80", true, EchoStatus::None, "answer6.vigil.test:80", 0},
    {"EstablishedWithoutName", "10.0.1.3:80", true, EchoStatus::None, NameUnavailable, 0},
    {"EstablishedWithoutName6", "[fd00:0:0:1::3]:80", true, EchoStatus::None, NameUnavailable, 0},
    {"EstablishedLate", "10.0.18.2:80", true, EchoStatus::None, "delayed.vigil.test:80", host::DelayedRoundTripMs - 5},
    {"EstablishedLate6", "[fd00:0:0:18::2]:80", true, EchoStatus::None, "delayed.vigil.test:80", host::DelayedRoundTripMs - 5},
    {"Reset", "10.0.1.2:81", false, EchoStatus::ConnectionRefused, "10.0.1.2:81", 0},
    {"Reset6", "[fd00:0:0:1::2]:81", false, EchoStatus::ConnectionRefused, "[fd00:0:0:1::2]:81", 0},
    {"ResetByAHostThatIgnoresEcho", "10.0.2.2:80", false, EchoStatus::ConnectionRefused, "10.0.2.2:80", 0},
    {"Dropped", "10.0.16.2:80", false, EchoStatus::NoEchoReply, "10.0.16.2:80", 0},
    {"Dropped6", "[fd00:0:0:16::2]:80", false, EchoStatus::NoEchoReply, "[fd00:0:0:16::2]:80", 0},
    {"PortUnreachable", "10.0.17.2:80", false, EchoStatus::NoEchoReply, "10.0.17.2:80", 0},
    {"PortUnreachable6", "[fd00:0:0:17::2]:80", false, EchoStatus::NoEchoReply, "[fd00:0:0:17::2]:80", 0},
    {"UnknownName", "nosuch.vigil.test:80", false, EchoStatus::HostNotResolved, "nosuch.vigil.test:80", 0},
    {"AddressNobodyOwns", "10.0.99.2:80", false, EchoStatus::NoEchoReply, "10.0.99.2:80", 0},
};

class TcpProbeOutcome : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(TcpProbeOutcome, FollowsTheAnswerToTheConnectionRequest)
{
    VIGIL_REQUIRE_TEST_NETWORK();
    const OutcomeCase& c = GetParam();
    Ticmp icmp;
    icmp.SetTimeOut(TimeOutMs);
    const auto start = Stopwatch::now();
    const EchoOutcome outcome = icmp.Probe(c.host);
    const long long elapsedMs = MillisecondsSince(start);
    EXPECT_EQ(outcome.replied, c.replied);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.hostName, c.hostName);
    if (c.replied) {
        EXPECT_GE(outcome.roundTripTime, static_cast<std::uint32_t>(c.atLeastMs));
        EXPECT_LE(outcome.roundTripTime, static_cast<std::uint64_t>(elapsedMs) + 1) << "more than the probe took";
    }
}

INSTANTIATE_TEST_SUITE_P(Hosts, TcpProbeOutcome, ::testing::ValuesIn(outcomeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A host that drops the connection request costs the whole time-out, as
// a silent echo host does, and no more than the one deadline allows.
TEST(TcpProbeDeadline, DroppedRequestWaitsTheTimeOut)
{
    VIGIL_REQUIRE_TEST_NETWORK();
    Ticmp icmp;
    icmp.SetTimeOut(300);
    const auto start = Stopwatch::now();
    EXPECT_FALSE(icmp.Probe("10.0.16.2:80").replied);
    EXPECT_GE(MillisecondsSince(start), 300);
}

// The TCP sockets of this network namespace that talk to port 80 of any
// host, in /proc/net/tcp and tcp6 (whatever their state).
int SocketsToPort80()
{
    int count = 0;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::istringstream lines(ReadFile(table));
        std::string line;
        std::getline(lines, line);  // the captions
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote;
            fields >> slot >> local >> remote;
            count += remote.ends_with(":0050");
        }
    }
    return count;
}

struct WireCase {
    const char* name;
    const char* target;
    const char* address;  // of the answering host, as tcpdump prints it
};

const WireCase wireCases[] = {
    {"Ipv4", "10.0.1.2:80", "10.0.1.2"},
    {"Ipv6", "[fd00:0:0:1::2]:80", "fd00:0:0:1::2"},
};

// The flags of each segment that tcpdump shows going to address port 80.
std::vector<std::string> FlagsSent(const std::string& dump, const std::string& address)
{
    std::vector<std::string> flags;
    const std::regex sent("> " + std::regex_replace(address, std::regex("\\."), "\\.") + "\\.80: Flags \\[([^\\]]*)\\]");
    for (std::sregex_iterator it(dump.begin(), dump.end(), sent), end; it != end; ++it) flags.push_back((*it)[1]);
    return flags;
}

class TcpProbeWire : public ::testing::TestWithParam<WireCase> {};

// A handshake, then a reset at once: no data, no closing handshake, and
// no socket left waiting.
TEST_P(TcpProbeWire, HandshakeThenResetWithoutData)
{
    VIGIL_REQUIRE_TEST_NETWORK();
    const WireCase& c = GetParam();
    Ticmp icmp;
    icmp.SetTimeOut(TimeOutMs);
    ChildProcess capture({"tcpdump", "-i", host::AnswerLink, "-n", "-l", "--immediate-mode", "tcp port 80"});
    ASSERT_TRUE(capture.WaitForOutput("listening on", milliseconds(10000)));

    ASSERT_TRUE(icmp.Probe(c.target).replied);
    const std::string dump = capture.Finish(milliseconds(500));

    const std::vector<std::string> flags = FlagsSent(dump, c.address);
    ASSERT_GE(flags.size(), 3u) << dump;
    EXPECT_EQ(flags[0], "S") << dump;
    EXPECT_EQ(flags[1], ".") << dump;
    EXPECT_NE(std::find_if(flags.begin(), flags.end(), [](const auto& f) { return f.starts_with("R"); }), flags.end())
        << dump;
    for (const std::string& f : flags) EXPECT_EQ(f.find('F'), std::string::npos) << dump;
    EXPECT_EQ(std::regex_search(dump, std::regex(", length [1-9]")), false) << dump;
    EXPECT_EQ(SocketsToPort80(), 0);
}

INSTANTIATE_TEST_SUITE_P(Families, TcpProbeWire, ::testing::ValuesIn(wireCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vigil::test
