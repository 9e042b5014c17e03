/*
 * Helpers for tests that run inside the private test network, whose folder is given by the
 * VIGIL_TESTNET variable. Programs run to their end through a child process with a 10 s limit;
 * TakeDown and BringBack use this to add or remove a blackhole route in the range host. Two guard
 * classes change something in their constructor and undo it in their destructor: the ping group
 * range and a bind mount. PingHost runs one Ticmp ping and copies its result out at once, timed on
 * the steady clock.
 */
#include "TestNetwork.h"

#include "ICMP/Resolver.h"

#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/wait.h>

namespace vigil::test {
namespace {

const char* const PingGroupRangeFile = "/proc/sys/net/ipv4/ping_group_range";

}  // namespace

bool InTestNetwork()
{
    // The variable only has to be present; its value is not checked here.
    return std::getenv("VIGIL_TESTNET") != nullptr;
}

std::string TestNetworkFile(const std::string& name)
{
    // Needs VIGIL_TESTNET to be set: with it set to /t, "name-queries" gives /t/name-queries.
    return std::string(std::getenv("VIGIL_TESTNET")) + "/" + name;
}

int RunProgram(const std::vector<std::string>& command)
{
    ChildProcess program(command);
    program.Finish(std::chrono::seconds(10));
    const int status = program.ExitStatus();
    // A program ended by a signal, or still running after 10 s, gives -1 rather than a code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

// The range host's local routing table decides which of its addresses
// answer: a blackhole route there swallows one address.
void RouteInRangeHost(const std::string& change, const std::string& address)
{
    if (RunProgram({"ip", "-n", "range", "route", change, "blackhole", address, "table", "local"}) != 0)
        throw std::runtime_error("cannot " + change + " the blackhole route for " + address);
}

}  // namespace

void TakeDown(const std::string& address)
{
    RouteInRangeHost("add", address);
}

void BringBack(const std::string& address)
{
    RouteInRangeHost("del", address);
}

int NameQueries(const std::string& name, const std::string& type)
{
    std::istringstream lines(ReadFile(TestNetworkFile("name-queries")));
    std::string queried;
    std::string queriedType;
    int count = 0;
    int total = 0;
    // The file holds name, type and count triples, and reading stops at the first one that does
    // not parse. With "counted.vigil.test A 2" and "counted.vigil.test AAAA 1", the total is 3 for
    // all types and 2 for "A".
    while (lines >> queried >> queriedType >> count)
        if (queried == name && (type.empty() || type == queriedType)) total += count;
    return total;
}

// The old value is read in the initializer, before the new range is written, so that the
// destructor can put it back.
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

// A detached unmount still succeeds while the target is in use; its result is not checked.
BindMount::~BindMount()
{
    ::umount2(target_.c_str(), MNT_DETACH);
}

std::string SocketName(EchoSocketChoice choice)
{
    // Every choice other than RawOnly is named Datagram.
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
        // Only the first DataSize bytes of Data are copied, which is what the reply carried.
        result.echoed.assign(reply->Data.begin(), reply->Data.begin() + reply->DataSize);
    }
    return result;
}

IpAddress AddressOf(const std::string& text)
{
    // Any text that does not parse as IPv6 is read as an IPv4 address.
    if (const auto v6 = Ipv6Address(text)) return *v6;
    return IpAddress::V4(NumericAddress(text));
}

long long MillisecondsSince(Stopwatch::time_point start)
{
    // Whole milliseconds, rounded down: 999.9 ms gives 999.
    return std::chrono::duration_cast<std::chrono::milliseconds>(Stopwatch::now() - start).count();
}

}  // namespace vigil::test
