#include "TestNetwork.h"

#include "ICMP/Resolver.h"

#include <cstdlib>
#include <stdexcept>
#include <sys/mount.h>

namespace vigil::test {
namespace {

const char* const PingGroupRangeFile = "/proc/sys/net/ipv4/ping_group_range";

}  // namespace

bool InTestNetwork()
{
    return std::getenv("VIGIL_TESTNET") != nullptr;
}

std::string TestNetworkFile(const std::string& name)
{
    return std::string(std::getenv("VIGIL_TESTNET")) + "/" + name;
}

PingGroupRange::PingGroupRange(const std::string& range) : old_(ReadFile(PingGroupRangeFile))
{
    WriteFile(PingGroupRangeFile, range);
}

PingGroupRange::~PingGroupRange()
{
    WriteFile(PingGroupRangeFile, old_);
}

BindMount::BindMount(const std::string& file, const std::string& target) : target_(target)
{
    if (::mount(file.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0)
        throw std::runtime_error("cannot bind " + file + " over " + target);
}

BindMount::~BindMount()
{
    ::umount2(target_.c_str(), MNT_DETACH);
}

std::string SocketName(EchoSocketChoice choice)
{
    return choice == EchoSocketChoice::RawOnly ? "Raw" : "Datagram";
}

PingResult PingHost(Ticmp& icmp, const std::string& host, int timeOut)
{
    icmp.SetHostName(host);
    icmp.SetTimeOut(timeOut);
    const auto start = Stopwatch::now();
    const EchoReply* reply = icmp.Ping();
    PingResult result;
    result.elapsedMs = MillisecondsSince(start);
    result.status = icmp.status();
    result.replied = reply != nullptr;
    if (reply) {
        result.record = *reply;
        result.echoed.assign(reply->Data.begin(), reply->Data.begin() + reply->DataSize);
    }
    return result;
}

IpAddress AddressOf(const std::string& text)
{
    if (const auto v6 = Ipv6Address(text)) return *v6;
    return IpAddress::V4(NumericAddress(text));
}

long long MillisecondsSince(Stopwatch::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Stopwatch::now() - start).count();
}

}  // namespace vigil::test
