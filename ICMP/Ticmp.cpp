/*
 * Owns the IPv4 echo socket, an optional IPv6 socket and a sweep transport over both. The
 * constructor opens the sockets and then drops file capabilities. A probe runs Probe, then
 * SetHostName, then either ProbeTcp or Ping; Ping runs ResolveHost and sends on the socket of the
 * target's family. Setting a host or address marks needsResolve_, and ResolveHost skips the lookup
 * while that flag is clear unless alwaysResolve_ is on.
 */
#include "ICMP/Ticmp.h"

#include "ICMP/FatalError.h"
#include "ICMP/ProcessCapabilities.h"
#include "ICMP/Resolver.h"
#include "ICMP/TcpProbe.h"
#include "ICMP/SocketEchoTransport.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <netinet/in.h>

namespace vigil {
namespace {

// Every data byte of an echo request holds this value.
constexpr std::uint8_t RequestFill = 0xAA;

// Every failure to open the IPv4 service goes to FatalError with its text; an unavailable service
// gets a fixed first line prepended.
std::unique_ptr<EchoSocket> OpenEchoService(EchoSocketChoice sockets)
{
    try {
        return std::make_unique<EchoSocket>(sockets);
    } catch (const EchoServiceUnavailable& error) {
        FatalError(std::string("ICMPCreateFile failure: INVALID_HANDLE_VALUE\n") + error.what());
    } catch (const Error& error) {
        FatalError(error.what());
    }
}

// Only an unavailable service is tolerated here; any other error leaves the constructor.
std::unique_ptr<EchoSocket> OpenIpv6EchoService(EchoSocketChoice sockets)
{
    try {
        return std::make_unique<EchoSocket>(sockets, IpFamily::V6);
    } catch (const EchoServiceUnavailable&) {
        return nullptr;  // a system without IPv6
    }
}

void GiveUpCapabilities()
{
    try {
        DropFileCapabilities();
    } catch (const Error& error) {
        FatalError(error.what());
    }
}

}  // namespace

Ticmp::Ticmp(EchoSocketChoice sockets)
    : echo_(OpenEchoService(sockets)), echo6_(OpenIpv6EchoService(sockets))
{
    // Capabilities are given up only after both sockets are open.
    GiveUpCapabilities();
    ipOptions_.Ttl = 64;
    ipOptions_.Flags = IpFlagDontFragment;
    request_.fill(RequestFill);
    // The transport is built last, after the options and request data are set.
    transport_ = std::make_unique<SocketEchoTransport>(*echo_, echo6_.get(), request_, ipOptions_);
}

Ticmp::~Ticmp() = default;

void Ticmp::SetHostName(const std::string& name)
{
    // The lookup happens at the next Ping; until then Address reads -1.
    needsResolve_ = true;
    hostName_ = name;
    hostIP_.clear();
    address_ = -1;
}

void Ticmp::SetAddress(std::int32_t address)
{
    needsResolve_ = true;
    address_ = address;
    // The int32 bits are reinterpreted unchanged as the 32-bit address to write its dotted text.
    // The next Ping still resolves it and may replace hostName_ with the official name.
    hostName_ = DottedAddress(std::bit_cast<std::uint32_t>(address));
    hostIP_ = hostName_;
}

std::optional<EchoSocketKind> Ticmp::Ipv6SocketKind() const
{
    if (!echo6_) return std::nullopt;
    return echo6_->Kind();
}

bool Ticmp::ResolveHost()
{
    if (!alwaysResolve_ && !needsResolve_) return true;
    auto found = ResolveProbeHost(hostName_, lookingUp_);
    // On failure needsResolve_ stays set, so the next Ping tries again, while target_ keeps its
    // previous value.
    if (!found) {
        address_ = -1;
        return false;
    }
    target_ = found->address;
    hostName_ = std::move(found->officialName);
    // An IPv6 target has no 32-bit form, so Address reads -1 for it.
    address_ = target_.family == IpFamily::V4 ? std::bit_cast<std::int32_t>(target_.V4Address()) : -1;
    needsResolve_ = false;
    hostIP_ = AddressText(target_);
    return true;
}

// A negative time-out would otherwise wait for weeks: it waits for nothing.
std::chrono::milliseconds Ticmp::TimeOutLength() const
{
    // For example, a timeOut_ of -5 gives 0 ms.
    return std::chrono::milliseconds(std::max(timeOut_, 0));
}

const EchoReply* Ticmp::Ping()
{
    if (!ResolveHost()) {
        status_ = EchoStatus::HostNotResolved;
        return nullptr;
    }
    // An IPv6 target on a system without an IPv6 socket fails the same way as an unanswered echo.
    EchoSocket* echo = target_.family == IpFamily::V6 ? echo6_.get() : echo_.get();
    if (!echo || !echo->SendEcho(target_, request_, ipOptions_, reply_, TimeOutLength())) {
        status_ = EchoStatus::NoEchoReply;
        return nullptr;
    }
    return &reply_;
}

EchoTransport& Ticmp::Transport()
{
    return *transport_;
}

EchoOutcome Ticmp::Probe(const std::string& host)
{
    SetHostName(host);
    // SetHostName runs even for a TCP target, so the next Ping resolves the name afresh.
    if (const auto tcp = ParseTcpTarget(host)) return ProbeTcp(*tcp, TimeOutLength(), lookingUp_);
    const EchoReply* reply = Ping();
    // The round-trip times are taken from the reply only when one came; otherwise they are 0.
    return {reply != nullptr, reply ? reply->RoundTripTime : 0u, hostName_, status_, reply ? reply->RoundTripMicros : 0u};
}

}  // namespace vigil
