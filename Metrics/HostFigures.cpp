/*
 * Keeps per-address probe figures under MetricsBoard's mutex and copies them out for scrapes. Each
 * outcome callback locks mutex_ and then works on two maps: addressOf_, from host key to typed
 * address, and figures_, from typed address to HostFigures. Keying the figures by address lets
 * them survive the new keys that a start hands out. ProbeEnded adds one record through
 * HostFigures::Count, and MonitoringStarted rebuilds the key map and drops addresses no longer
 * run. Pausing, resuming, silencing and table edits only change flags or prune entries.
 */
#include "Metrics/HostFigures.h"

#include <algorithm>
#include <iterator>

namespace vigil {

void HostFigures::Count(const ProbeRecord& record)
{
    // The identity fields follow the latest record, but a record without a name keeps the last
    // name shown.
    address = record.address;
    if (!record.name.empty()) name = record.name;
    location = record.location;
    tcp = record.tcp;
    ++probes;
    // A failure overtaken by a later request's answer counts, but the
    // gauges keep that answer.
    if (record.replied || record.counted) success = record.replied;
    if (record.replied) {
        // The buckets are exclusive: the answer goes only into the first bound it fits. E.g. 250
        // us lands in bucket 2 (bounds 100, 200, 400), and anything above 13.1072 s lands in none.
        for (std::size_t bucket = 0; bucket < buckets.size(); ++bucket)
            if (record.microseconds <= BucketBoundMicros(bucket)) {
                ++buckets[bucket];
                break;
            }
        answeredMicros += record.microseconds;
        failuresInRow = 0;
        alarm = false;
    } else {
        ++failures;
        // failures counts every failed record, while failuresInRow counts only the counted ones.
        // Once raised, an alarm stays until an answer arrives or AlarmsSilenced runs.
        if (record.counted) ++failuresInRow;
        alarm = alarm || record.alarm;
    }
}

MetricsSnapshot MetricsBoard::Snapshot() const
{
    MetricsSnapshot snapshot;
    // version_ is const, so it is read before the lock is taken.
    snapshot.version = version_;
    std::lock_guard lock(mutex_);
    snapshot.figures.reserve(figures_.size());
    snapshot.monitoring = monitoring_;
    snapshot.hosts = hosts_;
    // figures_ is a map keyed by address, so the snapshot lists the hosts in address order.
    std::transform(figures_.begin(), figures_.end(), std::back_inserter(snapshot.figures),
                   [](const auto& entry) { return entry.second; });
    return snapshot;
}

void MetricsBoard::ProbeEnded(const ProbeRecord& record)
{
    std::lock_guard lock(mutex_);
    // Recording the key here lets pausing and resuming find a host that was first heard of through
    // an outcome.
    addressOf_[record.key] = record.address;
    figures_[record.address].Count(record);
}

void MetricsBoard::MonitoringStarted(WallClock::time_point, const std::vector<SweepHost>& hosts)
{
    std::unordered_set<std::string> addresses;
    // The set is built outside the lock. KeepOnly then drops the figures of every address this run
    // does not probe.
    for (const SweepHost& host : hosts) addresses.insert(host.text);
    std::lock_guard lock(mutex_);
    addressOf_.clear();
    for (const SweepHost& host : hosts) addressOf_[host.key] = host.text;
    monitoring_ = true;
    hosts_ = static_cast<int>(hosts.size());
    KeepOnly(addresses);
}

void MetricsBoard::MonitoringEnded(WallClock::time_point, TrackingEnd)
{
    std::lock_guard lock(mutex_);
    monitoring_ = false;
}

void MetricsBoard::HostEnded(HostKey key, WallClock::time_point, TrackingEnd why)
{
    std::lock_guard lock(mutex_);
    if (why == TrackingEnd::Paused) {
        // Its figures stay as they were, marked.
        if (HostFigures* figures = FiguresOf(key)) figures->paused = true;
        return;
    }
    const auto found = addressOf_.find(key);
    if (found != addressOf_.end()) {
        figures_.erase(found->second);
        addressOf_.erase(found);
    }
    // Counts one host fewer, clamped at zero. A host that ends for any reason other than pausing
    // loses both its key and its figures.
    hosts_ = std::max(0, hosts_ - 1);
}

void MetricsBoard::HostResumed(HostKey key, WallClock::time_point)
{
    std::lock_guard lock(mutex_);
    if (HostFigures* figures = FiguresOf(key)) figures->paused = false;
}

// The caller must hold mutex_. Returns null when the key is unknown or its address has no figures
// yet.
HostFigures* MetricsBoard::FiguresOf(HostKey key)
{
    const auto address = addressOf_.find(key);
    if (address == addressOf_.end()) return nullptr;
    const auto found = figures_.find(address->second);
    return found == figures_.end() ? nullptr : &found->second;
}

void MetricsBoard::AlarmsSilenced()
{
    std::lock_guard lock(mutex_);
    for (auto& entry : figures_) entry.second.alarm = false;
}

void MetricsBoard::TableHosts(int rows, const std::unordered_set<std::string>* addresses)
{
    std::lock_guard lock(mutex_);
    hosts_ = rows;
    if (addresses) KeepOnly(*addresses);
}

bool MetricsBoard::Monitoring() const
{
    std::lock_guard lock(mutex_);
    return monitoring_;
}

// The caller must hold mutex_.
void MetricsBoard::KeepOnly(const std::unordered_set<std::string>& addresses)
{
    std::erase_if(figures_, [&addresses](const auto& entry) { return !addresses.contains(entry.first); });
}

}  // namespace vigil
