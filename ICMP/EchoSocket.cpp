// One echo: send the request, then wait for its reply until one deadline.
#include "ICMP/EchoSocket.h"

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

void StoreReply(std::span<std::byte> buffer, std::uint32_t source, std::uint32_t roundTripTime,
                std::span<const std::uint8_t> data, const IpOptionInformation& options)
{
    const std::size_t stored = std::min({data.size(), buffer.size() - sizeof(EchoReplyRecord), std::size_t{0xFFFF}});
    EchoReplyRecord record;
    record.Address = source;
    record.RoundTripTime = roundTripTime;
    record.DataSize = static_cast<std::uint16_t>(stored);
    record.Data = buffer.data() + sizeof record;
    record.Options = options;
    std::memcpy(buffer.data(), &record, sizeof record);
    std::memcpy(record.Data, data.data(), stored);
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

std::uint32_t EchoSocket::SendEcho(std::uint32_t destination, std::span<const std::uint8_t> data,
                                   const IpOptionInformation& options, std::span<std::byte> replyBuffer,
                                   std::chrono::milliseconds timeOut)
{
    if (replyBuffer.size() < sizeof(EchoReplyRecord) || !ApplyOptions(options)) return 0;
    Drain();
    const icmp::EchoMatch match{destination, identifier_, ++sequence_};
    const Clock::time_point sent = Clock::now();
    if (!Send(destination, match, data)) return 0;
    const Received reply = AwaitReply(match, sent + timeOut);
    if (reply.verdict != icmp::Verdict::Reply) return 0;
    StoreReply(replyBuffer, reply.source, WholeMilliseconds(reply.arrived - sent), icmp::EchoData(reply.message),
               reply.options);
    return 1;
}

bool EchoSocket::ApplyOptions(const IpOptionInformation& options)
{
    if (optionsApplied_ && SameHeaderSettings(options, applied_)) return true;
    const int ttl = options.Ttl ? options.Ttl : -1;  // -1: the system's default
    const int tos = options.Tos;
    const int discovery = MtuDiscovery(options);
    optionsApplied_ = ::setsockopt(fd_, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) == 0 &&
                      ::setsockopt(fd_, IPPROTO_IP, IP_TOS, &tos, sizeof tos) == 0 &&
                      ::setsockopt(fd_, IPPROTO_IP, IP_MTU_DISCOVER, &discovery, sizeof discovery) == 0;
    applied_ = options;
    return optionsApplied_;
}

bool EchoSocket::Send(std::uint32_t destination, const icmp::EchoMatch& match, std::span<const std::uint8_t> data)
{
    icmp::BuildEchoRequest(request_, match.identifier, match.sequence, data);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = destination;
    const ssize_t sent =
        ::sendto(fd_, request_.data(), request_.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    return sent == static_cast<ssize_t>(request_.size());
}

// Stray packets wake the wait but never stretch it: the time left is
// recomputed from the one deadline after every wake-up.
EchoSocket::Received EchoSocket::AwaitReply(const icmp::EchoMatch& match, Clock::time_point deadline)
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
EchoSocket::Received EchoSocket::ReadPending(const icmp::EchoMatch& match, Clock::time_point deadline)
{
    Received packet;
    while (ReadPacket(packet)) {
        if (packet.arrived > deadline) return {};
        packet.verdict = icmp::Classify(packet.message, packet.source, match);
        if (packet.verdict != icmp::Verdict::Unrelated) return packet;
    }
    packet = {};
    if (kind_ == EchoSocketKind::Datagram && ReadQueuedError(&match)) packet.verdict = icmp::Verdict::Error;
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
