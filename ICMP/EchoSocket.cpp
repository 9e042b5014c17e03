// One echo: send the request, then wait for its reply until one deadline.
#include "ICMP/EchoSocket.h"

#include "ICMP/DeadlinePoll.h"
#include "ICMP/EchoFamily.h"
#include "ICMP/IcmpMessage.h"
#include "ICMP/RoundTripTime.h"

#include <algorithm>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>

namespace vigil {
namespace {

using namespace std::chrono;

void StoreReply(EchoReply& reply, const IpAddress& source, steady_clock::duration roundTrip,
                std::span<const std::uint8_t> data)
{
    const std::size_t stored = std::min(data.size(), reply.Data.size());
    reply.Address = source;
    reply.RoundTripTime = WholeMilliseconds(roundTrip);
    reply.RoundTripMicros = WholeMicroseconds(roundTrip);
    reply.DataSize = static_cast<std::uint16_t>(stored);
    std::copy_n(data.begin(), stored, reply.Data.begin());
}

bool SetOption(int fd, int level, int name, int value)
{
    return ::setsockopt(fd, level, name, &value, sizeof value) == 0;
}

bool SameHeaderSettings(const IpOptionInformation& a, const IpOptionInformation& b)
{
    return a.Ttl == b.Ttl && a.Tos == b.Tos && a.Flags == b.Flags;
}

}  // namespace

bool EchoSocket::SendEcho(const IpAddress& destination, std::span<const std::uint8_t> data,
                          const IpOptionInformation& options, EchoReply& reply, std::chrono::milliseconds timeOut)
{
    if (!ApplyOptions(options)) return false;
    // Leftovers of earlier probes and other traffic go first: they must not fill the buffer or wake this wait.
    Drain();
    const EchoId id{destination, identifier_, ++sequence_};
    const Clock::time_point sent = Clock::now();
    if (!Send(id, data)) return false;
    const Received received = AwaitReply(id, sent + timeOut);
    if (received.verdict != icmp::Verdict::Reply) return false;
    StoreReply(reply, received.source, received.arrived - sent, icmp::EchoData(received.message));
    return true;
}

// TTL or hop limit, type of service or traffic class, and don't-fragment.
bool EchoSocket::ApplyOptions(const IpOptionInformation& options)
{
    if (optionsApplied_ && SameHeaderSettings(options, applied_)) return true;
    const EchoFamily& family = *family_;
    const int hops = options.Ttl ? options.Ttl : -1;  // -1: the system's default
    const int fragmenting = family.fragmentingValues[(options.Flags & IpFlagDontFragment) ? 1 : 0];
    optionsApplied_ = SetOption(fd_, family.ipLevel, family.hopLimitOption, hops) &&
                      SetOption(fd_, family.ipLevel, family.trafficClassOption, options.Tos) &&
                      SetOption(fd_, family.ipLevel, family.fragmentingOption, fragmenting);
    applied_ = options;
    return optionsApplied_;
}

// Neither reads nor waits for anything that came before: the replies to
// the requests in flight stay queued for ReadArrivals. The error a socket
// reports for an earlier request fails the next send once and is then
// gone, while its record stays in the error queue: a failed send is tried
// once more.
bool EchoSocket::SendRequest(const IpAddress& destination, std::uint16_t sequence, std::span<const std::uint8_t> data,
                             const IpOptionInformation& options)
{
    const EchoId id{destination, identifier_, sequence};
    return ApplyOptions(options) && (Send(id, data, MSG_DONTWAIT) || Send(id, data, MSG_DONTWAIT));
}

bool EchoSocket::Send(const EchoId& id, std::span<const std::uint8_t> data, int flags)
{
    SocketAddress to;
    if (!family_->ToSocketAddress(id.target, to)) return false;
    family_->BuildRequest(request_, id.identifier, id.sequence, data);
    const ssize_t sent = ::sendto(fd_, request_.data(), request_.size(), flags, reinterpret_cast<const sockaddr*>(&to),
                                  family_->addressSize);
    return sent == static_cast<ssize_t>(request_.size());
}

// Stray packets wake the wait but never stretch it (WaitReady).
EchoSocket::Received EchoSocket::AwaitReply(const EchoId& id, Clock::time_point deadline)
{
    while (WaitReady(fd_, POLLIN, deadline)) {
        Received packet = ReadPending(id, deadline);
        if (packet.verdict != icmp::Verdict::Unrelated) return packet;
    }
    return {};
}

// Reads everything that is queued, so that a burst of other traffic cannot
// crowd out the reply.
EchoSocket::Received EchoSocket::ReadPending(const EchoId& id, Clock::time_point deadline)
{
    Received packet;
    while (ReadPacket(packet)) {
        if (packet.arrived > deadline) return {};
        packet.verdict = family_->Classify(packet.message, packet.source, packet.destination, id);
        if (packet.verdict != icmp::Verdict::Unrelated) return packet;
    }
    packet = {};
    if (kind_ == EchoSocketKind::Datagram && ReadQueuedError(&id)) packet.verdict = icmp::Verdict::Error;
    return packet;
}

void EchoSocket::Drain()
{
    Received ignored;
    while (ReadPacket(ignored)) {
    }
    if (kind_ == EchoSocketKind::Datagram) ReadQueuedError(nullptr);
}

}  // namespace vigil
