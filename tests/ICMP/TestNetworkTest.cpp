// The test network's ranges, delayed host, route safety net and counting
// name server behave as tests/net/README.md says, seen through fping and
// the C library's resolver.
#include "TestNetwork.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <gtest/gtest.h>
#include <netdb.h>
#include <set>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace vigil::test {
namespace {

using test::PrintTo;

// What fping -a -s said: the targets that answered, how many it waited
// for in vain, and the errors: ICMP other than replies, and every message
// (a refused send is no more than a quick "unreachable" in its counts).
struct Sweep {
    // Filled from fping -a's bare lines, each the address of a target that answered.
    std::set<std::string> answered;
    int timeOuts = 0;
    int otherIcmp = 0;
    std::vector<std::string> messages;
    bool silent(std::size_t targets) const
    {
        // Silent means nothing answered, every one of the targets timed out, and no ICMP error or
        // message came; a single-target sweep is checked with silent(1).
        return answered.empty() && timeOuts == static_cast<int>(targets) && otherIcmp == 0 && messages.empty();
    }
};

int LeadingNumber(const std::string& line)
{
    // atoi skips leading blanks, reads the leading digits of a statistics line and gives 0 when
    // there are none.
    return std::atoi(line.c_str());
}

Sweep Fping(const std::vector<std::string>& targets, int timeOutMs = 1000)
{
    // One millisecond between pings (-i 1), no retries (-r 0) and a per-target timeout of
    // timeOutMs; the targets follow the options unchanged, so they may carry options such as -g.
    std::vector<std::string> command{"fping", "-a", "-s", "-i", "1", "-r", "0", "-t", std::to_string(timeOutMs)};
    command.insert(command.end(), targets.begin(), targets.end());
    ChildProcess fping(command);
    // Finish waits up to 30 seconds for fping and returns the text parsed below.
    std::istringstream lines(fping.Finish(std::chrono::seconds(30)));
    Sweep sweep;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        // A line without a space is an address that answered.
        if (line.find(' ') == std::string::npos) sweep.answered.insert(line);
        else if (line.ends_with(" timeouts (waiting for response)")) sweep.timeOuts = LeadingNumber(line);
        else if (line.ends_with(" other ICMP received")) sweep.otherIcmp = LeadingNumber(line);
        else if (line[0] != ' ') sweep.messages.push_back(line);
    }
    return sweep;
}

// prefix + 1 ... prefix + count, the numbers in the family's own notation.
std::vector<std::string> Numbered(const std::string& prefix, int count, bool hex)
{
    std::vector<std::string> addresses;
    for (int i = 1; i <= count; ++i) {
        char number[8];
        // With hex set, prefix "fd00:1::" and count 499 give fd00:1::1 up to fd00:1::1f3, since
        // 499 is 0x1f3; the largest number fits the 8-byte buffer.
        std::snprintf(number, sizeof number, hex ? "%x" : "%d", i);
        addresses.push_back(prefix + number);
    }
    return addresses;
}

struct SweepCase {
    const char* name;
    std::vector<std::string> targets;
    std::size_t answering;  // how many of the targets answer
    int timeOuts;           // how many are waited for in vain
    int otherIcmp;          // how many errors come back
};

class RangeTest : public ::testing::TestWithParam<SweepCase> {};

TEST_P(RangeTest, EveryTargetAnswersOrStaysSilent)
{
    VIGIL_REQUIRE_TEST_NETWORK();
    const SweepCase& c = GetParam();
    // Each sweep uses fping's default timeout of 1000 ms.
    const Sweep sweep = Fping(c.targets);
    EXPECT_EQ(sweep.answered.size(), c.answering);
    EXPECT_EQ(sweep.timeOuts, c.timeOuts);
    EXPECT_EQ(sweep.otherIcmp, c.otherIcmp);
    // Each error ICMP is expected to bring exactly one message, so the counts of messages and
    // errors must match.
    EXPECT_TRUE(sweep.messages.size() == static_cast<std::size_t>(c.otherIcmp)) << sweep.messages.front();
}

// The IPv4 sweeps hand fping a range with -g, while the IPv6 sweeps list every target through
// Numbered; the unreachable host is expected to count both as a timeout and as one ICMP error.
INSTANTIATE_TEST_SUITE_P(
    Sweeps, RangeTest,
    ::testing::Values(SweepCase{"AnsweringRange", {"-g", host::AnsweringRange}, 510, 0, 0},
                      SweepCase{"AnsweringRange6", Numbered("fd00:1::", 499, true), 499, 0, 0},
                      SweepCase{"SilentRange", {"-g", host::SilentRange}, 0, 510, 0},
                      SweepCase{"SilentRange6", Numbered("fd00:1:0:1::", 16, true), 0, 16, 0},
                      // the same sweep sees an error where one comes
                      SweepCase{"UnreachableHost", {host::Unreachable}, 0, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Brings a taken-down address back even when the test fails half-way.
class TakenDown {
public:
    // The address is taken down in the constructor; if TakeDown throws, no object exists, so the
    // destructor never runs and nothing is brought back.
    explicit TakenDown(std::string address) : address_(std::move(address)) { TakeDown(address_); }
    ~TakenDown()
    {
        // Exceptions are swallowed so that a failing BringBack never escapes the destructor.
        try {
            BringBack(address_);
        } catch (const std::exception&) {
        }
    }

private:
    std::string address_;
};

struct TakeDownCase {
    const char* name;
    const char* address;
    const char* neighbour;  // another address of the range
};

class TakeDownTest : public ::testing::TestWithParam<TakeDownCase> {};

TEST_P(TakeDownTest, TakenDownAddressFallsSilentAloneAndComesBack)
{
    VIGIL_REQUIRE_TEST_NETWORK();
    const std::string address = GetParam().address;
    const std::string neighbour = GetParam().neighbour;
    // Precondition: the address answers before it is taken down; std::set{address} deduces a set
    // of strings.
    ASSERT_EQ(Fping({address}).answered, std::set{address});
    {
        TakenDown down(address);
        EXPECT_TRUE(Fping({address}).silent(1));
        // A neighbour in the same range must still answer, showing that the take-down touched only
        // the one address.
        EXPECT_EQ(Fping({neighbour}).answered, std::set{neighbour});
    }
    EXPECT_EQ(Fping({address}).answered, std::set{address});
}

INSTANTIATE_TEST_SUITE_P(Addresses, TakeDownTest,
                         ::testing::Values(TakeDownCase{"Flaky", host::Flaky, "10.1.0.98"},
                                           TakeDownCase{"Flaky6", host::Flaky6, "fd00:1::98"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TakeDownTest, TakingDownTwiceOrBringingBackWhatIsUpThrows)
{
    VIGIL_REQUIRE_TEST_NETWORK();
    // Flaky stays down for the whole test, and the destructor brings it back even after the
    // expectations fail.
    TakenDown down(host::Flaky);
    EXPECT_THROW(TakeDown(host::Flaky), std::runtime_error) << "taken down twice";
    EXPECT_THROW(BringBack(host::Unanswered), std::runtime_error) << "never taken down";
}

struct RoundTripCase {
    const char* name;
    const char* address;
    double atLeastMs;
};

class RoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

// fping -C1 prints "ADDRESS : MILLISECONDS", or "-" for no reply.
TEST_P(RoundTripTest, HostAnswersEchoNoSoonerThanItsLinkAllows)
{
    VIGIL_REQUIRE_TEST_NETWORK();
    // One echo (-C 1), no per-ping output (-q), one second to answer.
    ChildProcess fping({"fping", "-C", "1", "-q", "-t", "1000", GetParam().address});
    std::istringstream line(fping.Finish(std::chrono::seconds(10)));
    std::string address;
    std::string colon;
    double milliseconds = -1;
    // Reads the three fields of "ADDRESS : MILLISECONDS"; the colon goes into its own string and
    // is discarded.
    line >> address >> colon >> milliseconds;
    ASSERT_EQ(address, GetParam().address);
    ASSERT_GE(milliseconds, 0) << "no reply";
    EXPECT_GE(milliseconds, GetParam().atLeastMs);
}

// Hosts that drop or reject TCP must still answer echo, with no lower bound on the time.
INSTANTIATE_TEST_SUITE_P(
    Hosts, RoundTripTest,
    ::testing::Values(RoundTripCase{"Delayed", host::Delayed, host::DelayedRoundTripMs - 5},
                      RoundTripCase{"Delayed6", host::Delayed6, host::DelayedRoundTripMs - 5},
                      RoundTripCase{"TcpDrop", host::TcpDrop, 0}, RoundTripCase{"TcpDrop6", host::TcpDrop6, 0},
                      RoundTripCase{"TcpReject", host::TcpReject, 0},
                      RoundTripCase{"TcpReject6", host::TcpReject6, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Sends one UDP datagram to address, port 9; the errno, or 0 when it left.
int SendError(const std::string& address)
{
    sockaddr_storage to{};
    socklen_t size;
    const bool v6 = address.find(':') != std::string::npos;
    if (v6) {
        auto* to6 = reinterpret_cast<sockaddr_in6*>(&to);
        to6->sin6_family = AF_INET6;
        to6->sin6_port = htons(9);
        inet_pton(AF_INET6, address.c_str(), &to6->sin6_addr);
        size = sizeof *to6;
    } else {
        auto* to4 = reinterpret_cast<sockaddr_in*>(&to);
        to4->sin_family = AF_INET;
        to4->sin_port = htons(9);
        inet_pton(AF_INET, address.c_str(), &to4->sin_addr);
        size = sizeof *to4;
    }
    const int fd = socket(to.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // A UDP sendto fails at once on routing errors, so the errno comes straight from the route
    // lookup; 0 means the kernel took the datagram for sending.
    const int error = sendto(fd, "x", 1, 0, reinterpret_cast<sockaddr*>(&to), size) < 0 ? errno : 0;
    close(fd);
    return error;
}

struct SafetyNetCase {
    const char* name;
    const char* gateway;  // a default route through the answering host
    const char* nobody;   // a test address that no host owns
};

class SafetyNetTest : public ::testing::TestWithParam<SafetyNetCase> {};

// As in a namespace with a way out: a default route catches what no test
// route leads to, and the blackhole of the whole test range must win.
TEST_P(SafetyNetTest, TestAddressThatNoHostOwnsGoesNowhereEvenWithADefaultRoute)
{
    VIGIL_REQUIRE_TEST_NETWORK();
    const SafetyNetCase& c = GetParam();
    // The default route is removed after both sends and before the expectations, so a failing
    // expectation does not leave it in place.
    ASSERT_EQ(RunProgram({"ip", "route", "add", "default", "via", c.gateway}), 0);
    const int error = SendError(c.nobody);
    // Unanswered has its own test route, which must win over both the safety net and the added
    // default.
    const int routed = SendError(host::Unanswered);
    RunProgram({"ip", "route", "del", "default", "via", c.gateway});
    // A blackhole route makes a send fail with EINVAL on Linux, which is how this check sees that
    // the safety net won.
    EXPECT_EQ(error, EINVAL) << "the datagram left by the default route";
    EXPECT_EQ(routed, 0) << "a test route lost to the safety net";
}

INSTANTIATE_TEST_SUITE_P(Families, SafetyNetTest,
                         ::testing::Values(SafetyNetCase{"IPv4", host::Answer, "10.0.99.2"},
                                           SafetyNetCase{"IPv6", host::Answer6, "fd00:0:0:99::2"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct LookupCase {
    const char* name;
    const char* host;
    int family;
    std::set<std::string> addresses;
    int error;  // of getaddrinfo
    int aQueries;
    int aaaaQueries;
};

class CountingNameServerTest : public ::testing::TestWithParam<LookupCase> {};

std::set<std::string> Lookup(const std::string& host, int family, int& error)
{
    addrinfo hints{};
    hints.ai_family = family;
    // SOCK_DGRAM limits the results to one socket type, so each address appears once instead of
    // once per type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    // On failure found stays null, the loop is skipped and the set comes back empty.
    error = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    std::set<std::string> addresses;
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        char text[NI_MAXHOST];
        // Each result is turned back into numeric text, so the set holds addresses in their plain
        // notation.
        if (getnameinfo(entry->ai_addr, entry->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) == 0)
            addresses.insert(text);
    }
    if (found) freeaddrinfo(found);
    return addresses;
}

TEST_P(CountingNameServerTest, AnswersTheNameAndCountsEachQuery)
{
    VIGIL_REQUIRE_TEST_NETWORK();
    const LookupCase& c = GetParam();
    // Bind-mounting resolv.counting.conf over /etc/resolv.conf points the C library's resolver at
    // the counting server for as long as the mount lasts.
    BindMount counting(TestNetworkFile("resolv.counting.conf"), "/etc/resolv.conf");
    // The counts are read before the lookup and compared by difference, so queries from earlier
    // tests do not matter.
    const int aBefore = NameQueries(c.host, "A");
    const int aaaaBefore = NameQueries(c.host, "AAAA");
    int error = 0;
    const std::set<std::string> addresses = Lookup(c.host, c.family, error);
    EXPECT_EQ(addresses, c.addresses);
    EXPECT_EQ(error, c.error) << gai_strerror(error);
    EXPECT_EQ(NameQueries(c.host, "A") - aBefore, c.aQueries);
    EXPECT_EQ(NameQueries(c.host, "AAAA") - aaaaBefore, c.aaaaQueries);
    // The total for the name must equal all A and AAAA queries: for BothFamilies with no earlier
    // queries, 0 + 0 + 1 + 1 gives 2, so no other query type was asked.
    EXPECT_EQ(NameQueries(c.host), aBefore + aaaaBefore + c.aQueries + c.aaaaQueries);
}

// An unknown name still costs one query of each family before EAI_NONAME; an IPv4-only name asked
// for IPv6 costs one AAAA query and gives EAI_NODATA.
INSTANTIATE_TEST_SUITE_P(
    Names, CountingNameServerTest,
    ::testing::Values(LookupCase{"BothFamilies", host::CountedName, AF_UNSPEC, {"10.1.0.1", "fd00:1::1"}, 0, 1, 1},
                      LookupCase{"IPv4Only", host::CountedName4, AF_INET, {"10.1.0.2"}, 0, 1, 0},
                      LookupCase{"IPv6Only", host::CountedName6, AF_INET6, {"fd00:1::2"}, 0, 0, 1},
                      LookupCase{"IPv4NameAskedForIPv6", host::CountedName4, AF_INET6, {}, EAI_NODATA, 0, 1},
                      LookupCase{"SilentRange", host::CountedSilentName, AF_UNSPEC, {"10.1.2.1", "fd00:1:0:1::1"}, 0, 1, 1},
                      LookupCase{"Unknown", "nosuch-counted.vigil.test", AF_UNSPEC, {}, EAI_NONAME, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vigil::test
