#pragma once

#include "ICMP/EchoSocket.h"
#include "ICMP/Ticmp.h"
#include "ChildProcess.h"
#include "TestSupport.h"

#include <chrono>
#include <ostream>
#include <tuple>
#include <string>
#include <vector>

namespace vigil {
inline void PrintTo(EchoSocketChoice choice, std::ostream* out)
{
    *out << (choice == EchoSocketChoice::RawOnly ? "raw socket" : "datagram socket first");
}
inline void PrintTo(const IpAddress& address, std::ostream* out)
{
    *out << AddressText(address);
}
}  // namespace vigil

namespace vigil::test {

// Hosts and names of the private test network of tests/net/testnet.
namespace host {
constexpr const char* Loopback = "127.0.0.1";
constexpr const char* Answer = "10.0.1.2";
constexpr const char* AnswerName = "answer.vigil.test";
constexpr const char* AnswerAlias = "alive.vigil.test";
constexpr const char* Nameless = "10.0.1.3";
constexpr const char* AnswerBroadcast = "10.0.1.255";
constexpr const char* Silent = "10.0.2.2";
constexpr const char* Slow = "10.0.3.2";  // answers after 50 ms
constexpr const char* Late = "10.0.4.2";  // answers after 1000 ms
constexpr const char* WrongSource = "10.0.5.2";
constexpr const char* WrongSequence = "10.0.6.2";
constexpr const char* WrongIdentifier = "10.0.7.2";
constexpr const char* BadChecksum = "10.0.8.2";
constexpr const char* Duplicate = "10.0.9.2";  // answers an identifier's first request twice, then never
constexpr const char* OtherPayload = "10.0.10.2";
constexpr const char* Unreachable = "10.0.11.2";
constexpr const char* TimeExceeded = "10.0.12.2";
constexpr const char* ErrorThenReply = "10.0.13.2";  // an error quoting another request, the reply 20 ms later
constexpr const char* Stray = "10.0.14.2";           // wrong-sequence replies every 10 ms for 2 s
constexpr const char* AnswerLink = "vt-answer";      // our side of the answering host's link
// The same hosts over IPv6: fd00:0:0:N::2 answers as 10.0.N.2 does.
constexpr const char* Loopback6 = "::1";
constexpr const char* Answer6 = "fd00:0:0:1::2";
constexpr const char* Answer6Name = "answer6.vigil.test";  // the name has only this IPv6 address
constexpr const char* Nameless6 = "fd00:0:0:1::3";
constexpr const char* AnswerLinkLocal = "fe80::2%vt-answer";
constexpr const char* LinkLocalWithoutZone = "fe80::2";  // sending to it is refused
constexpr const char* Silent6 = "fd00:0:0:2::2";
constexpr const char* Slow6 = "fd00:0:0:3::2";
constexpr const char* Late6 = "fd00:0:0:4::2";
constexpr const char* WrongSource6 = "fd00:0:0:5::2";
constexpr const char* WrongSequence6 = "fd00:0:0:6::2";
constexpr const char* WrongIdentifier6 = "fd00:0:0:7::2";
constexpr const char* BadChecksum6 = "fd00:0:0:8::2";
constexpr const char* Duplicate6 = "fd00:0:0:9::2";
constexpr const char* OtherPayload6 = "fd00:0:0:10::2";
constexpr const char* Unreachable6 = "fd00:0:0:11::2";
constexpr const char* TimeExceeded6 = "fd00:0:0:12::2";
constexpr const char* ErrorThenReply6 = "fd00:0:0:13::2";
constexpr const char* Stray6 = "fd00:0:0:14::2";
constexpr const char* DualName = "dual.vigil.test";  // 10.0.1.2, which answers, and Silent6
constexpr int SlowDelayMs = 50;
constexpr int LateDelayMs = 1000;
constexpr int StrayMs = 2000;
// Ranges: every address of the answering range answers echo (kernel);
// every address of the silent range swallows every packet, no error back.
constexpr const char* AnsweringRange = "10.1.0.0/23";
constexpr const char* AnsweringRange6 = "fd00:1::/64";
constexpr const char* SilentRange = "10.1.2.0/23";
constexpr const char* SilentRange6 = "fd00:1:0:1::/64";
constexpr const char* Flaky = "10.1.0.99";  // in the answering range, for TakeDown and BringBack
constexpr const char* Flaky6 = "fd00:1::99";
constexpr const char* FlakyName = "flaky.vigil.test";
constexpr const char* Unanswered = "10.1.2.2";  // in the silent range
constexpr const char* Unanswered6 = "fd00:1:0:1::2";
// TCP: the answering host accepts connections on ListeningPort and closes
// them at once; its ClosedPort answers with a reset.
constexpr int ListeningPort = 80;
constexpr int ClosedPort = 81;
constexpr const char* TcpDrop = "10.0.16.2";    // answers echo, drops connection requests
constexpr const char* TcpReject = "10.0.17.2";  // answers echo, refuses connections with port unreachable
constexpr const char* Delayed = "10.0.18.2";    // every packet 25 ms late each way; accepts on ListeningPort
constexpr const char* TcpDrop6 = "fd00:0:0:16::2";
constexpr const char* TcpReject6 = "fd00:0:0:17::2";
constexpr const char* Delayed6 = "fd00:0:0:18::2";
constexpr int DelayedRoundTripMs = 50;
// Names that only the counting name server knows (resolv.counting.conf):
// CountedName has 10.1.0.1 and fd00:1::1, CountedName4 only 10.1.0.2,
// CountedName6 only fd00:1::2, CountedSilentName 10.1.2.1 and fd00:1:0:1::1.
constexpr const char* CountedName = "counted.vigil.test";
constexpr const char* CountedName4 = "counted4.vigil.test";
constexpr const char* CountedName6 = "counted6.vigil.test";
constexpr const char* CountedSilentName = "counted-silent.vigil.test";
}  // namespace host

bool InTestNetwork();
// A file of the test network's private configuration, such as "resolv.silent.conf".
std::string TestNetworkFile(const std::string& name);

// Runs a program to its end (10 s at most) and returns its exit code, -1
// when it did not end by itself.
int RunProgram(const std::vector<std::string>& command);
// Silences one address of the answering range (no reply, no error) and
// brings it back; both throw when the test network refuses.
void TakeDown(const std::string& address);
void BringBack(const std::string& address);
// How many queries for name the counting name server has answered, of
// one type ("A", "AAAA") or, by default, of all.
int NameQueries(const std::string& name, const std::string& type = "");

#define VIGIL_REQUIRE_TEST_NETWORK()                                                               \
    do {                                                                                           \
        VIGIL_REQUIRE_ROOT();                                                                      \
        if (!::vigil::test::InTestNetwork()) {                                                     \
            if (std::getenv("VIGIL_REQUIRE_ROOT")) FAIL() << "not inside tests/net/testnet";       \
            GTEST_SKIP() << "needs the private network: run through tests/net/testnet";            \
        }                                                                                          \
    } while (0)

// Sets the test network's net.ipv4.ping_group_range while it lives.
class PingGroupRange {
public:
    explicit PingGroupRange(const std::string& range);
    ~PingGroupRange();

private:
    std::string old_;
};

// Binds file over target while it lives (inside the test network's own mounts).
class BindMount {
public:
    BindMount(const std::string& file, const std::string& target);
    ~BindMount();

private:
    std::string target_;
};

std::string SocketName(EchoSocketChoice choice);

// Prints a case of a test table by its name; a test file brings it into
// its own namespace with `using test::PrintTo;`.
template <class Case>
    requires requires(const Case& c) { std::string(c.name); }
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}
// Test names that tell the socket kind, Datagram or Raw, and the case.
struct SocketKindName {
    std::string operator()(const ::testing::TestParamInfo<EchoSocketChoice>& info) const
    {
        return SocketName(info.param);
    }
};
struct SocketKindAndCaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<std::tuple<EchoSocketChoice, Case>>& info) const
    {
        return SocketName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
    }
};
#define VIGIL_BOTH_SOCKET_KINDS                                                                    \
    ::testing::Values(::vigil::EchoSocketChoice::DatagramFirst, ::vigil::EchoSocketChoice::RawOnly)
// Runs a TEST_P suite once with each socket kind.
#define VIGIL_FOR_BOTH_SOCKET_KINDS(suite)                                                         \
    INSTANTIATE_TEST_SUITE_P(Sockets, suite, VIGIL_BOTH_SOCKET_KINDS, ::vigil::test::SocketKindName())
// Runs a TEST_P suite with each socket kind and each case of an array of
// structs that have a name.
#define VIGIL_FOR_BOTH_SOCKET_KINDS_AND(suite, cases)                                              \
    INSTANTIATE_TEST_SUITE_P(Sockets, suite,                                                      \
                             ::testing::Combine(VIGIL_BOTH_SOCKET_KINDS, ::testing::ValuesIn(cases)), \
                             ::vigil::test::SocketKindAndCaseName())

// What one Ping gave, copied out at once.
struct PingResult {
    bool replied = false;
    EchoReply record;
    std::vector<std::uint8_t> echoed;
    EchoStatus status = EchoStatus::None;
    long long elapsedMs = 0;
};
PingResult PingHost(Ticmp& icmp, const std::string& host, int timeOut);

// The address that a numeric host text stands for, of either family.
IpAddress AddressOf(const std::string& text);

using Stopwatch = std::chrono::steady_clock;
long long MillisecondsSince(Stopwatch::time_point start);

}  // namespace vigil::test
