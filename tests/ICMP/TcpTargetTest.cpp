// Which address cells are TCP targets, and how a target is written back.
#include "ICMP/TcpTarget.h"

#include <gtest/gtest.h>

namespace vigil {
namespace {

// One row of the parse table: its name becomes the test's name, and an empty target means the text
// must not be taken as a TCP target.
struct ParseCase {
    const char* name;
    const char* text;
    std::optional<TcpTarget> target;
};

// Lets googletest print a failing row as its name alone instead of the struct's raw bytes.
void PrintTo(const ParseCase& c, std::ostream* out)
{
    *out << c.name;
}

// The port must be 1 to 65535, written in decimal with no sign, space or leading zero. Brackets
// are taken only around an IPv6 address, whose zone must not be empty. An IPv6 address without
// brackets stays an address even when it ends in digits after a colon: "2001:db8::1:80" is not
// read as port 80.
const ParseCase parseCases[] = {
    {"Name", "web.example:443", TcpTarget{"web.example", 443}},
    {"SingleLabelName", "router:22", TcpTarget{"router", 22}},
    {"Ipv4", "10.0.0.1:80", TcpTarget{"10.0.0.1", 80}},
    {"LowestPort", "10.0.0.1:1", TcpTarget{"10.0.0.1", 1}},
    {"HighestPort", "10.0.0.1:65535", TcpTarget{"10.0.0.1", 65535}},
    {"BracketedIpv6", "[2001:db8::1]:80", TcpTarget{"2001:db8::1", 80}},
    {"BracketedIpv6WithZone", "[fe80::1%eth0]:22", TcpTarget{"fe80::1%eth0", 22}},
    {"BracketedIpv4MappedIpv6", "[::ffff:10.0.0.1]:80", TcpTarget{"::ffff:10.0.0.1", 80}},
    {"Ipv6WithoutBracketsIsAnAddress", "2001:db8::1:80", std::nullopt},
    {"Ipv6EndingInDigitsIsAnAddress", "fd00::80", std::nullopt},
    {"Ipv6WithZoneIsAnAddress", "fe80::1%eth0", std::nullopt},
    {"Ipv6LoopbackIsAnAddress", "::1", std::nullopt},
    {"PortZero", "10.0.0.1:0", std::nullopt},
    {"Port65536", "10.0.0.1:65536", std::nullopt},
    {"LongPort", "10.0.0.1:100000", std::nullopt},
    {"Letters", "web.example:http", std::nullopt},
    {"DigitsAndLetters", "web.example:80a", std::nullopt},
    {"EmptyPort", "web.example:", std::nullopt},
    {"LeadingZero", "web.example:080", std::nullopt},
    {"PlusSign", "web.example:+80", std::nullopt},
    {"MinusSign", "web.example:-80", std::nullopt},
    {"SpaceBeforePort", "web.example: 80", std::nullopt},
    {"NoHost", ":80", std::nullopt},
    {"EmptyBrackets", "[]:80", std::nullopt},
    {"BracketsAroundAName", "[web.example]:80", std::nullopt},
    {"BracketsAroundIpv4", "[10.0.0.1]:80", std::nullopt},
    {"BracketedIpv6WithoutPort", "[2001:db8::1]", std::nullopt},
    {"BracketedIpv6WithEmptyZone", "[fe80::1%]:80", std::nullopt},
    {"OpenBracketOnly", "[2001:db8::1:80", std::nullopt},
    {"PlainName", "web.example", std::nullopt},
    {"PlainIpv4", "10.0.0.1", std::nullopt},
    {"Empty", "", std::nullopt},
};

class TcpTargetParse : public testing::TestWithParam<ParseCase> {};

TEST_P(TcpTargetParse, TakesOnlyAHostAndADecimalPort)
{
    // A row passes when both sides are empty or both hold the same host and port.
    EXPECT_EQ(ParseTcpTarget(GetParam().text), GetParam().target);
}

// googletest needs each row name to be unique and made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Texts, TcpTargetParse, testing::ValuesIn(parseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What the probe writes back reads as the same target again.
TEST(TcpTargetText, PutsIpv6InBracketsAndReadsBackAsTheSameTarget)
{
    // Covers a name, both ends of the port range and an IPv6 address with a zone, so each shape
    // must survive text and back.
    for (const TcpTarget& target : {TcpTarget{"web.example", 443}, TcpTarget{"10.0.0.1", 1},
                                    TcpTarget{"2001:db8::1", 80}, TcpTarget{"fe80::1%eth0", 65535}}) {
        const std::string text = TcpTargetText(target.host, target.port);
        EXPECT_EQ(ParseTcpTarget(text), target) << text;
    }
    // Only IPv6 hosts get brackets; a name is written bare before its colon.
    EXPECT_EQ(TcpTargetText("2001:db8::1", 80), "[2001:db8::1]:80");
    EXPECT_EQ(TcpTargetText("web.example", 443), "web.example:443");
}

}  // namespace
}  // namespace vigil
