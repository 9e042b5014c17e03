// Many probes through the host monitor with the real echo probe, each handed
// to the window's own probe thread and back, against loopback and the answering,
// silent and faulty hosts of the private test network. Prints resident
// memory, open descriptors and each host's replies and failures; exits 1
// when memory grows, a descriptor leaks or a host shows what it must not.
// Run it through bench/soak, inside the test network.
#include "History/HistoryLog.h"
#include "ICMP/Ticmp.h"
#include "MainForm/HostMonitor.h"
#include "MainForm/QuietView.h"
#include "MainForm/Window/ProbeRunner.h"
#include "Settings/SettingsValues.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <stdexcept>
#include <vector>

namespace vigil {
namespace {

using T = MonitorTable;
// The table's data rows are numbered 1 to HostRows; the list built by TableRows holds one host per
// data row.
constexpr std::size_t HostRows = T::LastDataRow;

// What a host of the test network must show.
enum class Expect { Replies, Failures, FirstReplyOnly };

// rows is how many table rows the host takes; among the listed hosts only the silent one takes
// more than one.
struct SoakHost {
    const char* address;
    const char* name;
    Expect expect;
    int rows = 1;
};

// Hosts where one probe may cost the whole time-out stand in few rows (the
// silent one in three); the rest of the table answers at once.
constexpr SoakHost Slow[] = {
    {"10.0.2.2", "silent", Expect::Failures, 3},
    {"10.0.3.2", "slow (50 ms)", Expect::Replies},
    {"10.0.4.2", "late (1000 ms)", Expect::Failures},
    {"10.0.5.2", "wrong source", Expect::Failures},
    {"10.0.6.2", "wrong sequence", Expect::Failures},
    {"10.0.7.2", "wrong identifier", Expect::Failures},
    {"10.0.8.2", "bad checksum", Expect::Failures},
    {"10.0.9.2", "duplicate", Expect::FirstReplyOnly},
    {"10.0.10.2", "other payload", Expect::Replies},
    {"10.0.11.2", "unreachable", Expect::Failures},
    {"10.0.12.2", "time exceeded", Expect::Failures},
    {"10.0.13.2", "error then reply", Expect::Replies},
    {"10.0.14.2", "stray", Expect::Failures},
};
// These fill every row between the slow ones, taken in turn by the row's position, so each quick
// host appears about equally often.
constexpr SoakHost Quick[] = {
    {"127.0.0.1", "loopback", Expect::Replies},
    {"10.0.1.2", "answer", Expect::Replies},
    {"10.0.1.3", "answer, no name", Expect::Replies},
};

// The VmRSS line reads like "VmRSS:   12345 kB"; std::stol skips the leading blanks and stops at
// the unit, giving kilobytes. Gives -1 when no such line is found.
long ResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
    return -1;
}

// The iterator's own open directory is counted too, but it is counted in every call alike, so the
// readings still compare.
long OpenDescriptors()
{
    long count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

// Memory growth is measured from the warm-up probe onward, so the early allocations of the first
// probes are left out.
struct Options {
    long probes = 100000;
    long warmUp = 10000;
    EchoSocketChoice sockets = EchoSocketChoice::DatagramFirst;
    bool memoryBound = true;  // off where a checker's own memory grows
};

// An unknown argument, or a number std::stol cannot read, throws; main prints the message and
// exits with 2.
Options ParseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.starts_with("--probes=")) options.probes = std::stol(arg.substr(9));
        else if (arg.starts_with("--warm-up=")) options.warmUp = std::stol(arg.substr(10));
        else if (arg == "--raw") options.sockets = EchoSocketChoice::RawOnly;
        else if (arg == "--no-memory-bound") options.memoryBound = false;
        else throw std::invalid_argument("usage: soak [--probes=N] [--warm-up=N] [--raw] [--no-memory-bound]");
    }
    return options;
}

// The rows of the table: each slow host's rows spread among the quick ones.
std::vector<const SoakHost*> TableRows()
{
    std::vector<const SoakHost*> slowRows;
    for (const SoakHost& host : Slow)
        slowRows.insert(slowRows.end(), host.rows, &host);
    // Worked example with 499 rows: the slow rows are 3 silent plus 12 others, 15 in all; (499 -
    // 15) / 15 = 32 quick rows follow each slow one, filling 15 × 33 = 495 rows, and the loop
    // below adds the last 4.
    const std::size_t quickPerSlow = (HostRows - slowRows.size()) / slowRows.size();
    std::vector<const SoakHost*> rows;
    auto addQuick = [&rows] { rows.push_back(&Quick[rows.size() % std::size(Quick)]); };
    for (const SoakHost* slow : slowRows) {
        rows.push_back(slow);
        for (std::size_t i = 0; i < quickPerSlow; ++i) addQuick();
    }
    while (rows.size() < HostRows) addQuick();
    return rows;
}

struct Tally {
    long replies = 0;
    long failures = 0;
};

// What the monitor wrote for the row: a round-trip time or "> " and the threshold.
void Count(const MonitorTable& table, int row, Tally& tally)
{
    // A failed probe writes "> " and the threshold into the time column, so any other text counts
    // as a reply.
    if (table.Text(T::TimeCol, row).starts_with("> "))
        ++tally.failures;
    else
        ++tally.replies;
}

// FirstReplyOnly demands exactly one reply over the whole run, whatever the number of failures.
bool AsExpected(Expect expect, const Tally& tally)
{
    switch (expect) {
    case Expect::Replies: return tally.failures == 0 && tally.replies > 0;
    case Expect::Failures: return tally.replies == 0;
    case Expect::FirstReplyOnly: return tally.replies == 1;
    }
    return false;
}

// operator[] inserts an empty tally for a host no row was counted for, so such a host reads 0
// replies and 0 failures: wrong when replies are expected, right when failures are.
bool ReportHosts(std::map<const SoakHost*, Tally>& tallies)
{
    bool allRight = true;
    std::printf("%-18s %-10s %9s %9s\n", "host", "address", "replies", "failures");
    auto report = [&](const SoakHost& host) {
        const Tally& tally = tallies[&host];
        const bool right = AsExpected(host.expect, tally);
        allRight = allRight && right;
        std::printf("%-18s %-10s %9ld %9ld%s\n", host.name, host.address, tally.replies, tally.failures,
                    right ? "" : "   WRONG");
    };
    std::ranges::for_each(Quick, report);
    std::ranges::for_each(Slow, report);
    return allRight;
}

int Soak(const Options& options)
{
    // Taken before any socket is open; compared with the count after the inner block, once every
    // object in it is destroyed.
    const long descriptorsBefore = OpenDescriptors();
    test::QuietView view;
    SettingsValues settings;
    HistoryLog history;
    std::map<const SoakHost*, Tally> tallies;
    long residentAfterWarmUp = 0, residentAtEnd = 0, descriptorsRunning = 0, descriptorsAtEnd = 0;
    {
        Ticmp icmp(options.sockets);
        ProbeRunner runner(icmp);
        HostMonitor monitor(view, icmp, settings, history);
        monitor.WriteCaptions();
        // With a 100 ms threshold the 50 ms host answers in time and the 1000 ms host counts as
        // failing, as the host list expects.
        settings.SetAlarmTreshold("100");
        settings.ApplySettings(view, icmp);
        const std::vector<const SoakHost*> rows = TableRows();
        // Table rows start at 1: list entry i goes to row i + 1, and the finished handler maps
        // back with row - 1.
        for (std::size_t i = 0; i < rows.size(); ++i)
            monitor.Table().SetText(T::AddressCol, static_cast<int>(i) + 1, rows[i]->address);
        monitor.StartStop(true);
        // First readings, kept if the warm-up count is never reached, for example with
        // --warm-up=0, since probe starts counting at 1.
        descriptorsRunning = OpenDescriptors();
        residentAfterWarmUp = ResidentKilobytes();
        long probe = 0;
        std::exception_ptr failure;
        // Ticks are chained one at a time, so BeginTick finding a tick still in flight means the
        // chain itself went wrong.
        auto beginTick = [&] {
            const std::optional<PendingProbe> pending = monitor.BeginTick();
            if (!pending) throw std::logic_error("a tick is still in flight");
            runner.Run(*pending);
        };
        // An exception must not leave this handler into the event loop: it is kept, the loop is
        // quit, and it is rethrown after exec returns.
        QObject::connect(&runner, &ProbeRunner::finished, [&](const PendingProbe& pending, const EchoOutcome& outcome) {
            try {
                monitor.FinishTick(pending, outcome);
                Count(monitor.Table(), pending.row, tallies[rows[pending.row - 1]]);
                if (++probe == options.warmUp) {
                    residentAfterWarmUp = ResidentKilobytes();
                    // The event loops' own descriptors are open by now.
                    descriptorsRunning = OpenDescriptors();
                }
                // Returning here keeps the loop running; the last probe falls through to quit.
                if (probe < options.probes) return beginTick();
            } catch (...) {
                failure = std::current_exception();
            }
            QCoreApplication::quit();
        });
        // Starts the chain: each finished probe begins the next, so only one probe is ever in
        // flight.
        beginTick();
        QCoreApplication::exec();
        if (failure) std::rethrow_exception(failure);
        // Read while the monitor and sockets still exist, to compare with the reading after
        // warm-up.
        residentAtEnd = ResidentKilobytes();
        descriptorsAtEnd = OpenDescriptors();
        std::printf("socket: %s\n", icmp.SocketKind() == EchoSocketKind::Raw ? "raw" : "datagram");
    }
    const long descriptorsAfter = OpenDescriptors();

    const bool hostsRight = ReportHosts(tallies);
    const long growth = residentAtEnd - residentAfterWarmUp;
    const bool memoryRight = !options.memoryBound || growth <= 256;
    // Descriptors must hold steady while running and all be closed again once the block's objects
    // are gone.
    const bool descriptorsRight = descriptorsAtEnd == descriptorsRunning && descriptorsAfter == descriptorsBefore;
    std::printf("probes: %ld (warm-up %ld)\n", options.probes, options.warmUp);
    std::printf("resident memory: %ld kB after warm-up, %ld kB at the end, growth %+ld kB (bound %s)%s\n",
                residentAfterWarmUp, residentAtEnd, growth, options.memoryBound ? "256 kB" : "off",
                memoryRight ? "" : "   BROKEN");
    std::printf("open descriptors: %ld before, %ld after warm-up, %ld at end, %ld after%s\n", descriptorsBefore,
                descriptorsRunning, descriptorsAtEnd, descriptorsAfter, descriptorsRight ? "" : "   LEAK");
    // Exits 1 when any of the three checks failed.
    return hostsRight && memoryRight && descriptorsRight ? 0 : 1;
}

}  // namespace
}  // namespace vigil

int main(int argc, char** argv)
{
    // The application object must exist before the probe runner and the event loop used by Soak.
    QCoreApplication app(argc, argv);
    // Without the test network's variable nothing is sent and the exit code is 2.
    if (!std::getenv("VIGIL_TESTNET")) {
        std::fprintf(stderr, "soak sends packets: run it through bench/soak, inside the test network\n");
        return 2;
    }
    try {
        return vigil::Soak(vigil::ParseOptions(argc, argv));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "soak: %s\n", error.what());
        return 2;
    }
}
