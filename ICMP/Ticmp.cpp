#include "ICMP/Ticmp.h"

#include "ICMP/FatalError.h"
#include "ICMP/Resolver.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <new>

namespace vigil {
namespace {

constexpr int RequestDataSize = 56;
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

// Sizes may be written at any time, but an echo never goes beyond the
// buffers allocated at construction.
std::size_t WithinBuffer(int size, std::size_t capacity)
{
    return std::min<std::size_t>(static_cast<std::size_t>(std::max(size, 0)), capacity);
}

}  // namespace

Ticmp::Ticmp(EchoSocketChoice sockets) : echo_(OpenEchoService(sockets))
{
    ipOptions_.Ttl = 64;
    ipOptions_.Flags = IpFlagDontFragment;

    echoRequestSize_ = RequestDataSize;
    replyData_ = std::make_unique_for_overwrite<std::uint8_t[]>(RequestDataSize);
    echoReplySize_ = echoRequestSize_ + static_cast<int>(sizeof(EchoReplyRecord));
    requestCapacity_ = static_cast<std::size_t>(echoRequestSize_);
    replyCapacity_ = static_cast<std::size_t>(echoReplySize_);
    requestBuffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(requestCapacity_);
    replyBuffer_ = std::make_unique<std::byte[]>(replyCapacity_);
    std::fill_n(requestBuffer_.get(), requestCapacity_, RequestFill);
    new (replyBuffer_.get()) EchoReplyRecord{};
    std::launder(reinterpret_cast<EchoReplyRecord*>(replyBuffer_.get()))->Data = replyData_.get();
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
        hostName_ = LookUpAddress(numeric).value_or("Name unavailable");
    }
    needsResolve_ = false;
    hostIP_ = DottedAddress(std::bit_cast<std::uint32_t>(address_));
    return true;
}

const EchoReplyRecord* Ticmp::Ping()
{
    if (!ResolveHost()) {
        status_ = HostNotResolved;
        return nullptr;
    }
    // A negative time-out would otherwise wait for weeks: it waits for nothing.
    replyCount_ = echo_->SendEcho(
        std::bit_cast<std::uint32_t>(address_),
        {requestBuffer_.get(), WithinBuffer(static_cast<std::uint16_t>(echoRequestSize_), requestCapacity_)},
        ipOptions_, {replyBuffer_.get(), WithinBuffer(echoReplySize_, replyCapacity_)},
        std::chrono::milliseconds(std::max(timeOut_, 0)));
    if (replyCount_ == 0) {
        status_ = NoEchoReply;
        return nullptr;
    }
    return ReplyBuffer();
}

const EchoReplyRecord* Ticmp::ReplyBuffer() const
{
    return std::launder(reinterpret_cast<const EchoReplyRecord*>(replyBuffer_.get()));
}

EchoOutcome Ticmp::Probe(const std::string& host)
{
    SetHostName(host);
    const EchoReplyRecord* reply = Ping();
    return {reply != nullptr, reply ? reply->RoundTripTime : 0u, hostName_, status_};
}

}  // namespace vigil
