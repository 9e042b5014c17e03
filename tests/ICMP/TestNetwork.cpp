#include "TestNetwork.h"

#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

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

ChildProcess::ChildProcess(const std::vector<std::string>& command)
{
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    const int failed = ::posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    output_ = pipeEnds[0];
    if (failed) throw std::runtime_error("cannot start " + command[0]);
}

ChildProcess::~ChildProcess()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    ::close(output_);
}

bool ChildProcess::ReadSome(std::chrono::milliseconds limit)
{
    pollfd wait{output_, POLLIN, 0};
    if (::poll(&wait, 1, static_cast<int>(limit.count())) <= 0) return false;
    char chunk[4096];
    const ssize_t size = ::read(output_, chunk, sizeof chunk);
    if (size <= 0) return false;
    collected_.append(chunk, static_cast<std::size_t>(size));
    return true;
}

bool ChildProcess::WaitForOutput(const std::string& text, std::chrono::milliseconds limit)
{
    const auto end = Stopwatch::now() + limit;
    while (collected_.find(text) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Stopwatch::now());
        if (left.count() <= 0 || !ReadSome(left)) return false;
    }
    return true;
}

std::string ChildProcess::Finish(std::chrono::milliseconds limit)
{
    const auto end = Stopwatch::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Stopwatch::now());
        if (left.count() <= 0 || !ReadSome(left)) break;
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return collected_;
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
    const EchoReplyRecord* reply = icmp.Ping();
    PingResult result;
    result.elapsedMs = MillisecondsSince(start);
    result.status = icmp.status();
    result.replied = reply != nullptr;
    if (reply) {
        result.record = *reply;
        const auto* data = static_cast<const std::uint8_t*>(reply->Data);
        result.echoed.assign(data, data + reply->DataSize);
    }
    return result;
}

long long MillisecondsSince(Stopwatch::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Stopwatch::now() - start).count();
}

}  // namespace vigil::test
