// One echo: send the request, then wait for its reply until one deadline.
#include "ICMP/EchoSocket.h"

#include "ICMP/Icmp6Message.h"
#include "ICMP/RoundTripTime.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace vigil {
namespace {

using namespace std::chrono;

// The kernel lets a poll overrun its time-out by 0.1 % of it (3 ms of
// 3 s); waits of at most this length keep the overrun below 0.1 ms.
constexpr milliseconds LongestWait(100);

timespec ToTimespec(steady_clock::duration left)
{
    const auto whole = duration_cast<seconds>(left);
    return {static_cast<time_t>(whole.count()), static_cast<long>(duration_cast<nanoseconds>(left - whole).count())};
}

void StoreReply(EchoReply& reply, const IpAddress& source, std::uint32_t roundTripTime,
                std::span<const std::uint8_t> data)
{
    const std::size_t stored = std::min(data.size(), reply.Data.size());
    reply.Address = source;
    reply.RoundTripTime = roundTripTime;
    reply.DataSize = static_cast<std::uint16_t>(stored);
    std::copy_n(data.begin(), stored, reply.Data.begin());
}

int MtuDiscovery(const IpOptionInformation& options)
{
    return (options.Flags & IpFlagDontFragment) ? IP_PMTUDISC_DO : IP_PMTUDISC_DONT;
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
    const Match match{destination, identifier_, ++sequence_};
    const Clock::time_point sent = Clock::now();
    if (!Send(match, data)) return false;
    const Received received = AwaitReply(match, sent + timeOut);
    if (received.verdict != icmp::Verdict::Reply) return false;
    StoreReply(reply, received.source, WholeMilliseconds(received.arrived - sent), icmp::EchoData(received.message));
    return true;
}

bool EchoSocket::ApplyOptions(const IpOptionInformation& options)
{
    if (optionsApplied_ && SameHeaderSettings(options, applied_)) return true;
    if (family_ == IpFamily::V6) return ApplyIpv6Options(options);
    const int ttl = options.Ttl ? options.Ttl : -1;  // -1: the system's default
    const int tos = options.Tos;
    const int discovery = MtuDiscovery(options);
    optionsApplied_ = ::setsockopt(fd_, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) == 0 &&
                      ::setsockopt(fd_, IPPROTO_IP, IP_TOS, &tos, sizeof tos) == 0 &&
                      ::setsockopt(fd_, IPPROTO_IP, IP_MTU_DISCOVER, &discovery, sizeof discovery) == 0;
    applied_ = options;
    return optionsApplied_;
}

// The counterparts of the IPv4 settings: hop limit, traffic class and
// don't-fragment.
bool EchoSocket::ApplyIpv6Options(const IpOptionInformation& options)
{
    const int hops = options.Ttl ? options.Ttl : -1;
    const int trafficClass = options.Tos;
    const int dontFragment = (options.Flags & IpFlagDontFragment) ? 1 : 0;
    optionsApplied_ = ::setsockopt(fd_, IPPROTO_IPV6, IPV6_UNICAST_HOPS, &hops, sizeof hops) == 0 &&
                      ::setsockopt(fd_, IPPROTO_IPV6, IPV6_TCLASS, &trafficClass, sizeof trafficClass) == 0 &&
                      ::setsockopt(fd_, IPPROTO_IPV6, IPV6_DONTFRAG, &dontFragment, sizeof dontFragment) == 0;
    applied_ = options;
    return optionsApplied_;
}

bool EchoSocket::Send(const Match& match, std::span<const std::uint8_t> data)
{
    ssize_t sent;
    if (family_ == IpFamily::V6) {
        // Only a ping socket refuses a link-local address without its zone;
        // a raw socket would send it out of any interface.
        if (IsLinkLocal(match.target) && match.target.scope == 0) return false;
        icmp6::BuildEchoRequest(request_, match.identifier, match.sequence, data);
        sockaddr_in6 to{};
        to.sin6_family = AF_INET6;
        std::memcpy(to.sin6_addr.s6_addr, match.target.bytes.data(), 16);
        to.sin6_scope_id = match.target.scope;
        sent = ::sendto(fd_, request_.data(), request_.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    } else {
        icmp::BuildEchoRequest(request_, match.identifier, match.sequence, data);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = match.target.V4Address();
        sent = ::sendto(fd_, request_.data(), request_.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    return sent == static_cast<ssize_t>(request_.size());
}

// Stray packets wake the wait but never stretch it: the time left is
// recomputed from the one deadline after every wake-up.
EchoSocket::Received EchoSocket::AwaitReply(const Match& match, Clock::time_point deadline)
{
    for (;;) {
        const Clock::duration left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) return {};
        const timespec wait = ToTimespec(std::min<Clock::duration>(left, LongestWait));
        pollfd socket{fd_, POLLIN, 0};
        const int ready = ::ppoll(&socket, 1, &wait, nullptr);
        if (ready < 0 && errno != EINTR) return {};
        if (ready <= 0) continue;
        Received packet = ReadPending(match, deadline);
        if (packet.verdict != icmp::Verdict::Unrelated) return packet;
    }
}

// Reads everything that is queued, so that a burst of other traffic cannot
// crowd out the reply.
EchoSocket::Received EchoSocket::ReadPending(const Match& match, Clock::time_point deadline)
{
    Received packet;
    while (ReadPacket(packet)) {
        if (packet.arrived > deadline) return {};
        packet.verdict = Classify(packet, match);
        if (packet.verdict != icmp::Verdict::Unrelated) return packet;
    }
    packet = {};
    if (kind_ == EchoSocketKind::Datagram && ReadQueuedError(&match)) packet.verdict = icmp::Verdict::Error;
    return packet;
}

icmp::Verdict EchoSocket::Classify(const Received& packet, const Match& match) const
{
    if (family_ == IpFamily::V6)
        return icmp6::Classify(packet.message, packet.source, packet.destination,
                               {match.target, match.identifier, match.sequence});
    return icmp::Classify(packet.message, packet.source.V4Address(),
                          {match.target.V4Address(), match.identifier, match.sequence});
}

void EchoSocket::Drain()
{
    Received ignored;
    while (ReadPacket(ignored)) {
    }
    if (kind_ == EchoSocketKind::Datagram) ReadQueuedError(nullptr);
}

}  // namespace vigil
