#include "ICMP/RawSocketFilter.h"

#include "ICMP/Icmp6Message.h"
#include "ICMP/IcmpMessage.h"

#include <linux/filter.h>
#include <linux/icmp.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace vigil {
namespace {

bool InstallTypeFilter(int fd)
{
    icmp_filter filter{};
    filter.data = ~((1u << icmp::EchoReply) | (1u << icmp::DestinationUnreachable) | (1u << icmp::TimeExceeded));
    return ::setsockopt(fd, SOL_RAW, ICMP_FILTER, &filter, sizeof filter) == 0;
}

bool InstallIpv6TypeFilter(int fd)
{
    icmp6_filter filter;
    ICMP6_FILTER_SETBLOCKALL(&filter);
    for (const std::uint8_t type : {icmp6::EchoReply, icmp6::DestinationUnreachable, icmp6::TimeExceeded})
        ICMP6_FILTER_SETPASS(type, &filter);
    return ::setsockopt(fd, IPPROTO_ICMPV6, ICMP6_FILTER, &filter, sizeof filter) == 0;
}

// A raw IPv4 socket's filter sees the IP header first; a raw ICMPv6
// socket's sees the ICMPv6 message alone.
bool InstallIdentifierFilter(int fd, IpFamily family, std::uint16_t identifier)
{
    const bool v6 = family == IpFamily::V6;
    const std::uint8_t reply = v6 ? icmp6::EchoReply : icmp::EchoReply;
    const std::uint8_t unreachable = v6 ? icmp6::DestinationUnreachable : icmp::DestinationUnreachable;
    const std::uint8_t exceeded = v6 ? icmp6::TimeExceeded : icmp::TimeExceeded;
    const sock_filter headerSize =
        v6 ? sock_filter BPF_STMT(BPF_LDX | BPF_IMM, 0) : sock_filter BPF_STMT(BPF_LDX | BPF_B | BPF_MSH, 0);
    sock_filter code[] = {
        headerSize,                              // X = IP header size, 0 for ICMPv6
        BPF_STMT(BPF_LD | BPF_B | BPF_IND, 0),           // A = ICMP type
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, reply, 0, 2),
        BPF_STMT(BPF_LD | BPF_H | BPF_IND, 4),           // A = identifier
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, identifier, 2, 3),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, unreachable, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, exceeded, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, 0xFFFF),  // keep the whole packet
        BPF_STMT(BPF_RET | BPF_K, 0),       // drop it
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(code)), code};
    return ::setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) == 0;
}

}  // namespace

bool InstallRawSocketFilter(int fd, IpFamily family, std::uint16_t identifier)
{
    const bool types = family == IpFamily::V6 ? InstallIpv6TypeFilter(fd) : InstallTypeFilter(fd);
    return types && InstallIdentifierFilter(fd, family, identifier);
}

}  // namespace vigil
