// Opening and closing the echo service, its fatal error and the
// privileges it leaves behind.
#include "ICMP/FatalError.h"
#include "ICMP/Ticmp.h"
#include "TestNetwork.h"

#include <filesystem>
#include <grp.h>
#include <gtest/gtest.h>
#include <cstddef>
#include <iostream>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <netinet/in.h>
#include <sys/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vigil::test {
namespace {

using test::PrintTo;

// Values for the ping group range: one from group 0 to the largest group id allows every group to
// open ping sockets.
constexpr const char* PingSocketsAllowed = "0 2147483647";
// A low end above the high end is an empty range, so no group may open ping sockets.
constexpr const char* PingSocketsRefused = "1 0";

// Counts this process's open descriptors from /proc/self/fd. The count includes the descriptor the
// iterator uses to read the directory, the same for each call, so two counts can be compared.
std::size_t OpenDescriptors()
{
    const auto fds = std::filesystem::directory_iterator("/proc/self/fd");
    return static_cast<std::size_t>(std::distance(begin(fds), end(fds)));
}

// Exit code 10 tells the death test's child apart from other setup failures.
void SetCapabilities(const char* text)
{
    cap_t caps = cap_from_text(text);
    if (!caps || cap_set_proc(caps) != 0) _exit(10);
    cap_free(caps);
}

// Turns this process into the nobody user holding only cap_net_raw, as
// permitted but not effective: what `setcap cap_net_raw+p` gives a program.
void BecomeNobodyWithNetRawFromFile()
{
    // PR_SET_KEEPCAPS keeps the permitted capabilities when the user id changes away from root.
    // The group ids are changed first, while the process still has the rights to change them. Any
    // failure exits with code 11.
    if (prctl(PR_SET_KEEPCAPS, 1) != 0 || setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
        setresuid(65534, 65534, 65534) != 0)
        _exit(11);
    SetCapabilities("cap_net_raw=p");
}

bool HoldsNoCapability()
{
    cap_t caps = cap_get_proc();
    cap_t none = cap_init();
    // cap_init gives an empty set, so equality means no capability in any set.
    const bool empty = cap_compare(caps, none) == 0;
    cap_free(caps);
    cap_free(none);
    return empty;
}

bool RawSocketRefused()
{
    // Both IPv4 and IPv6 must fail with EPERM; any socket that opens, or any other error, means
    // not refused.
    for (const auto& [family, protocol] : {std::pair<int, int>{AF_INET, IPPROTO_ICMP}, {AF_INET6, IPPROTO_ICMPV6}}) {
        const int fd = socket(family, SOCK_RAW, protocol);
        if (fd >= 0) close(fd);
        if (fd >= 0 || errno != EPERM) return false;
    }
    return true;
}

// Makes this process a system without IPv6: every IPv6 socket is refused
// with EAFNOSUPPORT, as a kernel without IPv6 refuses it.
void RefuseIpv6Sockets()
{
    // Loads the system call number. If it is not socket, jumps 3 ahead to allow. Otherwise loads
    // the first argument, the family. If it is not AF_INET6, jumps 1 ahead to allow; if it is, the
    // call fails with EAFNOSUPPORT.
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_socket, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_INET6, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAFNOSUPPORT),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(code)), code};
    // PR_SET_NO_NEW_PRIVS lets a process without privileges install the filter; exit code 12 marks
    // a failure here.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        _exit(12);
}

// The values a Ticmp has before any probe: a 3000 ms time out, an address of -1, empty host
// strings, and a resolve still needed.
TEST(EchoServiceTest, ConstructionValues)
{
    VIGIL_REQUIRE_TEST_NETWORK();
    const Ticmp icmp;
    EXPECT_EQ(icmp.TimeOut(), 3000);
    EXPECT_EQ(icmp.Address(), -1);
    EXPECT_EQ(icmp.HostName(), "");
    EXPECT_EQ(icmp.HostIP(), "");
    EXPECT_FALSE(icmp.AlwaysResolve());
    EXPECT_TRUE(icmp.NeedsResolve());
    EXPECT_EQ(icmp.status(), EchoStatus::None);
}

struct SocketCase {
    const char* name;
    const char* pingGroupRange;
    EchoSocketChoice choice;
    EchoSocketKind opened;
};

const SocketCase socketCases[] = {
    {"PingSocketWhereAllowed", PingSocketsAllowed, EchoSocketChoice::DatagramFirst, EchoSocketKind::Datagram},
    {"RawSocketWherePingSocketsAreRefused", PingSocketsRefused, EchoSocketChoice::DatagramFirst,
     EchoSocketKind::Raw},
    {"RawSocketWhenChosen", PingSocketsAllowed, EchoSocketChoice::RawOnly, EchoSocketKind::Raw},
};

class EchoSocketChoiceTest : public ::testing::TestWithParam<SocketCase> {};

// The open descriptor count must be the same after the Ticmp is destroyed as before it was made.
// Both families must use the socket kind the case expects, and both must get a reply.
TEST_P(EchoSocketChoiceTest, OpensTheSocketTheSystemAllowsAndClosesItAtTheEnd)
{
    VIGIL_REQUIRE_TEST_NETWORK();
    const PingGroupRange range(GetParam().pingGroupRange);
    const std::size_t before = OpenDescriptors();
    {
        Ticmp icmp(GetParam().choice);
        EXPECT_EQ(icmp.SocketKind(), GetParam().opened);
        EXPECT_EQ(icmp.Ipv6SocketKind(), GetParam().opened);
        EXPECT_TRUE(PingHost(icmp, host::Answer, 1000).replied);
        EXPECT_TRUE(PingHost(icmp, host::Answer6, 1000).replied);
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

INSTANTIATE_TEST_SUITE_P(Systems, EchoSocketChoiceTest, ::testing::ValuesIn(socketCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With ping sockets refused and every capability dropped in the death test's child, constructing
// Ticmp must exit with code 1. The message must carry both socket errors and name the range
// setting and the capability needed.
TEST(EchoServiceDeathTest, NoSocketAtAllIsFatal)
{
    VIGIL_REQUIRE_TEST_NETWORK();
    const PingGroupRange range(PingSocketsRefused);
    EXPECT_EXIT(
        {
            SetCapabilities("=");
            Ticmp icmp;
        },
        ::testing::ExitedWithCode(1),
        "^ICMPCreateFile failure: INVALID_HANDLE_VALUE\n"
        "ping socket: Permission denied, raw socket: Operation not permitted\\. .*ping_group_range.*cap_net_raw");
}

// A fatal error's text and the bytes of it that reach the reporter.
struct FatalCutCase {
    const char* name;
    std::string text;
    // How many leading bytes of text must reach the reporter.
    std::size_t kept;
};

std::string Repeat(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

class FatalErrorDeathTest : public ::testing::TestWithParam<FatalCutCase> {};

// The reporter writes only a verdict to standard error, so the match against "^as expected$"
// checks the exact bytes. FatalError must exit with code 1 after calling it.
TEST_P(FatalErrorDeathTest, GoesToTheReporterCutTo255BytesBeforeAWholeCharacter)
{
    const auto& [name, text, kept] = GetParam();
    const std::string expected = text.substr(0, kept);
    EXPECT_EXIT(
        {
            SetFatalErrorReporter([&](const std::string& shown) {
                std::cerr << (shown == expected ? "as expected" : "got " + std::to_string(shown.size()) + " bytes");
            });
            FatalError(text);
        },
        ::testing::ExitedWithCode(1), "^as expected$");
}

// "é" is 2 bytes, "東" 3, the emoji 4.
INSTANTIATE_TEST_SUITE_P(Texts, FatalErrorDeathTest, ::testing::Values(
    FatalCutCase{"Ascii", std::string(300, 'x'), 255},
    FatalCutCase{"Short", "socket: \xe6\x9d\xb1", 11},
    FatalCutCase{"LatinOneByteOver", Repeat("\xc3\xa9", 128), 254},
    FatalCutCase{"CjkEndingAt255", Repeat("\xe6\x9d\xb1", 90), 255},
    FatalCutCase{"CjkAfterOneLetter", "a" + Repeat("\xe6\x9d\xb1", 90), 253},
    FatalCutCase{"Emoji", Repeat("\xf0\x9f\x96\xa5", 64), 252}),
    [](const auto& info) { return std::string(info.param.name); });

class CapabilityTest : public ::testing::TestWithParam<EchoSocketChoice> {};

// The child starts like a program given cap_net_raw as permitted by its file. After Ticmp opens
// its sockets, both probes must be answered, no capability may remain, and raw sockets must be
// refused. The stderr line shows which check failed.
TEST_P(CapabilityTest, ProgramGivesUpItsFileCapabilitiesOnceTheSocketIsOpen)
{
    VIGIL_REQUIRE_TEST_NETWORK();
    const PingGroupRange range(PingSocketsAllowed);
    EXPECT_EXIT(
        {
            BecomeNobodyWithNetRawFromFile();
            Ticmp icmp(GetParam());
            const bool probes = icmp.Probe(host::Answer).replied && icmp.Probe(host::Answer6).replied;
            std::cerr << "probes " << probes << ", no capability " << HoldsNoCapability() << ", raw refused "
                      << RawSocketRefused();
            _exit(probes && HoldsNoCapability() && RawSocketRefused() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

VIGIL_FOR_BOTH_SOCKET_KINDS(CapabilityTest);

class NoIpv6Test : public ::testing::TestWithParam<EchoSocketChoice> {};

// With IPv6 sockets refused, the IPv4 probe must still get a reply, while the IPv6 probe reports
// NoEchoReply and no IPv6 socket kind is set.
TEST_P(NoIpv6Test, SystemWithoutIpv6StillProbesIpv4AndAnIpv6HostGetsNoReply)
{
    VIGIL_REQUIRE_TEST_NETWORK();
    EXPECT_EXIT(
        {
            RefuseIpv6Sockets();
            Ticmp icmp(GetParam());
            const bool ipv4 = icmp.Probe(host::Answer).replied;
            const EchoOutcome ipv6 = icmp.Probe(host::Answer6);
            std::cerr << "ipv4 " << ipv4 << ", ipv6 replied " << ipv6.replied << " status "
                      << static_cast<int>(ipv6.status) << ", ipv6 socket " << icmp.Ipv6SocketKind().has_value();
            _exit(ipv4 && !ipv6.replied && ipv6.status == EchoStatus::NoEchoReply && !icmp.Ipv6SocketKind() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

VIGIL_FOR_BOTH_SOCKET_KINDS(NoIpv6Test);

}  // namespace
}  // namespace vigil::test
