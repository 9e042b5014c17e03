// A faulty echo responder for the private test network. It runs inside a
// network namespace whose kernel ignores echo requests and answers them
// itself, in the one way its mode says, over IPv4 and over IPv6. Two modes
// serve other protocols: a name server that never answers, and a TCP port
// that accepts every connection and closes it at once.
#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <linux/icmp.h>
#include <netinet/icmp6.h>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;
using std::chrono::milliseconds;

// Used as the fixed header size of the IPv4 packets built here and as the least a received IPv4
// request must hold; received headers may be longer, as ReadRequest reads their length from the
// packet.
constexpr std::size_t IpHeaderSize = 20;
constexpr std::size_t Ip6HeaderSize = 40;
// An error quotes at most this many bytes of the request, so with the 8-byte ICMP header and a
// 20-byte IPv4 header an IPv4 error packet is 576 bytes at most.
constexpr std::size_t QuoteLimit = 548;

// Addresses are kept as their bytes in network order: 4 for IPv4, 16 for IPv6.
struct Request {
    // The requester's address: every reply and error is addressed to it, and its length decides
    // the family through v6().
    Bytes from;
    // The address the request was sent to, used as the reply's source unless a mode gives another.
    Bytes to;
    // For IPv4 the packet exactly as received; for IPv6 a packet rebuilt by ReadRequest6 around
    // the received message. ErrorQuoting quotes from it.
    Bytes ip;    // the whole request packet
    Bytes icmp;  // its ICMP message
    // The family rests on from being 4 or 16 bytes long, which both readers ensure.
    bool v6() const { return from.size() == 16; }
};

// A complete IP packet, header included, and the destination that sendto needs for it; the family
// of the socket used is chosen by the length of to.
struct Outgoing {
    Bytes to;
    Bytes packet;
};

// Packets waiting for their send time, earliest first; equal times keep their insertion order, so
// the two replies of duplicate, both due at once, leave in the order they were scheduled.
std::multimap<Clock::time_point, Outgoing> pending;

[[noreturn]] void Fail(const char* what)
{
    std::perror(what);
    std::exit(1);
}

// Internet checksum: adds the bytes as big-endian 16-bit words onto the starting sum, pads an odd
// last byte with a zero low byte, folds the carries back in and complements. Example: bytes 08 00
// 00 01 sum to 0x0801, giving 0xF7FE.
std::uint16_t Checksum(const Bytes& bytes, std::uint32_t sum = 0)
{
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) sum += bytes[i] << 8 | bytes[i + 1];
    if (bytes.size() % 2) sum += bytes.back() << 8;
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

// The part of an ICMPv6 checksum that the IPv6 pseudo-header adds.
std::uint32_t PseudoHeaderSum(const Bytes& from, const Bytes& to, std::size_t length)
{
    // Each address adds eight words, then the message length and next-header value 58; the sum is
    // left unfolded because Checksum folds whatever it is given.
    std::uint32_t sum = 0;
    for (const Bytes* address : {&from, &to})
        for (std::size_t i = 0; i < 16; i += 2) sum += (*address)[i] << 8 | (*address)[i + 1];
    return sum + static_cast<std::uint32_t>(length) + IPPROTO_ICMPV6;
}

// Writes big-endian; at and at + 1 must already lie inside bytes.
void Put16(Bytes& bytes, std::size_t at, std::uint16_t value)
{
    bytes[at] = static_cast<std::uint8_t>(value >> 8);
    bytes[at + 1] = static_cast<std::uint8_t>(value);
}

std::uint16_t Get16(const Bytes& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

// The checksum field, bytes 2 and 3, is zeroed first so the old value is not summed. An IPv6
// checksum covers the pseudo-header of the given addresses, an IPv4 one the message alone, so the
// addresses must be the ones the packet will carry.
void SetChecksum(Bytes& icmp, const Bytes& from, const Bytes& to)
{
    Put16(icmp, 2, 0);
    Put16(icmp, 2, from.size() == 16 ? Checksum(icmp, PseudoHeaderSum(from, to, icmp.size())) : Checksum(icmp));
}

// An IPv4 packet around icmp; the kernel fills in identification and header checksum.
Bytes IpPacket(const Bytes& from, const Bytes& to, const Bytes& icmp)
{
    Bytes packet(IpHeaderSize + icmp.size(), 0);
    // Version 4 with a header of five 32-bit words, matching IpHeaderSize.
    packet[0] = 0x45;
    // The total length counts header and message, unlike the IPv6 payload length.
    Put16(packet, 2, static_cast<std::uint16_t>(IpHeaderSize + icmp.size()));
    packet[8] = 64;
    packet[9] = IPPROTO_ICMP;
    std::copy(from.begin(), from.end(), packet.begin() + 12);
    std::copy(to.begin(), to.end(), packet.begin() + 16);
    std::copy(icmp.begin(), icmp.end(), packet.begin() + IpHeaderSize);
    return packet;
}

// An IPv6 packet around an ICMPv6 message, hop limit 64.
Bytes Ip6Packet(const Bytes& from, const Bytes& to, const Bytes& icmp)
{
    // Traffic class and flow label stay zero.
    Bytes packet(Ip6HeaderSize + icmp.size(), 0);
    packet[0] = 0x60;
    // The payload length counts only the ICMPv6 message, without the 40-byte header.
    Put16(packet, 4, static_cast<std::uint16_t>(icmp.size()));
    packet[6] = IPPROTO_ICMPV6;
    packet[7] = 64;
    std::copy(from.begin(), from.end(), packet.begin() + 8);
    std::copy(to.begin(), to.end(), packet.begin() + 24);
    std::copy(icmp.begin(), icmp.end(), packet.begin() + Ip6HeaderSize);
    return packet;
}

// Sends icmp back to the requester after the delay, from another source
// when given one; checksummed for the addresses it travels with, then
// broken on purpose when asked.
void Schedule(const Request& request, milliseconds after, Bytes icmp, const Bytes& from = {},
              bool breakChecksum = false)
{
    // The checksum is computed for the source actually written into the packet, so a forged IPv6
    // source still carries a correct checksum.
    const Bytes& source = from.empty() ? request.to : from;
    SetChecksum(icmp, source, request.from);
    // Flipping the low byte after the sum is set makes the stored checksum differ from the correct
    // one in every case.
    if (breakChecksum) icmp[3] ^= 0xFF;
    Bytes packet = request.v6() ? Ip6Packet(source, request.from, icmp) : IpPacket(source, request.from, icmp);
    // Queued by due time and sent later by SendDue.
    pending.emplace(Clock::now() + after, Outgoing{request.from, std::move(packet)});
}

// Copies the request's message, so identifier, sequence and payload match it; only the type
// changes before change runs, and the checksum is left for Schedule to recompute.
Bytes Reply(const Request& request, const std::function<void(Bytes&)>& change = {})
{
    Bytes icmp = request.icmp;
    icmp[0] = request.v6() ? ICMP6_ECHO_REPLY : ICMP_ECHOREPLY;
    if (change) change(icmp);
    return icmp;
}

// An ICMP error quoting the request, the quoted sequence moved by shift.
Bytes ErrorQuoting(const Request& request, std::uint8_t type, std::uint8_t code, int shift = 0)
{
    // The quote is a prefix of the request packet, cut at QuoteLimit.
    Bytes quoted(request.ip.begin(), request.ip.begin() + static_cast<long>(std::min(request.ip.size(), QuoteLimit)));
    // The echo sequence sits 6 bytes into the echo message, after type, code, checksum and
    // identifier. Example: an IPv4 request with a 20-byte header has it at 26, an IPv6 one at 46.
    const std::size_t sequenceAt = (request.v6() ? Ip6HeaderSize : (quoted[0] & 0x0F) * 4u) + 6;
    // The 16-bit cast wraps the shifted value: sequence 65535 with shift 1 becomes 0.
    Put16(quoted, sequenceAt, static_cast<std::uint16_t>(Get16(quoted, sequenceAt) + shift));
    // An error header of type, code, checksum and four zero bytes, followed by the quote.
    Bytes icmp(8 + quoted.size(), 0);
    icmp[0] = type;
    icmp[1] = code;
    std::copy(quoted.begin(), quoted.end(), icmp.begin() + 8);
    return icmp;
}

Bytes Unreachable(const Request& request, int shift = 0)
{
    return request.v6() ? ErrorQuoting(request, ICMP6_DST_UNREACH, ICMP6_DST_UNREACH_ADDR, shift)
                        : ErrorQuoting(request, ICMP_DEST_UNREACH, ICMP_HOST_UNREACH, shift);
}

Bytes TimeExceeded(const Request& request)
{
    return request.v6() ? ErrorQuoting(request, ICMP6_TIME_EXCEEDED, ICMP6_TIME_EXCEED_TRANSIT)
                        : ErrorQuoting(request, ICMP_TIME_EXCEEDED, ICMP_EXC_TTL);
}

// IPv6 is tried first, then IPv4; the resulting length, 16 or 4, is what the rest of the code
// reads as the family. Text that is neither ends the program.
Bytes AddressBytes(const char* text)
{
    Bytes address(16);
    if (inet_pton(AF_INET6, text, address.data()) == 1) return address;
    address.resize(4);
    if (inet_pton(AF_INET, text, address.data()) == 1) return address;
    Fail("wrong-source needs an address");
}

// The sequence is bytes 6 and 7 of an echo message; the cast wraps 65535 to 0.
void NextSequence(Bytes& icmp)
{
    Put16(icmp, 6, static_cast<std::uint16_t>(Get16(icmp, 6) + 1));
}

using Mode = std::function<void(const Request&)>;

// value and extra are the second and third arguments or null; number is 0 without a value. Each
// returned handler takes one request and schedules zero or more packets for it.
Mode ModeFor(const std::string& name, const char* value, const char* extra)
{
    const int number = value ? std::atoi(value) : 0;
    if (name == "delay") return [number](const Request& r) { Schedule(r, milliseconds(number), Reply(r)); };
    if (name == "wrong-source") {
        // One forged source of each family: "wrong-source 10.0.5.3 fd00:0:0:5::3".
        const Bytes source = AddressBytes(value ? value : "");
        // Both addresses are parsed here, so a wrong one stops the program before any request is
        // read.
        const Bytes source6 = AddressBytes(extra ? extra : "");
        return [source, source6](const Request& r) {
            Schedule(r, milliseconds(0), Reply(r), r.v6() ? source6 : source);
        };
    }
    if (name == "wrong-sequence") return [](const Request& r) { Schedule(r, milliseconds(0), Reply(r, NextSequence)); };
    if (name == "wrong-id")
        return [](const Request& r) {
            // The identifier is bytes 4 and 5; the sum is narrowed to 16 bits on the way to Put16,
            // so 65535 becomes 0.
            Schedule(r, milliseconds(0), Reply(r, [](Bytes& icmp) { Put16(icmp, 4, Get16(icmp, 4) + 1); }));
        };
    if (name == "bad-checksum")
        return [](const Request& r) { Schedule(r, milliseconds(0), Reply(r), {}, true); };
    if (name == "other-payload")
        return [](const Request& r) {
            Schedule(r, milliseconds(0), Reply(r, [](Bytes& icmp) {
                // Every payload byte after the 8-byte header is inverted, so each differs while
                // the length stays the same.
                for (std::size_t i = 8; i < icmp.size(); ++i) icmp[i] ^= 0xFF;
            }));
        };
    if (name == "duplicate")
        return [seen = std::set<std::pair<std::string, std::uint16_t>>()](const Request& r) mutable {
            if (!seen.insert({std::string(r.from.begin(), r.from.end()), Get16(r.icmp, 4)}).second) return;
            Schedule(r, milliseconds(0), Reply(r));
            Schedule(r, milliseconds(0), Reply(r));
        };
    if (name == "unreachable")
        return [](const Request& r) { Schedule(r, milliseconds(0), Unreachable(r)); };
    if (name == "time-exceeded")
        return [](const Request& r) { Schedule(r, milliseconds(0), TimeExceeded(r)); };
    if (name == "error-then-reply")
        return [](const Request& r) {
            // The error quotes the sequence plus one, so it does not match the outstanding
            // request; the true reply follows 20 ms later.
            Schedule(r, milliseconds(0), Unreachable(r, 1));
            Schedule(r, milliseconds(20), Reply(r));
        };
    if (name == "stray")
        return [number](const Request& r) {
            // One reply every 10 ms from 0 through number: 25 gives replies at 0, 10 and 20 ms, 0
            // gives one, a negative number none. Each is a fresh copy of the request, so all carry
            // sequence plus one.
            for (int at = 0; at <= number; at += 10) Schedule(r, milliseconds(at), Reply(r, NextSequence));
        };
    // An unknown mode exits with the same status as a usage error.
    std::fprintf(stderr, "responder: unknown mode %s\n", name.c_str());
    std::exit(2);
}

// Non-blocking, so the caller's loop ends once the socket is empty; false also for short packets
// and anything but an echo request.
bool ReadRequest(int fd, Request& request)
{
    std::uint8_t buffer[65536];
    const ssize_t size = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (size < static_cast<ssize_t>(IpHeaderSize)) return false;
    // The header length comes from the packet's own length field, so IPv4 options are skipped; the
    // size must then cover at least the 8-byte echo header.
    const std::size_t headerSize = (buffer[0] & 0x0F) * 4u;
    if (static_cast<std::size_t>(size) < headerSize + 8 || buffer[headerSize] != ICMP_ECHO) return false;
    // Source and destination sit at bytes 12 to 15 and 16 to 19 of the IPv4 header.
    request.from.assign(buffer + 12, buffer + 16);
    request.to.assign(buffer + 16, buffer + 20);
    request.ip.assign(buffer, buffer + size);
    request.icmp.assign(buffer + headerSize, buffer + size);
    return true;
}

// An ICMPv6 echo request, without the IPv6 header that a raw socket
// leaves off; its addresses come from the sender and the packet's
// information, and the quoted header of an error is rebuilt from them.
bool ReadRequest6(int fd, Request& request)
{
    std::uint8_t buffer[65536];
    sockaddr_in6 from{};
    iovec data{buffer, sizeof buffer};
    alignas(cmsghdr) std::uint8_t control[256];
    msghdr header{&from, sizeof from, &data, 1, control, sizeof control, 0};
    const ssize_t size = recvmsg(fd, &header, MSG_DONTWAIT);
    if (size < 8 || buffer[0] != ICMP6_ECHO_REQUEST) return false;
    request.to.clear();
    // The destination address arrives only as IPV6_PKTINFO, which Respond turns on; a request
    // without it is dropped.
    for (cmsghdr* item = CMSG_FIRSTHDR(&header); item; item = CMSG_NXTHDR(&header, item))
        if (item->cmsg_level == IPPROTO_IPV6 && item->cmsg_type == IPV6_PKTINFO) {
            in6_pktinfo info;
            std::memcpy(&info, CMSG_DATA(item), sizeof info);
            request.to.assign(info.ipi6_addr.s6_addr, info.ipi6_addr.s6_addr + 16);
        }
    if (request.to.empty()) return false;
    request.from.assign(from.sin6_addr.s6_addr, from.sin6_addr.s6_addr + 16);
    request.icmp.assign(buffer, buffer + size);
    // The rebuilt packet gives ErrorQuoting the same layout as an IPv4 request, with Ip6HeaderSize
    // before the message.
    request.ip = Ip6Packet(request.from, request.to, request.icmp);
    return true;
}

// in and in6 receive the requests; out and out6 send the complete packets built here, headers
// included.
struct Sockets {
    int in;
    int out;
    int in6;
    int out6;
};

// Sends every packet whose time has come, earliest first; a send that fails is reported and the
// packet dropped, not retried.
void SendDue(const Sockets& sockets)
{
    while (!pending.empty() && pending.begin()->first <= Clock::now()) {
        const Outgoing& out = pending.begin()->second;
        ssize_t sent;
        if (out.to.size() == 16) {
            sockaddr_in6 to{};
            to.sin6_family = AF_INET6;
            std::memcpy(to.sin6_addr.s6_addr, out.to.data(), 16);
            sent = sendto(sockets.out6, out.packet.data(), out.packet.size(), 0, reinterpret_cast<sockaddr*>(&to),
                          sizeof to);
        } else {
            sockaddr_in to{};
            to.sin_family = AF_INET;
            std::memcpy(&to.sin_addr, out.to.data(), 4);
            sent = sendto(sockets.out, out.packet.data(), out.packet.size(), 0, reinterpret_cast<sockaddr*>(&to),
                          sizeof to);
        }
        if (sent < 0) std::perror("responder: sendto");
        pending.erase(pending.begin());
    }
}

// With nothing pending the wait is an hour, after which the loop just polls again; a time already
// past gives zero, so ppoll returns at once. Example: 1.5 s left gives {1, 500000000}.
timespec TimeUntilNext()
{
    if (pending.empty()) return {3600, 0};
    const auto left = std::max(pending.begin()->first - Clock::now(), Clock::duration::zero());
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    return {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

[[noreturn]] void Respond(const Mode& mode)
{
    const Sockets sockets{socket(AF_INET, SOCK_RAW, IPPROTO_ICMP), socket(AF_INET, SOCK_RAW, IPPROTO_RAW),
                          socket(AF_INET6, SOCK_RAW, IPPROTO_ICMPV6), socket(AF_INET6, SOCK_RAW, IPPROTO_RAW)};
    if (sockets.in < 0 || sockets.out < 0 || sockets.in6 < 0 || sockets.out6 < 0) Fail("responder: socket");
    // Set bits block a type, so all ICMP types but echo request are blocked.
    icmp_filter onlyRequests{~(1u << ICMP_ECHO)};
    if (setsockopt(sockets.in, SOL_RAW, ICMP_FILTER, &onlyRequests, sizeof onlyRequests) != 0)
        Fail("responder: filter");
    icmp6_filter onlyRequests6;
    ICMP6_FILTER_SETBLOCKALL(&onlyRequests6);
    ICMP6_FILTER_SETPASS(ICMP6_ECHO_REQUEST, &onlyRequests6);
    const int on = 1;
    // Without IPV6_RECVPKTINFO, ReadRequest6 would find no destination and drop every IPv6
    // request.
    if (setsockopt(sockets.in6, IPPROTO_ICMPV6, ICMP6_FILTER, &onlyRequests6, sizeof onlyRequests6) != 0 ||
        setsockopt(sockets.in6, IPPROTO_IPV6, IPV6_RECVPKTINFO, &on, sizeof on) != 0)
        Fail("responder: filter6");
    for (;;) {
        pollfd wait[] = {{sockets.in, POLLIN, 0}, {sockets.in6, POLLIN, 0}};
        const timespec left = TimeUntilNext();
        // On timeout or failure nothing is read, but due packets are still sent below.
        if (ppoll(wait, 2, &left, nullptr) > 0) {
            // Each loop drains its socket until a read fails; a request stopped early stays queued
            // and wakes the next ppoll.
            for (Request request; ReadRequest(sockets.in, request);) mode(request);
            for (Request request; ReadRequest6(sockets.in6, request);) mode(request);
        }
        // Runs after every wakeup, so each packet leaves on the first pass after its due time.
        SendDue(sockets);
    }
}

// A name server that never answers.
[[noreturn]] void SinkNameQueries()
{
    // IPv4 only; every query is read and dropped, so a client waits for its own timeout.
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(53);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) Fail("responder: bind 53");
    for (char query[512];;) recv(fd, query, sizeof query, 0);
}

// A TCP port of both families that accepts each connection and closes it;
// prints "ready" once it listens.
[[noreturn]] void AcceptAndClose(int port)
{
    const int fd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // With V6ONLY off, the one socket also accepts IPv4 connections as mapped addresses.
    const int off = 0;
    const int on = 1;
    sockaddr_in6 local{};
    local.sin6_family = AF_INET6;
    local.sin6_port = htons(static_cast<std::uint16_t>(port));
    if (fd < 0 || setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off) != 0 ||
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 || listen(fd, 128) != 0)
        Fail("responder: listen");
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        const int connection = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        // A failed accept is ignored and the loop goes on.
        if (connection >= 0) close(connection);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // The kernel sends SIGKILL to this process when its parent dies, so it does not outlive
    // whatever started it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: responder delay MS | wrong-source ADDRESS ADDRESS6 | wrong-sequence | wrong-id |\n"
                     "       bad-checksum | other-payload | duplicate | unreachable | time-exceeded |\n"
                     "       error-then-reply | stray MS | dns-sink | listen PORT\n");
        return 2;
    }
    const std::string name = argv[1];
    // Both of these never return, so only the echo modes reach Respond.
    if (name == "dns-sink") SinkNameQueries();
    // A missing port becomes 0.
    if (name == "listen") AcceptAndClose(argc > 2 ? std::atoi(argv[2]) : 0);
    // ModeFor rejects an unknown mode before any socket is opened.
    Respond(ModeFor(name, argc > 2 ? argv[2] : nullptr, argc > 3 ? argv[3] : nullptr));
}
