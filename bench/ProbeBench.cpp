// Our Ping against iputils ping and fping, on loopback and on the hosts of
// the private test network, over IPv4 and over IPv6 (where the peers run
// with -6). Run it through bench/probe-bench for a table by host; bench/run
// takes its rows with --summary. --tcp measures only the probes of hosts
// written with a port, against ping and nc -z, as a table of its own.
#include "ICMP/Ticmp.h"
#include "tests/ICMP/ChildProcess.h"

#include <array>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <netinet/in.h>
#include <regex>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vigil {
namespace {

using Clock = std::chrono::steady_clock;
// The one time-out for every probe here. Ping's -W and nc's -w take it in whole seconds (3000 /
// 1000 = 3), fping's -t in milliseconds, and each overshoot figure is the wall time minus it.
constexpr int TimeOutMs = 3000;

// One probe's outcome. reportedMs is the round-trip time the tool itself reports, and stays 0
// without a reply. wallMs is the time around the whole call, which for a peer includes starting
// and ending its process.
struct Sample {
    bool replied = false;
    double reportedMs = 0;
    double wallMs = 0;
};

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Times the whole Probe call, so wallMs also holds the socket work around the echo. The reported
// time is the outcome's roundTripTime turned into a double.
Sample PingWith(Ticmp& icmp, const std::string& host)
{
    const auto start = Clock::now();
    const EchoOutcome outcome = icmp.Probe(host);
    return {outcome.replied, static_cast<double>(outcome.roundTripTime), MillisecondsSince(start)};
}

// Starts the peer as a child process and gives it up to twice the time-out (6000 ms) to finish. A
// reply counts only when the pattern matches its output; the first capture is parsed, so
// "time=0.045 ms" gives 0.045.
Sample RunTool(const std::vector<std::string>& command, const std::regex& reported)
{
    const auto start = Clock::now();
    test::ChildProcess tool(command);
    const std::string output = tool.Finish(std::chrono::milliseconds(2 * TimeOutMs));
    // The wall time is read before the output is searched, so the regex's cost stays out of it.
    Sample sample{false, 0, MillisecondsSince(start)};
    std::smatch found;
    if (std::regex_search(output, found, reported)) {
        sample.replied = true;
        sample.reportedMs = std::stod(found[1]);
    }
    return sample;
}

struct Tool {
    const char* name;
    std::function<Sample(const std::string& host)> probe;
};

struct Host {
    const char* name;
    const char* address;
    int probes;
};

struct Summary {
    int replies = 0;
    double reportedMs = 0;  // mean over the replies
    double wallMs = 0;      // mean over the probes
    double worstWallMs = 0;
};

// Runs the host's probes one after the other. Non-replies add 0 to reportedMs, so dividing by the
// replies gives the mean RTT of the replies alone; with no reply it stays 0 and is not divided.
// The wall time is averaged over all probes.
Summary Measure(const Tool& tool, const Host& host)
{
    Summary summary;
    for (int probe = 0; probe < host.probes; ++probe) {
        const Sample sample = tool.probe(host.address);
        summary.replies += sample.replied;
        summary.reportedMs += sample.reportedMs;
        summary.wallMs += sample.wallMs;
        summary.worstWallMs = std::max(summary.worstWallMs, sample.wallMs);
    }
    if (summary.replies) summary.reportedMs /= summary.replies;
    summary.wallMs /= host.probes;
    return summary;
}

// A host with no replies gets "-" for RTT and its overshoot past the time-out instead. For
// example, a mean wall of 3001.5 ms and a worst of 3002.1 ms print "+1.50 / +2.10".
void PrintRow(const Tool& tool, const Host& host, const Summary& s)
{
    std::printf("| %-10s | %-14s | %2d/%-2d | ", host.name, tool.name, s.replies, host.probes);
    if (s.replies)
        std::printf("%8.3f | ", s.reportedMs);
    else
        std::printf("%8s | ", "-");
    std::printf("%8.2f | ", s.wallMs);
    if (s.replies)
        std::printf("%18s |\n", "-");
    else
        std::printf("%+8.2f / %+7.2f |\n", s.wallMs - TimeOutMs, s.worstWallMs - TimeOutMs);
}

// Tools: our two socket kinds, then the two peers.
constexpr std::size_t OurKinds = 2, Peers = 2, Tools = OurKinds + Peers;
using Results = std::vector<std::array<Summary, Tools>>;  // by host, then by tool

// Prints one row per host and tool, in the order results was filled. hosts and tools need at least
// results.size() and Tools entries.
void PrintDetails(const Host* hosts, const Tool* tools, const Results& results)
{
    std::printf("| host       | tool           | rep   | RTT (ms) | wall ms  | over 3000 mean/max |\n");
    std::printf("|------------|----------------|-------|----------|----------|--------------------|\n");
    for (std::size_t h = 0; h < results.size(); ++h)
        for (std::size_t t = 0; t < Tools; ++t) PrintRow(tools[t], hosts[h], results[h][t]);
}

// One figure of a tool's summary on one host.
using Figure = std::function<double(const Summary&)>;

// Prints ours / peer to three significant digits, e.g. 0.120 / 0.060 gives "2". A zero or negative
// figure on either side gives "-", as does an RTT of 0 or an overshoot below the time-out.
void PrintRatio(double ours, double peer)
{
    if (ours > 0 && peer > 0)
        std::printf(" %.3g |", ours / peer);
    else
        std::printf(" - |");
}

// Rows of the benchmark table of bench/run, one per socket kind: our
// figure, the peers' figures, and ours divided by each peer's. Below a
// millisecond our whole-millisecond RTT gives no ratio.
void PrintSummaryRows(const char* measure, const std::array<Summary, Tools>& result, const Figure& figure,
                      const char* format, bool withRatios = true)
{
    // Indexed like the first two tools: the datagram socket at 0 and raw at 1.
    static const char* kinds[OurKinds] = {"datagram socket", "raw socket"};
    for (std::size_t kind = 0; kind < OurKinds; ++kind) {
        std::printf("| %s, %s |", measure, kinds[kind]);
        // Each row's columns are this kind's figure, then ping's (index 2), then fping's (index
        // 3).
        for (std::size_t t : {kind, OurKinds, OurKinds + 1}) {
            std::printf(" ");
            std::printf(format, figure(result[t]));
            std::printf(" |");
        }
        for (std::size_t peer = OurKinds; peer < Tools; ++peer)
            PrintRatio(withRatios ? figure(result[kind]) : 0, figure(result[peer]));
        std::printf("\n");
    }
}

// The rows of one family; its four hosts start at first.
void PrintFamilySummary(const Results& results, std::size_t first, const std::string& family)
{
    const Figure rtt = [](const Summary& s) { return s.reportedMs; };
    const Figure wall = [](const Summary& s) { return s.wallMs; };
    // Negative when the probes end before the time-out, so only the silent host's row uses it.
    const Figure overshoot = [](const Summary& s) { return s.wallMs - TimeOutMs; };
    // Builds e.g. "Reported RTT, loopback, IPv6 (ms)"; the family text comes before the unit.
    const auto row = [&](const char* measure, const char* unit) { return measure + family + " (" + unit + ")"; };
    // The RTT rows of loopback and the answering host come without ratios.
    PrintSummaryRows(row("Reported RTT, loopback", "ms").c_str(), results[first], rtt, "%.3f", false);
    PrintSummaryRows(row("Reported RTT, answering host", "ms").c_str(), results[first + 1], rtt, "%.3f", false);
    PrintSummaryRows(row("Reported RTT, host answering after 50 ms", "ms").c_str(), results[first + 2], rtt, "%.3f");
    PrintSummaryRows(row("Wall time per probe, loopback", "ms").c_str(), results[first], wall, "%.3f");
    PrintSummaryRows(row("Wall time per probe, answering host", "ms").c_str(), results[first + 1], wall, "%.3f");
    // first + 3 is the silent host, as the hosts table in main orders them.
    PrintSummaryRows(row("Overshoot past the 3000 ms time-out, silent host", "ms").c_str(), results[first + 3],
                     overshoot, "%.2f");
}

// Relies on the hosts' order in main: four IPv4 hosts at 0 to 3, then the four IPv6 ones at 4 to
// 7. Each family runs loopback, answering, 50 ms, silent.
void PrintSummary(const Results& results)
{
    PrintFamilySummary(results, 0, "");
    PrintFamilySummary(results, 4, ", IPv6");
}

// The peers' option for the family of a host's address.
std::vector<std::string> WithFamily(std::vector<std::string> command, const std::string& host)
{
    // Any colon counts as IPv6. "-6" goes right after the program's name, giving e.g. {"ping",
    // "-6", "-n", ...}.
    if (host.find(':') != std::string::npos) command.insert(command.begin() + 1, "-6");
    return command;
}

// A port on loopback that accepts every connection and closes it, while it lives.
class LoopbackListener {
public:
    // The address is zero-filled, so its port is 0 and the kernel picks a free one, which
    // getsockname then reads back. A failure at any step ends the program with status 1.
    LoopbackListener()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof local;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&local), size) != 0 || ::listen(fd_, 128) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &size) != 0) {
            std::perror("probe_bench: listen on loopback");
            std::exit(1);
        }
        port_ = ntohs(local.sin_port);
        // The thread takes the descriptor by value. It accepts and closes each connection at once,
        // until accept fails.
        accepting_ = std::thread([fd = fd_] {
            for (int connection; (connection = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) ::close(connection);
        });
    }
    // The thread is joined before the socket is closed, so it never waits on a closed descriptor.
    ~LoopbackListener()
    {
        ::shutdown(fd_, SHUT_RDWR);  // ends the accept
        accepting_.join();
        ::close(fd_);
    }
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
    std::thread accepting_;
};

// nc reports no time, so a Sample here holds only success (exit status 0) and wall time. nc gets
// twice the time-out to finish.
Sample RunNc(const std::vector<std::string>& command)
{
    const auto start = Clock::now();
    test::ChildProcess nc(command);
    nc.Finish(std::chrono::milliseconds(2 * TimeOutMs));
    return {nc.ExitStatus() == 0, 0, MillisecondsSince(start)};
}

// A row of the TCP table, built from two summaries of the same measure.
struct TcpRow {
    const char* measure;
    const char* goal;
    double ours;
    const char* peer;
    double theirs;
    bool difference;  // compare by ours - theirs, else by theirs / ours
};

void PrintTcpRows(const std::vector<TcpRow>& rows)
{
    std::printf("| TCP probe measure | goal | Vigil | peer | peer's figure | comparison |\n");
    std::printf("|---|---|---:|---|---:|---:|\n");
    for (const TcpRow& row : rows) {
        // For example, theirs 1.2 and ours 0.04 print "30.0x cheaper"; a difference row prints
        // e.g. "+0.300 ms".
        std::printf("| %s | %s | %.3f | %s | %.3f | ", row.measure, row.goal, row.ours, row.peer, row.theirs);
        if (row.difference)
            std::printf("%+.3f ms |\n", row.ours - row.theirs);
        else
            std::printf("%.1fx cheaper |\n", row.theirs / row.ours);
    }
}

// The probes of hosts written with a port: the connection time on the
// host whose packets are 25 ms late each way against ping's echo time,
// the overshoot past the time-out on the host that drops connection
// requests, and the cost of one probe against an nc -z process.
void MeasureTcp(Ticmp& icmp)
{
    // This ping has no WithFamily, since all the TCP hosts are IPv4.
    const Tool ping{"ping -c1", [](const std::string& h) {
                        return RunTool({"ping", "-n", "-c1", "-W", std::to_string(TimeOutMs / 1000), h},
                                       std::regex("time=([0-9.]+) ms"));
                    }};
    const Tool ours{"TCP probe", [&](const std::string& h) { return PingWith(icmp, h); }};
    // Our probe is given the host with port 80, while ping gets the bare address.
    const Summary delayed = Measure(ours, {"delayed", "10.0.18.2:80", 20});
    const Summary delayedPing = Measure(ping, {"delayed", "10.0.18.2", 20});
    const Summary dropped = Measure(ours, {"drop", "10.0.16.2:80", 3});
    const Tool ncWait{"nc -z -w 3", [](const std::string& h) {
                          return RunNc({"nc", "-z", "-w", std::to_string(TimeOutMs / 1000), h, "80"});
                      }};
    const Summary droppedNc = Measure(ncWait, {"drop", "10.0.16.2", 3});
    // Must live through both loopback measurements below; its destructor ends the accepting thread
    // when MeasureTcp returns.
    const LoopbackListener listener;
    const std::string port = std::to_string(listener.Port());
    // Host keeps only the pointer. The temporary string lives until this statement ends, which
    // covers the whole Measure call.
    const Summary loopback = Measure(ours, {"loopback", ("127.0.0.1:" + port).c_str(), 200});
    const Tool nc{"nc -z", [&](const std::string& h) { return RunNc({"nc", "-z", h, port}); }};
    const Summary loopbackNc = Measure(nc, {"loopback", "127.0.0.1", 50});
    // Any other count of answers ends the program with status 1 before the table. The dropping
    // host must answer none.
    if (delayed.replies != 20 || loopback.replies != 200 || loopbackNc.replies != 50 || dropped.replies) {
        std::fprintf(stderr, "probe_bench: unexpected TCP answers (%d/20, %d/200, nc %d/50, dropped %d)\n",
                     delayed.replies, loopback.replies, loopbackNc.replies, dropped.replies);
        std::exit(1);
    }
    PrintTcpRows(
        {{"Reported time, TCP connect to the host 25 ms late each way (ms)", "within 1 ms of ping", delayed.reportedMs,
          "ping -c1 (echo RTT)", delayedPing.reportedMs, true},
         {"Overshoot past the 3000 ms time-out, host dropping connection requests (ms, mean)", "<= 2 ms",
          dropped.wallMs - TimeOutMs, "nc -z -w 3", droppedNc.wallMs - TimeOutMs, true},
         {"Overshoot past the 3000 ms time-out, host dropping connection requests (ms, worst of 3)", "<= 2 ms",
          dropped.worstWallMs - TimeOutMs, "nc -z -w 3", droppedNc.worstWallMs - TimeOutMs, true},
         {"Wall time per TCP probe, loopback (ms)", ">= 20x cheaper than nc", loopback.wallMs, "nc -z",
          loopbackNc.wallMs, false}});
}

}  // namespace
}  // namespace vigil

// Without a mode, prints the table by host and then the 50 ms host's RTT differences. "--summary"
// prints bench/run's rows instead, and "--tcp" runs only the TCP table.
int main(int argc, char** argv)
{
    using namespace vigil;
    // Returns 1 outside the test network, before any socket is opened.
    if (!std::getenv("VIGIL_TESTNET")) {
        std::fprintf(stderr, "probe_bench sends packets: run it through bench/probe-bench, inside the test network\n");
        return 1;
    }
    // One prober prefers datagram sockets and the other uses raw ones only, so the two socket
    // kinds are measured apart. The TCP table uses the first.
    Ticmp datagram(EchoSocketChoice::DatagramFirst);
    Ticmp raw(EchoSocketChoice::RawOnly);
    datagram.SetTimeOut(TimeOutMs);
    raw.SetTimeOut(TimeOutMs);
    const std::regex pingTime("time=([0-9.]+) ms");
    const std::regex fpingTime("bytes, ([0-9.]+) ms");
    const std::string wait = std::to_string(TimeOutMs / 1000);
    const std::string timeOut = std::to_string(TimeOutMs);
    // The order must match OurKinds: our two kinds at 0 and 1, then ping and fping.
    const Tool tools[Tools] = {
        {"Ping datagram", [&](const std::string& h) { return PingWith(datagram, h); }},
        {"Ping raw", [&](const std::string& h) { return PingWith(raw, h); }},
        {"ping -c1",
         [&](const std::string& h) { return RunTool(WithFamily({"ping", "-n", "-c1", "-W", wait, h}, h), pingTime); }},
        {"fping -c1",
         [&](const std::string& h) { return RunTool(WithFamily({"fping", "-c1", "-t", timeOut, h}, h), fpingTime); }},
    };
    // The order is relied on by PrintSummary and by slow, which takes index 2 as the IPv4 50 ms
    // host.
    const Host hosts[] = {
        {"loopback", "127.0.0.1", 50},
        {"answer", "10.0.1.2", 50},
        {"50 ms host", "10.0.3.2", 20},
        {"silent", "10.0.2.2", 3},
        {"loopback6", "::1", 50},
        {"answer6", "fd00:0:0:1::2", 50},
        {"50 ms host6", "fd00:0:0:3::2", 20},
        {"silent6", "fd00:0:0:2::2", 3},
    };
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--tcp") {
        MeasureTcp(datagram);
        return 0;
    }
    Results results;
    // Every tool probes every host in turn. Each silent host costs about 3 probes × 4 tools × 3 s.
    for (const Host& host : hosts) {
        auto& row = results.emplace_back();
        for (std::size_t t = 0; t < Tools; ++t) row[t] = Measure(tools[t], host);
    }
    if (mode == "--summary") {
        PrintSummary(results);
        return 0;
    }
    PrintDetails(hosts, tools, results);
    // The mean RTT of tool t on the IPv4 50 ms host. Indices 0 and 1 are ours, 2 is ping and 3 is
    // fping.
    const auto slow = [&](std::size_t t) { return results[2][t].reportedMs; };
    std::printf("\nOn the 50 ms host, our RTT minus ping's: datagram %+.3f ms, raw %+.3f ms; "
                "minus fping's: datagram %+.3f ms, raw %+.3f ms\n",
                slow(0) - slow(2), slow(1) - slow(2), slow(0) - slow(3), slow(1) - slow(3));
}
