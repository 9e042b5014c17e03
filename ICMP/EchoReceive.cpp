// Reading what arrives on the echo service's socket.
#include "ICMP/EchoSocket.h"

#include <linux/errqueue.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace vigil {
namespace {

// Room for the error record that comes with a queued error.
constexpr std::size_t ControlBytes = 256;

struct Message {
    sockaddr_in from{};
    iovec data{};
    alignas(cmsghdr) std::uint8_t control[ControlBytes];
    msghdr header{};

    explicit Message(std::span<std::uint8_t> buffer)
    {
        data = {buffer.data(), buffer.size()};
        header.msg_name = &from;
        header.msg_namelen = sizeof from;
        header.msg_iov = &data;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof control;
    }
};

const sock_extended_err* QueuedError(msghdr& header)
{
    for (cmsghdr* item = CMSG_FIRSTHDR(&header); item; item = CMSG_NXTHDR(&header, item))
        if (item->cmsg_level == IPPROTO_IP && item->cmsg_type == IP_RECVERR)
            return reinterpret_cast<const sock_extended_err*>(CMSG_DATA(item));
    return nullptr;
}

bool IsEchoError(const sock_extended_err* error)
{
    return error && error->ee_origin == SO_EE_ORIGIN_ICMP &&
           (error->ee_type == icmp::DestinationUnreachable || error->ee_type == icmp::TimeExceeded);
}

}  // namespace

// False when nothing more is queued.
bool EchoSocket::ReadPacket(Received& packet)
{
    Message message(incoming_);
    const ssize_t size = ::recvmsg(fd_, &message.header, MSG_DONTWAIT);
    if (size < 0) return false;
    packet = {};
    packet.arrived = Clock::now();
    const auto bytes = std::span<const std::uint8_t>(incoming_).first(static_cast<std::size_t>(size));
    if (kind_ == EchoSocketKind::Datagram) {
        packet.message = bytes;
        packet.source = message.from.sin_addr.s_addr;
        return true;
    }
    icmp::IpPacket ip;
    if (!icmp::ParseIpPacket(bytes, ip)) return true;  // malformed: an empty message matches nothing
    packet.message = ip.icmp;
    packet.source = ip.source;
    return true;
}

bool EchoSocket::ReadQueuedError(const icmp::EchoMatch* match)
{
    for (;;) {
        Message message(incoming_);
        const ssize_t size = ::recvmsg(fd_, &message.header, MSG_ERRQUEUE | MSG_DONTWAIT);
        if (size < 0) return false;
        const auto quoted = std::span<const std::uint8_t>(incoming_).first(static_cast<std::size_t>(size));
        if (match && IsEchoError(QueuedError(message.header)) &&
            icmp::QuotesRequest(quoted, message.from.sin_addr.s_addr, *match))
            return true;
    }
}

}  // namespace vigil
