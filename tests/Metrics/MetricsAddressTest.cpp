/*
 * Checks ParseMetricsAddress, which turns an address-and-port text into a socket address. It gives
 * an empty result for an empty text and throws MetricsAddressError for a refused one. An accepted
 * text must be kept as written, report its family and hold the host and port in the socket bytes,
 * with the matching length. Refused cases cover a missing, zero, too large, zero-padded or named
 * port, IPv6 without brackets or with a scope, bracketed IPv4, a non-local name and a leading
 * space.
 */
#include "Metrics/MetricsAddress.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

namespace vigil {
namespace {

struct AddressCase {
    const char* text;
    // Family 0 marks a text that must be refused; host and port are then unused.
    int family;  // 0: refused
    const char* host;
    int port;
};

class MetricsAddress : public testing::TestWithParam<AddressCase> {};

TEST_P(MetricsAddress, NamesALocalAddressAndPortOrIsRefused)
{
    const AddressCase& c = GetParam();
    if (c.family == 0) {
        EXPECT_THROW(ParseMetricsAddress(c.text), MetricsAddressError);
        return;
    }
    const auto address = ParseMetricsAddress(c.text);
    ASSERT_TRUE(address);
    EXPECT_EQ(address->text, c.text);
    ASSERT_EQ(address->Family(), c.family);
    // The zeroed buffer fits the longest IPv6 text, so inet_ntop's output can be compared as a C
    // string.
    char host[INET6_ADDRSTRLEN] = {};
    if (c.family == AF_INET) {
        // The stored bytes are read through the family's own struct; ntohs turns the port from
        // network byte order.
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address->socket);
        inet_ntop(AF_INET, &v4.sin_addr, host, sizeof host);
        EXPECT_EQ(ntohs(v4.sin_port), c.port);
        EXPECT_EQ(address->length, sizeof(sockaddr_in));
    } else {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address->socket);
        inet_ntop(AF_INET6, &v6.sin6_addr, host, sizeof host);
        EXPECT_EQ(ntohs(v6.sin6_port), c.port);
        EXPECT_EQ(address->length, sizeof(sockaddr_in6));
    }
    EXPECT_STREQ(host, c.host);
}

INSTANTIATE_TEST_SUITE_P(Texts, MetricsAddress,
                         testing::Values(AddressCase{"127.0.0.1:9100", AF_INET, "127.0.0.1", 9100},
                                         AddressCase{"[::1]:65535", AF_INET6, "::1", 65535},
                                         AddressCase{"localhost:1", AF_INET, "127.0.0.1", 1},
                                         AddressCase{"0.0.0.0:9100", AF_INET, "0.0.0.0", 9100},
                                         AddressCase{"127.0.0.1", 0, "", 0},
                                         AddressCase{"127.0.0.1:", 0, "", 0},
                                         AddressCase{"127.0.0.1:0", 0, "", 0},
                                         AddressCase{"127.0.0.1:65536", 0, "", 0},
                                         AddressCase{"127.0.0.1:09100", 0, "", 0},
                                         AddressCase{"127.0.0.1:http", 0, "", 0},
                                         AddressCase{"::1:9100", 0, "", 0},
                                         AddressCase{"[127.0.0.1]:9100", 0, "", 0},
                                         AddressCase{"[::1%lo]:9100", 0, "", 0},
                                         AddressCase{"prometheus.example:9100", 0, "", 0},
                                         AddressCase{" 127.0.0.1:9100", 0, "", 0}));

TEST(MetricsAddressText, EmptyIsOffAndARefusalQuotesTheText)
{
    // An empty text is not an error: it yields an empty result instead of a throw.
    EXPECT_FALSE(ParseMetricsAddress(""));
    try {
        ParseMetricsAddress("9100");
        ADD_FAILURE() << "accepted";
    } catch (const MetricsAddressError& e) {
        // The refusal message quotes the input text in single quotes.
        EXPECT_STREQ(e.what(), "'9100' is not a valid address and port");
    }
}

}  // namespace
}  // namespace vigil
