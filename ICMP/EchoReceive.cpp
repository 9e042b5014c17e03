// Reading what arrives on the echo service's socket.
#include "ICMP/EchoSocket.h"

#include "ICMP/EchoFamily.h"

#include <cstring>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace vigil {
namespace {

// Room for the error record of a queued error and a packet's information.
constexpr std::size_t ControlBytes = 256;

struct Message {
    SocketAddress from{};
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

bool IsEchoError(msghdr& header, const EchoFamily& family)
{
    const cmsghdr* item = FindControl(header, family.ipLevel, family.errorQueueOption);
    if (!item) return false;
    sock_extended_err error;
    std::memcpy(&error, CMSG_DATA(item), sizeof error);
    return error.ee_origin == family.errorOrigin &&
           (error.ee_type == family.types.destinationUnreachable || error.ee_type == family.types.timeExceeded);
}

}  // namespace

const cmsghdr* FindControl(msghdr& header, int level, int type)
{
    for (cmsghdr* item = CMSG_FIRSTHDR(&header); item; item = CMSG_NXTHDR(&header, item))
        if (item->cmsg_level == level && item->cmsg_type == type) return item;
    return nullptr;
}

// False when nothing more is queued. A raw socket may give the message
// inside its IP packet; a ping socket gives the message alone.
bool EchoSocket::ReadPacket(Received& packet)
{
    Message message(incoming_);
    const ssize_t size = ::recvmsg(fd_, &message.header, MSG_DONTWAIT);
    if (size < 0) return false;
    packet = {};
    packet.arrived = Clock::now();
    const auto bytes = std::span<const std::uint8_t>(incoming_).first(static_cast<std::size_t>(size));
    packet.source = family_->FromSocketAddress(message.from);
    packet.destination = family_->OwnAddress(message.header);
    packet.message = kind_ == EchoSocketKind::Raw ? family_->RawMessage(bytes, packet.source) : bytes;
    return true;
}

bool EchoSocket::ReadQueuedError(const EchoId* id)
{
    for (;;) {
        Message message(incoming_);
        const ssize_t size = ::recvmsg(fd_, &message.header, MSG_ERRQUEUE | MSG_DONTWAIT);
        if (size < 0) return false;
        const auto quoted = std::span<const std::uint8_t>(incoming_).first(static_cast<std::size_t>(size));
        if (id && IsEchoError(message.header, *family_) &&
            family_->QuotesRequest(quoted, family_->FromSocketAddress(message.from), *id))
            return true;
    }
}

}  // namespace vigil
