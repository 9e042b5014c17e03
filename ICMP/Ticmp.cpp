#include "ICMP/Ticmp.h"

#include "ICMP/FatalError.h"
#include "ICMP/Resolver.h"

#include <algorithm>
#include <bit>
#include <chrono>

namespace vigil {
namespace {

constexpr std::uint8_t RequestFill = 0xAA;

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

}  // namespace

Ticmp::Ticmp(EchoSocketChoice sockets) : echo_(OpenEchoService(sockets))
{
    ipOptions_.Ttl = 64;
    ipOptions_.Flags = IpFlagDontFragment;
    request_.fill(RequestFill);
}

Ticmp::~Ticmp() = default;

void Ticmp::SetHostName(const std::string& name)
{
    needsResolve_ = true;
    hostName_ = name;
    hostIP_.clear();
    address_ = -1;
}

void Ticmp::SetAddress(std::int32_t address)
{
    needsResolve_ = true;
    address_ = address;
    hostName_ = DottedAddress(std::bit_cast<std::uint32_t>(address));
    hostIP_ = hostName_;
}

bool Ticmp::ResolveHost()
{
    if (!alwaysResolve_ && !needsResolve_) return true;
    const std::uint32_t numeric = NumericAddress(hostName_);
    address_ = std::bit_cast<std::int32_t>(numeric);
    if (address_ == -1) {
        auto found = LookUpName(hostName_);
        if (!found) return false;
        address_ = std::bit_cast<std::int32_t>(found->address);
        hostName_ = std::move(found->officialName);
    } else {
        hostName_ = LookUpAddress(numeric).value_or(NameUnavailable);
    }
    needsResolve_ = false;
    hostIP_ = DottedAddress(std::bit_cast<std::uint32_t>(address_));
    return true;
}

const EchoReply* Ticmp::Ping()
{
    if (!ResolveHost()) {
        status_ = EchoStatus::HostNotResolved;
        return nullptr;
    }
    // A negative time-out would otherwise wait for weeks: it waits for nothing.
    if (!echo_->SendEcho(std::bit_cast<std::uint32_t>(address_), request_, ipOptions_, reply_,
                         std::chrono::milliseconds(std::max(timeOut_, 0)))) {
        status_ = EchoStatus::NoEchoReply;
        return nullptr;
    }
    return &reply_;
}

EchoOutcome Ticmp::Probe(const std::string& host)
{
    SetHostName(host);
    const EchoReply* reply = Ping();
    return {reply != nullptr, reply ? reply->RoundTripTime : 0u, hostName_, status_};
}

}  // namespace vigil
