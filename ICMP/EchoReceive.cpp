// Reading what arrives on the echo service's socket.
#include "ICMP/EchoSocket.h"

#include "ICMP/EchoFamily.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace vigil {
namespace {

using Clock = std::chrono::steady_clock;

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

// The steady clock and the wall clock read as at one moment: an interrupt
// between two reads would move every arrival by its length, enough to put a
// reply before its request. The read is taken again when it straddled more
// than Together, and the closest of a few is kept, at its middle.
void ReadBothClocks(Clock::time_point& steady, timespec& wall)
{
    constexpr Clock::duration Together = std::chrono::microseconds(2);
    Clock::duration closest = Clock::duration::max();
    for (int attempt = 0; attempt < 4 && closest > Together; ++attempt) {
        timespec read;
        const Clock::time_point before = Clock::now();
        ::clock_gettime(CLOCK_REALTIME, &read);
        const Clock::duration straddled = Clock::now() - before;
        if (straddled >= closest) continue;
        closest = straddled;
        steady = before + straddled / 2;
        wall = read;
    }
}

// Turns the system's receive stamps (SO_TIMESTAMPNS, on the wall clock)
// into steady time, at one moment after a read. Nothing can have arrived
// before emptyAt, when the socket was last found empty, nor after now: a
// stamp outside that span means that the wall clock was set meanwhile, and
// the arrival is then taken as now, as is one without a stamp.
class ArrivalClock {
public:
    explicit ArrivalClock(Clock::time_point emptyAt) : emptyAt_(emptyAt) { ReadBothClocks(now_, wallNow_); }

    Clock::time_point ArrivalOf(msghdr& header) const
    {
        const cmsghdr* item = FindControl(header, SOL_SOCKET, SCM_TIMESTAMPNS);
        if (!item) return now_;
        timespec stamp;
        std::memcpy(&stamp, CMSG_DATA(item), sizeof stamp);
        const std::chrono::nanoseconds age((wallNow_.tv_sec - stamp.tv_sec) * 1'000'000'000LL +
                                           (wallNow_.tv_nsec - stamp.tv_nsec));
        const Clock::time_point arrived = now_ - std::chrono::duration_cast<Clock::duration>(age);
        return arrived > now_ || arrived < emptyAt_ ? now_ : arrived;
    }

private:
    Clock::time_point emptyAt_;
    Clock::time_point now_;
    timespec wallNow_{};
};

}  // namespace

EchoSocket::ReceiveBatch::ReceiveBatch() : bytes_(Size * Room), control_(Size * ControlBytes)
{
}

int EchoSocket::ReceiveBatch::Read(int fd)
{
    for (std::size_t i = 0; i < Size; ++i) {
        data_[i] = {bytes_.data() + i * Room, Room};
        msghdr& header = headers[i].msg_hdr;
        header = {};
        header.msg_name = &from_[i];
        header.msg_namelen = sizeof from_[i];
        header.msg_iov = &data_[i];
        header.msg_iovlen = 1;
        header.msg_control = control_.data() + i * ControlBytes;
        header.msg_controllen = ControlBytes;
    }
    return ::recvmmsg(fd, headers.data(), Size, MSG_DONTWAIT, nullptr);
}

std::span<const std::uint8_t> EchoSocket::ReceiveBatch::Bytes(int i) const
{
    return std::span<const std::uint8_t>(bytes_).subspan(static_cast<std::size_t>(i) * Room, Room);
}

const cmsghdr* FindControl(msghdr& header, int level, int type)
{
    for (cmsghdr* item = CMSG_FIRSTHDR(&header); item; item = CMSG_NXTHDR(&header, item))
        if (item->cmsg_level == level && item->cmsg_type == type) return item;
    return nullptr;
}

// False when nothing more is queued.
bool EchoSocket::ReadPacket(Received& packet)
{
    Message message(incoming_);
    const ssize_t size = ::recvmsg(fd_, &message.header, MSG_DONTWAIT);
    if (size < 0) return false;
    const auto bytes = std::span<const std::uint8_t>(incoming_).first(static_cast<std::size_t>(size));
    packet = ToReceived(message.header, bytes, Clock::now());
    return true;
}

// A raw socket may give the message inside its IP packet; a ping socket
// gives the message alone.
EchoSocket::Received EchoSocket::ToReceived(msghdr& header, std::span<const std::uint8_t> bytes,
                                            Clock::time_point arrived) const
{
    Received packet;
    packet.arrived = arrived;
    packet.source = family_->FromSocketAddress(*static_cast<const SocketAddress*>(header.msg_name));
    packet.destination = family_->OwnAddress(header);
    packet.message = kind_ == EchoSocketKind::Raw ? family_->RawMessage(bytes, packet.source) : bytes;
    return packet;
}

bool EchoSocket::ReadQueuedError(const EchoId* id)
{
    QueuedError error;
    while (ReadError(error, Clock::time_point::min()))
        if (id && error.echoError && family_->QuotesRequest(error.quoted, error.destination, *id)) return true;
    return false;
}

// False when no error is queued.
bool EchoSocket::ReadError(QueuedError& error, Clock::time_point emptyAt)
{
    Message message(incoming_);
    const ssize_t size = ::recvmsg(fd_, &message.header, MSG_ERRQUEUE | MSG_DONTWAIT);
    if (size < 0) return false;
    error.echoError = IsEchoError(message.header, *family_);
    error.quoted = std::span<const std::uint8_t>(incoming_).first(static_cast<std::size_t>(size));
    error.destination = family_->FromSocketAddress(message.from);
    error.arrived = ArrivalClock(emptyAt).ArrivalOf(message.header);
    return true;
}

// Each read takes a batch of datagrams; what did not fit its room
// (MSG_TRUNC) is no reply of ours. A socket reports an error that came for
// an earlier request to the next read once, which then fails: the read goes
// on, and a ping socket's error queue is read after it.
void EchoSocket::ReadArrivals(std::vector<EchoArrival>& arrivals, bool errorQueued, Clock::time_point emptyAt)
{
    if (!batch_) batch_ = std::make_unique<ReceiveBatch>();
    for (int failures = 0;;) {
        const int count = batch_->Read(fd_);
        if (count < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || ++failures > 1) break;
            errorQueued = true;
            continue;
        }
        const ArrivalClock clock(emptyAt);
        for (int i = 0; i < count; ++i) {
            mmsghdr& read = batch_->headers[static_cast<std::size_t>(i)];
            if (read.msg_hdr.msg_flags & MSG_TRUNC) continue;
            const auto bytes = batch_->Bytes(i).first(read.msg_len);
            if (const auto arrival = ArrivalOf(ToReceived(read.msg_hdr, bytes, clock.ArrivalOf(read.msg_hdr))))
                arrivals.push_back(*arrival);
        }
        if (count < static_cast<int>(ReceiveBatch::Size)) break;
    }
    if (errorQueued) ReadQueuedErrors(arrivals, emptyAt);
}

void EchoSocket::ReadQueuedErrors(std::vector<EchoArrival>& arrivals, Clock::time_point emptyAt)
{
    QueuedError error;
    while (kind_ == EchoSocketKind::Datagram && ReadError(error, emptyAt))
        if (const auto arrival = ArrivalOf(error)) arrivals.push_back(*arrival);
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
