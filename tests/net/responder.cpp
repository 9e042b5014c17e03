// A faulty echo responder for the private test network. It runs inside a
// network namespace whose kernel ignores echo requests and answers them
// itself, in the one way its mode says.
#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <linux/icmp.h>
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

constexpr std::size_t IpHeaderSize = 20;
constexpr std::size_t QuoteLimit = 548;

struct Request {
    std::uint32_t from;  // network order
    std::uint32_t to;
    Bytes ip;    // the whole request packet
    Bytes icmp;  // its ICMP message
};

struct Outgoing {
    std::uint32_t to;
    Bytes packet;
};

std::multimap<Clock::time_point, Outgoing> pending;

[[noreturn]] void Fail(const char* what)
{
    std::perror(what);
    std::exit(1);
}

std::uint16_t Checksum(const Bytes& bytes)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) sum += bytes[i] << 8 | bytes[i + 1];
    if (bytes.size() % 2) sum += bytes.back() << 8;
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

void Put16(Bytes& bytes, std::size_t at, std::uint16_t value)
{
    bytes[at] = static_cast<std::uint8_t>(value >> 8);
    bytes[at + 1] = static_cast<std::uint8_t>(value);
}

std::uint16_t Get16(const Bytes& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

void SetChecksum(Bytes& icmp)
{
    Put16(icmp, 2, 0);
    Put16(icmp, 2, Checksum(icmp));
}

// An IPv4 packet around icmp; the kernel fills in identification and header checksum.
Bytes IpPacket(std::uint32_t from, std::uint32_t to, const Bytes& icmp)
{
    Bytes packet(IpHeaderSize + icmp.size(), 0);
    packet[0] = 0x45;
    Put16(packet, 2, static_cast<std::uint16_t>(IpHeaderSize + icmp.size()));
    packet[8] = 64;
    packet[9] = IPPROTO_ICMP;
    std::memcpy(&packet[12], &from, 4);
    std::memcpy(&packet[16], &to, 4);
    std::copy(icmp.begin(), icmp.end(), packet.begin() + IpHeaderSize);
    return packet;
}

void Schedule(const Request& request, milliseconds after, const Bytes& icmp, std::uint32_t from = 0)
{
    pending.emplace(Clock::now() + after, Outgoing{request.from, IpPacket(from ? from : request.to, request.from, icmp)});
}

Bytes Reply(const Request& request, const std::function<void(Bytes&)>& change = {})
{
    Bytes icmp = request.icmp;
    icmp[0] = ICMP_ECHOREPLY;
    if (change) change(icmp);
    SetChecksum(icmp);
    return icmp;
}

// An ICMP error quoting the request, the quoted sequence moved by shift.
Bytes ErrorQuoting(const Request& request, std::uint8_t type, std::uint8_t code, int shift = 0)
{
    Bytes quoted(request.ip.begin(), request.ip.begin() + static_cast<long>(std::min(request.ip.size(), QuoteLimit)));
    const std::size_t sequenceAt = (quoted[0] & 0x0F) * 4u + 6;
    Put16(quoted, sequenceAt, static_cast<std::uint16_t>(Get16(quoted, sequenceAt) + shift));
    Bytes icmp(8 + quoted.size(), 0);
    icmp[0] = type;
    icmp[1] = code;
    std::copy(quoted.begin(), quoted.end(), icmp.begin() + 8);
    SetChecksum(icmp);
    return icmp;
}

void NextSequence(Bytes& icmp)
{
    Put16(icmp, 6, static_cast<std::uint16_t>(Get16(icmp, 6) + 1));
}

using Mode = std::function<void(const Request&)>;

Mode ModeFor(const std::string& name, const char* value)
{
    const int number = value ? std::atoi(value) : 0;
    if (name == "delay") return [number](const Request& r) { Schedule(r, milliseconds(number), Reply(r)); };
    if (name == "wrong-source") {
        const std::uint32_t source = value ? inet_addr(value) : INADDR_NONE;
        if (source == INADDR_NONE) Fail("wrong-source needs an address");
        return [source](const Request& r) { Schedule(r, milliseconds(0), Reply(r), source); };
    }
    if (name == "wrong-sequence") return [](const Request& r) { Schedule(r, milliseconds(0), Reply(r, NextSequence)); };
    if (name == "wrong-id")
        return [](const Request& r) {
            Schedule(r, milliseconds(0), Reply(r, [](Bytes& icmp) { Put16(icmp, 4, Get16(icmp, 4) + 1); }));
        };
    if (name == "bad-checksum")
        return [](const Request& r) {
            Bytes icmp = Reply(r);
            icmp[3] ^= 0xFF;
            Schedule(r, milliseconds(0), icmp);
        };
    if (name == "other-payload")
        return [](const Request& r) {
            Schedule(r, milliseconds(0), Reply(r, [](Bytes& icmp) {
                for (std::size_t i = 8; i < icmp.size(); ++i) icmp[i] ^= 0xFF;
            }));
        };
    if (name == "duplicate")
        return [seen = std::set<std::pair<std::uint32_t, std::uint16_t>>()](const Request& r) mutable {
            if (!seen.insert({r.from, Get16(r.icmp, 4)}).second) return;
            Schedule(r, milliseconds(0), Reply(r));
            Schedule(r, milliseconds(0), Reply(r));
        };
    if (name == "unreachable")
        return [](const Request& r) { Schedule(r, milliseconds(0), ErrorQuoting(r, ICMP_DEST_UNREACH, ICMP_HOST_UNREACH)); };
    if (name == "time-exceeded")
        return [](const Request& r) { Schedule(r, milliseconds(0), ErrorQuoting(r, ICMP_TIME_EXCEEDED, ICMP_EXC_TTL)); };
    if (name == "error-then-reply")
        return [](const Request& r) {
            Schedule(r, milliseconds(0), ErrorQuoting(r, ICMP_DEST_UNREACH, ICMP_HOST_UNREACH, 1));
            Schedule(r, milliseconds(20), Reply(r));
        };
    if (name == "stray")
        return [number](const Request& r) {
            for (int at = 0; at <= number; at += 10) Schedule(r, milliseconds(at), Reply(r, NextSequence));
        };
    std::fprintf(stderr, "responder: unknown mode %s\n", name.c_str());
    std::exit(2);
}

bool ReadRequest(int fd, Request& request)
{
    std::uint8_t buffer[65536];
    const ssize_t size = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (size < static_cast<ssize_t>(IpHeaderSize)) return false;
    const std::size_t headerSize = (buffer[0] & 0x0F) * 4u;
    if (static_cast<std::size_t>(size) < headerSize + 8 || buffer[headerSize] != ICMP_ECHO) return false;
    std::memcpy(&request.from, buffer + 12, 4);
    std::memcpy(&request.to, buffer + 16, 4);
    request.ip.assign(buffer, buffer + size);
    request.icmp.assign(buffer + headerSize, buffer + size);
    return true;
}

void SendDue(int fd)
{
    while (!pending.empty() && pending.begin()->first <= Clock::now()) {
        const Outgoing& out = pending.begin()->second;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = out.to;
        if (sendto(fd, out.packet.data(), out.packet.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0)
            std::perror("responder: sendto");
        pending.erase(pending.begin());
    }
}

timespec TimeUntilNext()
{
    if (pending.empty()) return {3600, 0};
    const auto left = std::max(pending.begin()->first - Clock::now(), Clock::duration::zero());
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    return {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

[[noreturn]] void Respond(const Mode& mode)
{
    const int in = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    const int out = socket(AF_INET, SOCK_RAW, IPPROTO_RAW);
    if (in < 0 || out < 0) Fail("responder: socket");
    icmp_filter onlyRequests{~(1u << ICMP_ECHO)};
    if (setsockopt(in, SOL_RAW, ICMP_FILTER, &onlyRequests, sizeof onlyRequests) != 0) Fail("responder: filter");
    for (;;) {
        pollfd wait{in, POLLIN, 0};
        const timespec left = TimeUntilNext();
        if (ppoll(&wait, 1, &left, nullptr) > 0)
            for (Request request; ReadRequest(in, request);) mode(request);
        SendDue(out);
    }
}

// A name server that never answers.
[[noreturn]] void SinkNameQueries()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(53);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) Fail("responder: bind 53");
    for (char query[512];;) recv(fd, query, sizeof query, 0);
}

}  // namespace

int main(int argc, char** argv)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: responder delay MS | wrong-source ADDRESS | wrong-sequence | wrong-id | bad-checksum |\n"
                     "       other-payload | duplicate | unreachable | time-exceeded | error-then-reply |\n"
                     "       stray MS | dns-sink\n");
        return 2;
    }
    const std::string name = argv[1];
    if (name == "dns-sink") SinkNameQueries();
    Respond(ModeFor(name, argc > 2 ? argv[2] : nullptr));
}
