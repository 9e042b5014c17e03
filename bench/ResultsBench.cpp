// The results store's own figures, for bench/results.
//
// results_bench write-minute MINUTES
//     the writer thread writes MINUTES minutes of 499 hosts, one batch a
//     minute as the recorder hands them over (figures of one-second sweeps);
//     prints the time each batch took on the writer's thread: median, worst.
// results_bench size DAYS1 DAYS2 [HOSTS]
//     hands the writer the minute rows of one-second sweeps of HOSTS hosts
//     (499 by default) with a moved clock, up to DAYS1 and then DAYS2
//     days, and prints the file's size at each, also per host; then the
//     time to read one host's 8 days of minutes and 400 days of hours.
//     Before the last 9 days of each span, one minute of each hour is handed
//     over: the hour rows are the same in number, and the minutes older than
//     8 days are deleted anyway.
#include "Results/Database.h"
#include "Results/ResultsWriter.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace vigil {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::int64_t MinuteMs = 60'000;
constexpr std::int64_t HourMs = 3'600'000;
constexpr std::int64_t DayMs = 86'400'000;
constexpr std::int64_t Day0Ms = 1'700'438'400'000;

std::string Address(int host) { return "10.1." + std::to_string(host / 250) + "." + std::to_string(host % 250 + 1); }

// A minute of one-second sweeps, a few figures varied so that pages are
// not all alike.
MinuteRow SweptMinute(int host, std::int64_t minute)
{
    const std::int64_t spread = (minute * 7 + host * 13) % 97;
    return {{Address(host), "", "Rack " + std::to_string(host % 20), "switch", ""},
            minute,
            {60, 60 - (spread == 0), 20 + spread, 30 + spread, 90 + 3 * spread, 4 + spread % 9}};
}

std::vector<ResultsJob> MinuteOfAll(int hosts, std::int64_t minute)
{
    std::vector<ResultsJob> jobs;
    for (int host = 0; host < hosts; ++host) jobs.emplace_back(SweptMinute(host, minute));
    return jobs;
}

struct Folder {
    std::filesystem::path path;
    Folder()
    {
        char name[] = "/tmp/results-bench-XXXXXX";
        path = ::mkdtemp(name);
    }
    ~Folder() { std::filesystem::remove_all(path); }
};

void PrintStats(const char* key, std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    std::printf("%s_median %.2f\n%s_worst %.2f\n", key, values[values.size() / 2], key, values.back());
}

int WriteMinutes(int minutes)
{
    Folder folder;
    std::atomic<std::int64_t> nowMs{Day0Ms};
    ResultsWriter writer((folder.path / "Vigil.db").string(), [](const std::string& m) { std::fprintf(stderr, "%s\n", m.c_str()); },
                         [&] { return std::chrono::system_clock::time_point(std::chrono::milliseconds(nowMs.load())); });
    writer.Send({OpenFile{}});
    std::vector<double> ms;
    for (int minute = 0; minute < minutes; ++minute) {
        nowMs = Day0Ms + (minute + 1) * MinuteMs + 12'000;
        writer.Send(MinuteOfAll(499, Day0Ms / MinuteMs + minute));
        writer.Drain();
        if (minute > 0) ms.push_back(std::chrono::duration<double, std::milli>(writer.LastMinutesTime()).count());
    }
    writer.Finish(std::chrono::minutes(1));
    PrintStats("write_minute_ms", ms);
    return 0;
}

// Hands the writer the rows from day `from` to day `to`.
void Simulate(ResultsWriter& writer, std::atomic<std::int64_t>& nowMs, int hosts, std::int64_t from, std::int64_t to)
{
    const std::int64_t denseFrom = std::max(from, to - 9);
    for (std::int64_t day = from; day < denseFrom; ++day) {
        std::vector<ResultsJob> jobs;
        for (int hour = 0; hour < 24; ++hour)
            for (ResultsJob& job : MinuteOfAll(hosts, (Day0Ms + day * DayMs + hour * HourMs) / MinuteMs))
                jobs.push_back(std::move(job));
        nowMs = Day0Ms + (day + 1) * DayMs;
        writer.Send(std::move(jobs));
        writer.Drain();
    }
    for (std::int64_t minute = denseFrom * 1440; minute < to * 1440; ++minute) {
        nowMs = Day0Ms + (minute + 1) * MinuteMs + 12'000;
        writer.Send(MinuteOfAll(hosts, Day0Ms / MinuteMs + minute));
        if (minute % 60 == 59) writer.Drain();
    }
    writer.Drain();
}

std::uintmax_t FileSize(const std::filesystem::path& folder)
{
    std::uintmax_t size = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().starts_with("Vigil.db")) size += entry.file_size();
    return size;
}

double ReadOneHostMs(const std::string& path, std::int64_t nowMs, int hosts)
{
    const auto began = Clock::now();
    Database db(path, Database::Mode::ReadOnly);
    Statement host = db.Prepare("SELECT id FROM hosts WHERE address = ?");
    host.Bind(1, Address(hosts / 2));
    host.Step();
    const std::int64_t id = host.Int(0);
    std::int64_t rows = 0;
    Statement minutes = db.Prepare("SELECT minute, sent, answered, min_us, median_us, max_us, jitter_us FROM minutes WHERE host = ? AND minute >= ?");
    minutes.Bind(1, id).Bind(2, (nowMs - 8 * DayMs) / MinuteMs);
    while (minutes.Step()) rows += minutes.Int(1) > 0;
    Statement hours = db.Prepare("SELECT hour, sent, answered, min_us, median_us, max_us, jitter_us FROM hours WHERE host = ? AND hour >= ?");
    hours.Bind(1, id).Bind(2, (nowMs - 400 * DayMs) / HourMs);
    while (hours.Step()) rows += hours.Int(1) > 0;
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
    if (rows == 0) throw std::runtime_error("the host's rows were not found");
    return ms;
}

int Size(int days1, int days2, int hosts)
{
    Folder folder;
    const std::string path = (folder.path / "Vigil.db").string();
    std::atomic<std::int64_t> nowMs{Day0Ms};
    ResultsWriter writer(path, [](const std::string& m) { std::fprintf(stderr, "%s\n", m.c_str()); },
                         [&] { return std::chrono::system_clock::time_point(std::chrono::milliseconds(nowMs.load())); });
    writer.Send({OpenFile{}});
    Simulate(writer, nowMs, hosts, 0, days1);
    writer.Send({CloseFile{}});  // the write-ahead log is folded into the file
    writer.Drain();
    const auto first = FileSize(folder.path);
    std::vector<double> reads;
    for (int i = 0; i < 5; ++i) reads.push_back(ReadOneHostMs(path, nowMs, hosts));
    writer.Send({OpenFile{}});
    Simulate(writer, nowMs, hosts, days1, days2);
    writer.Finish(std::chrono::minutes(5));
    const auto second = FileSize(folder.path);
    std::printf("hosts %d\nsize_%d_days_bytes %ju\nsize_%d_days_bytes %ju\n", hosts, days1, first, days2, second);
    std::printf("size_%d_days_per_host_kb %.0f\nsize_%d_days_per_host_kb %.0f\n", days1, first / 1024.0 / hosts, days2,
                second / 1024.0 / hosts);
    PrintStats("read_one_host_ms", reads);
    return 0;
}

}  // namespace
}  // namespace vigil

int main(int argc, char** argv)
{
    try {
        const std::string mode = argc > 1 ? argv[1] : "";
        if (mode == "write-minute" && argc == 3) return vigil::WriteMinutes(std::atoi(argv[2]));
        if (mode == "size" && (argc == 4 || argc == 5))
            return vigil::Size(std::atoi(argv[2]), std::atoi(argv[3]), argc == 5 ? std::atoi(argv[4]) : 499);
        std::fputs("usage: results_bench write-minute MINUTES | size DAYS1 DAYS2 [HOSTS]\n", stderr);
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "results_bench: %s\n", error.what());
        return 1;
    }
}
