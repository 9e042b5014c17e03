// What an echo request looks like on the wire, seen by tcpdump.
#include "ICMP/Ticmp.h"
#include "TestNetwork.h"

#include <functional>
#include <gtest/gtest.h>
#include <regex>

namespace vigil::test {
namespace {

using test::PrintTo;

using std::chrono::milliseconds;

// The bytes of the packet from tcpdump -x's hexadecimal lines.
std::vector<std::uint8_t> DumpedBytes(const std::string& dump)
{
    std::vector<std::uint8_t> bytes;
    const std::regex line("0x[0-9a-f]{4}:((?: +[0-9a-f]{2,4})+)");
    for (std::sregex_iterator it(dump.begin(), dump.end(), line), end; it != end; ++it) {
        std::string hex = (*it)[1];
        std::erase(hex, ' ');
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// What each family's request shows on the wire. An IPv6 packet carries no
// don't-fragment flag: the sender alone never fragments it.
struct WireCase {
    const char* name;
    const char* host;
    const char* filter;  // the echo requests, for tcpdump
    std::size_t ipHeaderSize;
    std::vector<const char*> shown;  // in tcpdump -v's description of the packet
};

const WireCase wireCases[] = {
    {"Ipv4", host::Answer, "icmp[icmptype] == icmp-echo", 20, {"ttl 64", "flags [DF]"}},
    {"Ipv6", host::Answer6, "icmp6 and ip6[40] == 128", 40, {"hlim 64", "echo request"}},
};

// Sets a setting of the test network's kernel while it lives.
class KernelSetting {
public:
    KernelSetting(std::string path, const std::string& value) : path_(std::move(path)), old_(ReadFile(path_))
    {
        WriteFile(path_, value);
    }
    ~KernelSetting() { WriteFile(path_, old_); }

private:
    std::string path_;
    std::string old_;
};

// The request that send sends, as tcpdump shows it.
void ExpectRequestOnWire(const WireCase& c, const std::function<void()>& send)
{
    ChildProcess capture(
        {"tcpdump", "-i", host::AnswerLink, "-n", "-v", "-x", "-c", "1", "-l", "--immediate-mode", c.filter});
    ASSERT_TRUE(capture.WaitForOutput("listening on", milliseconds(10000)));

    send();
    const std::string dump = capture.Finish(milliseconds(5000));

    for (const char* shown : c.shown) EXPECT_NE(dump.find(shown), std::string::npos) << shown << " in " << dump;
    const std::vector<std::uint8_t> packet = DumpedBytes(dump);
    ASSERT_EQ(packet.size(), c.ipHeaderSize + 8u + 56u) << dump;
    EXPECT_EQ(std::vector<std::uint8_t>(packet.begin() + static_cast<long>(c.ipHeaderSize) + 8, packet.end()),
              std::vector<std::uint8_t>(56, 0xAA));
}

class EchoWireTest : public ::testing::TestWithParam<std::tuple<EchoSocketChoice, WireCase>> {};

TEST_P(EchoWireTest, RequestCarries56BytesOfAAWithTtl64AndDontFragment)
{
    VIGIL_REQUIRE_TEST_NETWORK();
    const auto& [sockets, c] = GetParam();
    Ticmp icmp(sockets);
    ExpectRequestOnWire(c, [&] { EXPECT_TRUE(PingHost(icmp, c.host, 1000).replied); });
}

// The system's own defaults differ, so that only the request's options
// give TTL 64 and don't-fragment.
TEST_P(EchoWireTest, SweepsRequestIsTheSameAsPingsFromTheFirst)
{
    VIGIL_REQUIRE_TEST_NETWORK();
    const auto& [sockets, c] = GetParam();
    const KernelSetting ttl("/proc/sys/net/ipv4/ip_default_ttl", "32");
    const KernelSetting fragments("/proc/sys/net/ipv4/ip_no_pmtu_disc", "1");
    const KernelSetting hopLimit(std::string("/proc/sys/net/ipv6/conf/") + host::AnswerLink + "/hop_limit", "32");
    Ticmp icmp(sockets);
    EchoTransport& transport = icmp.Transport();
    ExpectRequestOnWire(c, [&] {
        const auto deadline = EchoTransport::Clock::now() + milliseconds(1000);
        ASSERT_TRUE(transport.Send(AddressOf(c.host), 1));
        std::vector<EchoArrival> arrivals;
        while (arrivals.empty() && EchoTransport::Clock::now() < deadline) arrivals = transport.Wait(deadline, -1);
        ASSERT_EQ(arrivals.size(), 1u);
        EXPECT_TRUE(arrivals[0].checksPassed);
    });
}

VIGIL_FOR_BOTH_SOCKET_KINDS_AND(EchoWireTest, wireCases);

}  // namespace
}  // namespace vigil::test
