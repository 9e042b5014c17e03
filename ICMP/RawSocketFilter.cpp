#include "ICMP/RawSocketFilter.h"

#include <linux/filter.h>
#include <sys/socket.h>

namespace vigil {
namespace {

// A raw IPv4 socket's filter sees the IP header first; a raw ICMPv6
// socket's sees the ICMPv6 message alone.
bool InstallIdentifierFilter(int fd, const EchoFamily& family, std::uint16_t identifier)
{
    const icmp::MessageTypes& types = family.types;
    sock_filter code[] = {
        BPF_STMT(family.loadHeaderSize, 0),              // X = IP header size, 0 for ICMPv6
        BPF_STMT(BPF_LD | BPF_B | BPF_IND, 0),           // A = ICMP type
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, types.echoReply, 0, 2),
        BPF_STMT(BPF_LD | BPF_H | BPF_IND, 4),           // A = identifier
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, identifier, 2, 3),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, types.destinationUnreachable, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, types.timeExceeded, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, 0xFFFF),  // keep the whole packet
        BPF_STMT(BPF_RET | BPF_K, 0),       // drop it
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(code)), code};
    return ::setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) == 0;
}

}  // namespace

bool InstallRawSocketFilter(int fd, const EchoFamily& family, std::uint16_t identifier)
{
    return family.InstallTypeFilter(fd) && InstallIdentifierFilter(fd, family, identifier);
}

}  // namespace vigil
