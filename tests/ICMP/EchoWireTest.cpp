// What an echo request looks like on the wire, seen by tcpdump.
#include "ICMP/Ticmp.h"
#include "TestNetwork.h"

#include <gtest/gtest.h>
#include <regex>

namespace vigil::test {
namespace {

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

class EchoWireTest : public ::testing::TestWithParam<EchoSocketChoice> {};

TEST_P(EchoWireTest, RequestCarries56BytesOfAAWithTtl64AndDontFragment)
{
    VIGIL_REQUIRE_TEST_NETWORK();
    Ticmp icmp(GetParam());
    ChildProcess capture({"tcpdump", "-i", host::AnswerLink, "-n", "-v", "-x", "-c", "1", "-l",
                          "--immediate-mode", "icmp[icmptype] == icmp-echo"});
    ASSERT_TRUE(capture.WaitForOutput("listening on", milliseconds(10000)));

    EXPECT_TRUE(PingHost(icmp, host::Answer, 1000).replied);
    const std::string dump = capture.Finish(milliseconds(5000));

    EXPECT_NE(dump.find("ttl 64"), std::string::npos) << dump;
    EXPECT_NE(dump.find("flags [DF]"), std::string::npos) << dump;
    const std::vector<std::uint8_t> packet = DumpedBytes(dump);
    ASSERT_EQ(packet.size(), 20u + 8u + 56u) << dump;
    EXPECT_EQ(std::vector<std::uint8_t>(packet.begin() + 28, packet.end()), std::vector<std::uint8_t>(56, 0xAA));
}

VIGIL_FOR_BOTH_SOCKET_KINDS(EchoWireTest);

}  // namespace
}  // namespace vigil::test
