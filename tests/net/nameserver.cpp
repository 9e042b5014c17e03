// A name server for the private test network that answers A and AAAA
// queries for the names on its command line and counts every query it
// answers. After each answer it rewrites its count file, one line for each
// name and type asked for: "NAME TYPE COUNT" (TYPE is A, AAAA or the
// number). Names it does not know get NXDOMAIN, and are counted too.
// It listens on UDP port 53 of both families and prints "ready" once it does.
#include <arpa/inet.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <netinet/in.h>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t TypeA = 1;
constexpr std::uint16_t TypeAaaa = 28;
constexpr std::uint16_t ClassIn = 1;
constexpr std::size_t HeaderSize = 12;
constexpr std::uint32_t TimeToLive = 60;

struct Question {
    std::string name;  // lower case, without the final dot
    std::uint16_t type = 0;
    std::size_t end = 0;  // where the question ends in the query
};

// Each name's addresses as their bytes: 4 for IPv4, 16 for IPv6.
using Zone = std::multimap<std::string, Bytes>;
using Counts = std::map<std::pair<std::string, std::uint16_t>, long>;

[[noreturn]] void Fail(const char* what)
{
    std::perror(what);
    std::exit(1);
}

std::uint16_t Get16(const Bytes& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

void Append16(Bytes& bytes, std::uint32_t value)
{
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    bytes.push_back(static_cast<std::uint8_t>(value));
}

// "NAME=ADDRESS" arguments, a name given once for each of its addresses.
Zone ZoneOf(int argc, char** argv)
{
    Zone zone;
    for (int i = 2; i < argc; ++i) {
        const std::string entry = argv[i];
        const auto equals = entry.find('=');
        const std::string address = equals == std::string::npos ? "" : entry.substr(equals + 1);
        Bytes bytes(16);
        if (inet_pton(AF_INET6, address.c_str(), bytes.data()) != 1) {
            bytes.resize(4);
            if (inet_pton(AF_INET, address.c_str(), bytes.data()) != 1) {
                std::fprintf(stderr, "nameserver: not NAME=ADDRESS: %s\n", entry.c_str());
                std::exit(2);
            }
        }
        zone.emplace(entry.substr(0, equals), bytes);
    }
    return zone;
}

// The one question of a standard query; false for anything else.
bool ReadQuestion(const Bytes& query, Question& question)
{
    if (query.size() < HeaderSize || (query[2] & 0x80) || Get16(query, 4) != 1) return false;
    std::size_t at = HeaderSize;
    question.name.clear();
    while (at < query.size() && query[at] != 0) {
        const std::size_t length = query[at];
        if (length > 63 || at + 1 + length >= query.size()) return false;
        if (!question.name.empty()) question.name += '.';
        for (std::size_t i = at + 1; i <= at + length; ++i)
            question.name += static_cast<char>(query[i] >= 'A' && query[i] <= 'Z' ? query[i] + 32 : query[i]);
        at += 1 + length;
    }
    if (at + 5 > query.size()) return false;
    question.type = Get16(query, at + 1);
    question.end = at + 5;
    return true;
}

Bytes Answer(const Bytes& query, const Question& question, const Zone& zone)
{
    Bytes reply(query.begin(), query.begin() + static_cast<long>(question.end));
    reply[2] = static_cast<std::uint8_t>(0x84 | (query[2] & 0x79));  // a response, authoritative, RD kept
    reply[3] = zone.count(question.name) ? 0 : 3;                      // NXDOMAIN for unknown names
    std::fill(reply.begin() + 6, reply.begin() + HeaderSize, 0);
    std::uint16_t answers = 0;
    const auto [first, last] = zone.equal_range(question.name);
    for (auto entry = first; entry != last; ++entry) {
        const Bytes& address = entry->second;
        if (question.type != (address.size() == 4 ? TypeA : TypeAaaa)) continue;
        Append16(reply, 0xC000 | HeaderSize);  // the name, as in the question
        Append16(reply, question.type);
        Append16(reply, ClassIn);
        Append16(reply, TimeToLive >> 16);
        Append16(reply, TimeToLive & 0xFFFF);
        Append16(reply, static_cast<std::uint32_t>(address.size()));
        reply.insert(reply.end(), address.begin(), address.end());
        ++answers;
    }
    reply[6] = static_cast<std::uint8_t>(answers >> 8);
    reply[7] = static_cast<std::uint8_t>(answers);
    return reply;
}

std::string TypeText(std::uint16_t type)
{
    return type == TypeA ? "A" : type == TypeAaaa ? "AAAA" : std::to_string(type);
}

// Replaces the count file whole, so that a reader never sees half of it.
void WriteCounts(const std::string& path, const Counts& counts)
{
    const std::string partial = path + ".new";
    {
        std::ofstream out(partial, std::ios::trunc);
        for (const auto& [key, count] : counts) out << key.first << ' ' << TypeText(key.second) << ' ' << count << '\n';
    }
    if (std::rename(partial.c_str(), path.c_str()) != 0) std::perror("nameserver: rename");
}

int ListenOnPort53()
{
    const int fd = socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int off = 0;
    sockaddr_in6 local{};
    local.sin6_family = AF_INET6;
    local.sin6_port = htons(53);
    if (fd < 0 || setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off) != 0 ||
        bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
        Fail("nameserver: bind 53");
    return fd;
}

}  // namespace

int main(int argc, char** argv)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (argc < 2) {
        std::fprintf(stderr, "usage: nameserver COUNT-FILE [NAME=ADDRESS...]\n");
        return 2;
    }
    const std::string countFile = argv[1];
    const Zone zone = ZoneOf(argc, argv);
    const int fd = ListenOnPort53();
    Counts counts;
    WriteCounts(countFile, counts);
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        Bytes query(512);
        sockaddr_in6 from{};
        socklen_t fromSize = sizeof from;
        const ssize_t size = recvfrom(fd, query.data(), query.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
        if (size <= 0) continue;
        query.resize(static_cast<std::size_t>(size));
        Question question;
        if (!ReadQuestion(query, question)) continue;
        const Bytes reply = Answer(query, question, zone);
        ++counts[{question.name, question.type}];
        WriteCounts(countFile, counts);
        sendto(fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), fromSize);
    }
}
