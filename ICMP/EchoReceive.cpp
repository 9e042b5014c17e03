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
    QueuedError error;
    while (ReadError(error))
        if (id && error.echoError && family_->QuotesRequest(error.quoted, error.destination, *id)) return true;
    return false;
}

// False when no error is queued.
bool EchoSocket::ReadError(QueuedError& error)
{
    Message message(incoming_);
    const ssize_t size = ::recvmsg(fd_, &message.header, MSG_ERRQUEUE | MSG_DONTWAIT);
    if (size < 0) return false;
    error.echoError = IsEchoError(message.header, *family_);
    error.quoted = std::span<const std::uint8_t>(incoming_).first(static_cast<std::size_t>(size));
    error.destination = family_->FromSocketAddress(message.from);
    error.arrived = Clock::now();
    return true;
}

// Reads until a whole round finds nothing: an error that a ping socket
// reports fails the next ordinary read once, until its queue is read.
void EchoSocket::ReadArrivals(std::vector<EchoArrival>& arrivals)
{
    for (bool more = true; more;) {
        more = false;
        Received packet;
        while (ReadPacket(packet)) {
            more = true;
            if (const auto arrival = ArrivalOf(packet)) arrivals.push_back(*arrival);
        }
        QueuedError error;
        while (kind_ == EchoSocketKind::Datagram && ReadError(error)) {
            more = true;
            if (const auto arrival = ArrivalOf(error)) arrivals.push_back(*arrival);
        }
    }
}

// Every reply, with whether it passed the checks; an error only when it
// quotes a request of ours, found by its identifier.
std::optional<EchoArrival> EchoSocket::ArrivalOf(const Received& packet) const
{
    const std::span<const std::uint8_t> message = packet.message;
    if (message.size() < icmp::HeaderSize) return std::nullopt;
    if (message[0] == family_->types.echoReply) {
        const std::uint16_t sequence = icmp::ReadWord(message, 6);
        const EchoId id{packet.source, identifier_, sequence};
        const bool passed =
            family_->Classify(message, packet.source, packet.destination, id) == icmp::Verdict::Reply;
        return EchoArrival{EchoArrival::Kind::Reply, packet.source, icmp::ReadWord(message, 4), sequence,
                           packet.arrived, passed};
    }
    EchoId quoted;
    if (!family_->QuotedRequest(message.subspan(icmp::HeaderSize), quoted) || quoted.identifier != identifier_ ||
        family_->Classify(message, packet.source, packet.destination, quoted) != icmp::Verdict::Error)
        return std::nullopt;
    return EchoArrival{EchoArrival::Kind::Error, quoted.target, quoted.identifier, quoted.sequence, packet.arrived, true};
}

std::optional<EchoArrival> EchoSocket::ArrivalOf(const QueuedError& error) const
{
    EchoId quoted;
    if (!error.echoError || !icmp::QuotedEcho(error.quoted, error.destination, family_->types, quoted) ||
        quoted.identifier != identifier_)
        return std::nullopt;
    return EchoArrival{EchoArrival::Kind::Error, quoted.target, quoted.identifier, quoted.sequence, error.arrived, true};
}

}  // namespace vigil
