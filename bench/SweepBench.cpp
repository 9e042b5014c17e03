// The sweep's own figures and the settings files that turn it on, for
// bench/sweep (run inside the test network).
//
// sweep_bench settings FILE THRESHOLD INTERVAL TRIES AUTOSORT RESOLVE PROBE_ALL [KEEP_RESULTS]
//     writes a settings file through the program's own settings code
//     (flags as 0 or 1; the audible alarm off).
// sweep_bench sweeps COUNT
//     in the current directory, the host monitor with the real echo sockets
//     and the sweep over them monitors the first 499 addresses of the
//     answering range (interval and threshold 1000 ms), one tick of the
//     probe timer each second, for COUNT sweeps, and takes the results
//     every millisecond. Prints how many replies were lost (a failure
//     written to a row, or no result at all) and the time from each tick to
//     its sweep's last result: median, worst, and those of the first and
//     the last sweep.
// sweep_bench alarms
//     the same monitor and sweep, the results taken every millisecond: the
//     time from a host going down to its alarm line (alarm after 2 tries)
//     for ten hosts of the list, median and worst.
#include "History/HistoryLog.h"
#include "ICMP/EchoSweep.h"
#include "ICMP/Ticmp.h"
#include "MainForm/HostMonitor.h"
#include "MainForm/QuietView.h"
#include "Settings/SettingsValues.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vigil {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using T = MonitorTable;
constexpr int Hosts = T::LastDataRow;

int WriteSettings(char** arg)
{
    SettingsValues settings;
    settings.SetAlarmTreshold(arg[1]);
    settings.SetPingInterval(arg[2]);
    settings.SetTries(arg[3]);
    settings.SetAudibleAlarm(false);
    settings.SetAutoSort(std::string(arg[4]) == "1");
    settings.SetAlwaysResolve(std::string(arg[5]) == "1");
    settings.SetProbeAllHosts(std::string(arg[6]) == "1");
    settings.SetKeepResults(arg[7] && std::string(arg[7]) == "1");
    settings.SaveSettings(arg[0]);
    return 0;
}

// 10.1.0.1 to 10.1.1.244, skipping 10.1.1.0.
std::vector<std::string> RangeHosts()
{
    std::vector<std::string> hosts;
    for (int i = 1; std::ssize(hosts) < Hosts; ++i)
        if (i % 256 != 0) hosts.push_back("10.1." + std::to_string(i / 256) + "." + std::to_string(i % 256));
    return hosts;
}

double Ms(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

struct SweepCount {
    int replies = 0;
    int failures = 0;
    Clock::time_point tick;
    Clock::time_point lastResult;
};

class Bench {
public:
    Bench()
    {
        settings_.SetProbeAllHosts(true);
        settings_.SetAlarmTreshold("1000");
        settings_.SetTries("2");
        settings_.SetAlwaysResolve(false);
        monitor_.WriteCaptions();
        monitor_.SetSweeper(&sweep_);
        monitor_.LoadAtStartUp();
        const std::vector<std::string> hosts = RangeHosts();
        for (int row = 1; row <= Hosts; ++row) monitor_.Table().SetText(T::AddressCol, row, hosts[row - 1]);
        monitor_.StartStop(true);
        if (!monitor_.Sweeping()) throw std::runtime_error("the monitor does not sweep");
    }

    // One tick of the probe timer, a second after the previous one, and its
    // results handed to the monitor as they come, up to the sweep's mark.
    SweepCount RunSweep()
    {
        std::this_thread::sleep_until(lastTick_ + 1s);
        lastTick_ = Clock::now();
        monitor_.BeginTick();
        SweepCount count;
        count.tick = lastTick_;
        while (Clock::now() - lastTick_ < 10s) {
            const std::vector<SweepResult> results = sweep_.TakeResults();
            const auto taken = Clock::now();
            monitor_.ApplySweepResults(results);
            for (const SweepResult& result : results) {
                if (result.sweepComplete) {
                    count.lastResult = taken;
                    return count;
                }
                ++(result.outcome.replied ? count.replies : count.failures);
            }
            std::this_thread::sleep_for(1ms);
        }
        throw std::runtime_error("a sweep never ended");
    }

    // Ticks each second and hands the results to the monitor every
    // millisecond until done says so.
    void RunUntil(const std::function<bool()>& done)
    {
        while (!done()) {
            if (Clock::now() >= lastTick_ + 1s) {
                lastTick_ = Clock::now();
                monitor_.BeginTick();
            }
            monitor_.ApplySweepResults(sweep_.TakeResults());
            std::this_thread::sleep_for(1ms);
        }
    }

    bool AlarmLogged(const std::string& address) const
    {
        for (const std::string& line : history_.Lines())
            if (line.ends_with(" No response from " + address)) return true;
        return false;
    }

private:
    test::QuietView view_;
    SettingsValues settings_;
    HistoryLog history_;
    Ticmp icmp_{EchoSocketChoice::DatagramFirst};
    EchoSweep sweep_{icmp_.Transport()};
    HostMonitor monitor_{view_, icmp_, settings_, history_};
    Clock::time_point lastTick_{};
};

double Percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5)];
}

int RunSweeps(int count)
{
    Bench bench;
    int replies = 0, failures = 0;
    std::vector<double> times;
    for (int sweep = 0; sweep < count; ++sweep) {
        const SweepCount done = bench.RunSweep();
        replies += done.replies;
        failures += done.failures;
        times.push_back(Ms(done.lastResult - done.tick));
    }
    const int expected = count * Hosts;
    std::printf("sweeps %d\nrequests %d\nreplies %d\nfailures %d\nmissing %d\nlost %d\n", count, expected, replies,
                failures, expected - replies - failures, expected - replies);
    std::printf("all_results_median_ms %.1f\nall_results_worst_ms %.1f\n", Percentile(times, 0.5), Percentile(times, 1.0));
    std::printf("all_results_first_ms %.1f\nall_results_last_ms %.1f\n", times.front(), times.back());
    return 0;
}

void Route(const char* action, const std::string& address)
{
    const std::string command = std::string("ip -n range route ") + action + " blackhole " + address + " table local";
    if (std::system(command.c_str()) != 0) throw std::runtime_error(command + " failed");
}

// As bench/alarm-delay does with the program, without the window: each
// host of rows 49, 99, ... 499 taken down in turn at a random moment up to
// a second after the previous one came back, until its alarm line.
int RunAlarms()
{
    Bench bench;
    const std::vector<std::string> hosts = RangeHosts();
    std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> waitMs(0, 999);
    std::vector<double> delays;
    for (std::size_t row = 49; row <= hosts.size(); row += 50) {
        const std::string& host = hosts[row - 1];
        const auto downAt = Clock::now() + std::chrono::milliseconds(waitMs(random));
        bench.RunUntil([&] { return Clock::now() >= downAt; });
        const auto down = Clock::now();
        Route("add", host);
        bench.RunUntil([&] { return bench.AlarmLogged(host) || Clock::now() - down > 20s; });
        delays.push_back(Ms(Clock::now() - down));
        Route("del", host);
        if (!bench.AlarmLogged(host)) throw std::runtime_error("no alarm for " + host);
    }
    std::printf("alarm_median_ms %.0f\nalarm_worst_ms %.0f\n", Percentile(delays, 0.5), Percentile(delays, 1.0));
    return 0;
}

}  // namespace
}  // namespace vigil

int main(int argc, char** argv)
{
    try {
        const std::string mode = argc > 1 ? argv[1] : "";
        if (mode == "settings" && (argc == 9 || argc == 10)) return vigil::WriteSettings(argv + 2);
        if (mode == "sweeps" && argc == 3) return vigil::RunSweeps(std::stoi(argv[2]));
        if (mode == "alarms" && argc == 2) return vigil::RunAlarms();
        std::fputs("usage: sweep_bench settings FILE THRESHOLD INTERVAL TRIES AUTOSORT RESOLVE PROBE_ALL [KEEP_RESULTS]\n"
                   "       sweep_bench sweeps COUNT\n"
                   "       sweep_bench alarms\n",
                   stderr);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sweep_bench: %s\n", e.what());
        return 1;
    }
}
