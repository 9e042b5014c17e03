#include "Metrics/HostFigures.h"

#include <algorithm>
#include <iterator>

namespace vigil {

void HostFigures::Count(const ProbeRecord& record)
{
    address = record.address;
    if (!record.name.empty()) name = record.name;
    location = record.location;
    tcp = record.tcp;
    ++probes;
    success = record.replied;
    if (record.replied) {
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
        ++failuresInRow;
        alarm = alarm || record.alarm;
    }
}

MetricsSnapshot MetricsBoard::Snapshot() const
{
    MetricsSnapshot snapshot;
    snapshot.version = version_;
    std::lock_guard lock(mutex_);
    snapshot.figures.reserve(figures_.size());
    snapshot.monitoring = monitoring_;
    snapshot.hosts = hosts_;
    std::transform(figures_.begin(), figures_.end(), std::back_inserter(snapshot.figures),
                   [](const auto& entry) { return entry.second; });
    return snapshot;
}

void MetricsBoard::ProbeEnded(const ProbeRecord& record)
{
    std::lock_guard lock(mutex_);
    figures_[record.key].Count(record);
}

void MetricsBoard::MonitoringStarted(WallClock::time_point, const std::vector<SweepHost>& hosts)
{
    std::unordered_set<HostKey> keys;
    for (const SweepHost& host : hosts) keys.insert(host.key);
    std::lock_guard lock(mutex_);
    monitoring_ = true;
    hosts_ = static_cast<int>(hosts.size());
    KeepOnly(keys);
}

void MetricsBoard::MonitoringEnded(WallClock::time_point, TrackingEnd)
{
    std::lock_guard lock(mutex_);
    monitoring_ = false;
}

void MetricsBoard::HostEnded(HostKey key, WallClock::time_point, TrackingEnd why)
{
    if (why == TrackingEnd::Paused) return;
    std::lock_guard lock(mutex_);
    figures_.erase(key);
    hosts_ = std::max(0, hosts_ - 1);
}

void MetricsBoard::AlarmsSilenced()
{
    std::lock_guard lock(mutex_);
    for (auto& entry : figures_) entry.second.alarm = false;
}

void MetricsBoard::TableHosts(const std::unordered_set<HostKey>& keys)
{
    std::lock_guard lock(mutex_);
    hosts_ = static_cast<int>(keys.size());
    KeepOnly(keys);
}

bool MetricsBoard::Monitoring() const
{
    std::lock_guard lock(mutex_);
    return monitoring_;
}

void MetricsBoard::KeepOnly(const std::unordered_set<HostKey>& keys)
{
    std::erase_if(figures_, [&keys](const auto& entry) { return !keys.contains(entry.first); });
}

}  // namespace vigil
