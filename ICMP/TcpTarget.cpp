/*
 * Splits "host:port" cell text into a TcpTarget and writes it back. The port is the text after the
 * last colon. The host must be a plain name or IPv4 address, or an IPv6 address in brackets.
 * LookedUpText relies on the same split.
 */
#include "ICMP/TcpTarget.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace vigil {
namespace {

std::optional<std::uint16_t> Port(std::string_view text)
{
    // At most five digits with no leading zero, so "", "0" and "080" are refused. A value such as
    // 99999 still fits in unsigned and is caught by the range check below.
    if (text.empty() || text.size() > 5 || text.front() == '0') return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// An IPv6 address with an optional non-empty "%zone", checked by its form
// only: whether the zone names an interface is the resolver's question.
bool Ipv6Form(std::string_view text)
{
    const std::size_t percent = text.find('%');
    // Without a '%', percent is npos and npos + 1 wraps to 0, which rejects only empty text;
    // substr then takes the whole text. A trailing '%', as in "fe80::1%", is refused.
    if (percent + 1 == text.size()) return false;
    in6_addr ignored;
    return ::inet_pton(AF_INET6, std::string(text.substr(0, percent)).c_str(), &ignored) == 1;
}

}  // namespace

std::optional<TcpTarget> ParseTcpTarget(std::string_view text)
{
    // Splitting at the last colon gives, for "[2001:db8::1]:80", the host "[2001:db8::1]" and the
    // port 80.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto port = Port(text.substr(colon + 1));
    std::string_view host = text.substr(0, colon);
    if (!port || host.empty()) return std::nullopt;
    if (host.front() == '[' && host.back() == ']' && host.size() > 2) {
        host = host.substr(1, host.size() - 2);
        if (!Ipv6Form(host)) return std::nullopt;
    } else if (host.find_first_of(":[]") != std::string_view::npos) {
        return std::nullopt;
    }
    return TcpTarget{std::string(host), *port};
}

std::string TcpTargetText(const std::string& host, std::uint16_t port)
{
    // The brackets let the written text parse back into the same target.
    const std::string written = host.find(':') == std::string::npos ? host : "[" + host + "]";
    return written + ":" + std::to_string(port);
}

std::string LookedUpText(std::string_view text)
{
    auto tcp = ParseTcpTarget(text);
    return tcp ? std::move(tcp->host) : std::string(text);
}

}  // namespace vigil
