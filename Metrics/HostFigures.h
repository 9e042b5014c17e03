#pragma once

// Each host's figures as the metrics show them, kept from the outcomes the
// monitor tells.
#include "Results/ProbeRecord.h"

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

namespace vigil {

// The round-trip times' buckets: 100 us doubling up to the first bound of
// 10 s or more (13.1072 s), then +Inf.
constexpr std::size_t DurationBucketCount = 18;
constexpr std::uint64_t FirstBucketMicros = 100;
constexpr std::uint64_t BucketBoundMicros(std::size_t bucket) { return FirstBucketMicros << bucket; }

struct HostFigures {
    std::string address;  // as typed
    std::string name;     // the name Resolve showed last, empty without
    std::string location;
    bool tcp = false;
    std::uint64_t probes = 0;
    std::uint64_t failures = 0;
    // Answers at or below each bound (not cumulative: the text adds them up).
    std::array<std::uint64_t, DurationBucketCount> buckets{};
    std::uint64_t answeredMicros = 0;
    bool success = false;
    std::uint64_t failuresInRow = 0;
    bool alarm = false;
    bool paused = false;

    std::uint64_t Answered() const { return probes - failures; }
    void Count(const ProbeRecord& record);
};

// Everything one scrape shows, copied whole.
struct MetricsSnapshot {
    bool monitoring = false;
    int hosts = 0;  // rows with an address
    std::string version;
    std::vector<HostFigures> figures;  // in the order of their addresses
};

// Hears the monitor on the window's thread and keeps each host's figures
// from the program's start on, by the address it was typed with (Start
// gives every host a new key, the series stays): Start, Stop and Clear
// reset no counter, a host that leaves the table leaves the figures. A
// scrape copies them under a short lock, from any thread.
class MetricsBoard : public OutcomeListener {
public:
    explicit MetricsBoard(std::string version) : version_(std::move(version)) {}

    MetricsSnapshot Snapshot() const;

    void ProbeEnded(const ProbeRecord& record) override;
    void MonitoringStarted(WallClock::time_point at, const std::vector<SweepHost>& hosts) override;
    void MonitoringEnded(WallClock::time_point at, TrackingEnd why) override;
    void HostEnded(HostKey key, WallClock::time_point at, TrackingEnd why) override;
    void HostResumed(HostKey key, WallClock::time_point at) override;
    void AlarmsSilenced() override;

    // Told while stopped: the number of rows with an address, and when the
    // user edited an address, the hosts' typed addresses: any other host's
    // figures go.
    void TableHosts(int rows, const std::unordered_set<std::string>* addresses);
    bool Monitoring() const;

private:
    mutable std::mutex mutex_;
    const std::string version_;
    bool monitoring_ = false;
    int hosts_ = 0;
    std::map<std::string, HostFigures> figures_;  // by typed address
    std::map<HostKey, std::string> addressOf_;    // the hosts heard of, by key

    void KeepOnly(const std::unordered_set<std::string>& addresses);
    HostFigures* FiguresOf(HostKey key);
};

}  // namespace vigil
