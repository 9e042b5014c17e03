#include "ICMP/RawSocketFilter.h"

#include "ICMP/IcmpMessage.h"

#include <linux/filter.h>
#include <linux/icmp.h>
#include <sys/socket.h>

namespace vigil {
namespace {

bool InstallTypeFilter(int fd)
{
    icmp_filter filter{};
    filter.data = ~((1u << icmp::EchoReply) | (1u << icmp::DestinationUnreachable) | (1u << icmp::TimeExceeded));
    return ::setsockopt(fd, SOL_RAW, ICMP_FILTER, &filter, sizeof filter) == 0;
}

bool InstallIdentifierFilter(int fd, std::uint16_t identifier)
{
    sock_filter code[] = {
        BPF_STMT(BPF_LDX | BPF_B | BPF_MSH, 0),  // X = IP header size
        BPF_STMT(BPF_LD | BPF_B | BPF_IND, 0),   // A = ICMP type
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, icmp::EchoReply, 0, 2),
        BPF_STMT(BPF_LD | BPF_H | BPF_IND, 4),   // A = identifier
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, identifier, 2, 3),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, icmp::DestinationUnreachable, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, icmp::TimeExceeded, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, 0xFFFF),  // keep the whole packet
        BPF_STMT(BPF_RET | BPF_K, 0),       // drop it
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(code)), code};
    return ::setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) == 0;
}

}  // namespace

bool InstallRawSocketFilter(int fd, std::uint16_t identifier)
{
    return InstallTypeFilter(fd) && InstallIdentifierFilter(fd, identifier);
}

}  // namespace vigil
