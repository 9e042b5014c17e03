/*
 * Gathers each probe's result into its host's Track under mutex_ and turns finished minutes and
 * outage changes into jobs, which are sent to the sink only after the lock is released. A minute
 * is written once its end plus SettleMs has passed, and nextDueMs_ lets SendDue skip the scan
 * until the earliest held minute is due. Each entry point first calls Recording, which takes
 * mutex_ itself and so runs before the lock is held: switched on, it sends OpenFile; switched off,
 * it writes everything held, ends open outages and sends CloseFile.
 */
#include "Results/ResultsRecorder.h"

#include <algorithm>
#include <utility>

namespace vigil {

namespace {

constexpr std::int64_t MinuteMs = 60'000;

// Floors, so a time before the epoch falls into the minute that holds it: -1 ms gives minute -1.
std::int64_t MinuteOf(std::int64_t ms) { return ms >= 0 ? ms / MinuteMs : (ms - MinuteMs + 1) / MinuteMs; }

HostFacts FactsOf(const ProbeRecord& record, const HostFacts& before)
{
    HostFacts facts{record.address, record.name, record.location, record.description, record.comment};
    // A failed request learns no name: the one shown before stays.
    if (facts.name.empty() && facts.address == before.address) facts.name = before.name;
    return facts;
}

}  // namespace

std::int64_t UnixMs(WallClock::time_point at)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
}

ResultsRecorder::ResultsRecorder(ResultsSink& sink, std::function<bool()> enabled, Clock clock)
    : sink_(sink), enabled_(std::move(enabled)), clock_(std::move(clock))
{
}

void ResultsRecorder::ProbeEnded(const ProbeRecord& record)
{
    const auto now = clock_();
    if (!Recording(now)) return;
    std::vector<ResultsJob> jobs;
    {
        std::lock_guard lock(mutex_);
        Record(tracks_[record.key], record, jobs);
        SendDue(UnixMs(now), jobs);
    }
    Send(jobs);
}

void ResultsRecorder::MonitoringStarted(WallClock::time_point at, const std::vector<SweepHost>&)
{
    // Called only so that a change of the setting sends OpenFile or CloseFile at once.
    Recording(at);
}

void ResultsRecorder::MonitoringEnded(WallClock::time_point at, TrackingEnd)
{
    if (!Recording(at)) return;
    std::vector<ResultsJob> jobs;
    {
        std::lock_guard lock(mutex_);
        EndAll(UnixMs(at), jobs);
    }
    Send(jobs);
}

void ResultsRecorder::HostEnded(HostKey key, WallClock::time_point at, TrackingEnd why)
{
    if (!Recording(at)) return;
    std::vector<ResultsJob> jobs;
    {
        std::lock_guard lock(mutex_);
        const auto found = tracks_.find(key);
        if (found == tracks_.end()) return;
        EndTrack(found->second, UnixMs(at), jobs, why == TrackingEnd::Paused ? "pause" : "stop");
        tracks_.erase(found);
    }
    Send(jobs);
}

std::optional<LiveMinute> ResultsRecorder::MinuteInProgress(const std::string& address) const
{
    std::lock_guard lock(mutex_);
    std::optional<LiveMinute> latest;
    // Several tracks can share one address; the answer is the newest minute held by any of them.
    for (const auto& [key, track] : tracks_) {
        if (track.facts.address != address || track.minutes.empty()) continue;
        const auto& [minute, samples] = *track.minutes.rbegin();
        if (!latest || minute > latest->minute) latest = LiveMinute{minute, SummarizeMinute(samples)};
    }
    return latest;
}

bool ResultsRecorder::Recording(WallClock::time_point at)
{
    const bool on = enabled_();
    if (on == recording_) return on;
    recording_ = on;
    std::vector<ResultsJob> jobs;
    if (on)
        jobs.emplace_back(OpenFile{});
    else {
        std::lock_guard lock(mutex_);
        EndAll(UnixMs(at), jobs);
        // CloseFile goes after the held rows, so the writer writes them before it closes the file.
        jobs.emplace_back(CloseFile{});
    }
    Send(jobs);
    return on;
}

void ResultsRecorder::Record(Track& track, const ProbeRecord& record, std::vector<ResultsJob>& jobs)
{
    track.facts = FactsOf(record, track.facts);
    const std::int64_t sentMs = UnixMs(record.sent);
    const std::int64_t minute = MinuteOf(sentMs);
    track.minutes[minute].push_back({sentMs, record.replied, record.microseconds});
    // Minute 100 is due at 101 × 60000 + 12000 = 6,072,000 ms; the earliest due time held is kept.
    nextDueMs_ = std::min(nextDueMs_, (minute + 1) * MinuteMs + SettleMs);
    // Uncounted results still fill their minute but never start or end an outage.
    if (!record.counted) return;
    if (record.replied) {
        track.runBeganMs.reset();
        if (const auto began = std::exchange(track.outageBeganMs, std::nullopt))
            jobs.emplace_back(OutageEnded{track.facts.address, *began, sentMs, "answer"});
        return;
    }
    // The run begins at its earliest failed send, even when results arrive out of send order.
    track.runBeganMs = std::min(track.runBeganMs.value_or(sentMs), sentMs);
    if (record.alarm && !track.outageBeganMs) {
        // The outage is dated from the run's first failure, not from the request that raised the
        // alarm.
        track.outageBeganMs = track.runBeganMs;
        jobs.emplace_back(OutageBegun{track.facts, *track.outageBeganMs, record.reason});
    }
}

void ResultsRecorder::SendDue(std::int64_t nowMs, std::vector<ResultsJob>& jobs)
{
    if (nowMs < nextDueMs_) return;
    nextDueMs_ = std::numeric_limits<std::int64_t>::max();
    for (auto& [key, track] : tracks_) {
        auto& minutes = track.minutes;
        // The map is ordered, so the first minute is the oldest; the loop stops at the first one
        // not yet due, whose due time counts toward nextDueMs_.
        while (!minutes.empty()) {
            const auto first = minutes.begin();
            const std::int64_t dueMs = (first->first + 1) * MinuteMs + SettleMs;
            if (dueMs > nowMs) {
                nextDueMs_ = std::min(nextDueMs_, dueMs);
                break;
            }
            jobs.emplace_back(MinuteRow{track.facts, first->first, SummarizeMinute(std::move(first->second))});
            minutes.erase(first);
        }
    }
}

void ResultsRecorder::EndTrack(Track& track, std::int64_t atMs, std::vector<ResultsJob>& jobs, const char* endedBy)
{
    for (auto& [minute, samples] : track.minutes)
        jobs.emplace_back(MinuteRow{track.facts, minute, SummarizeMinute(std::move(samples))});
    track.minutes.clear();
    track.runBeganMs.reset();
    if (const auto began = std::exchange(track.outageBeganMs, std::nullopt))
        jobs.emplace_back(OutageEnded{track.facts.address, *began, std::max(atMs, *began), endedBy});
}

void ResultsRecorder::EndAll(std::int64_t atMs, std::vector<ResultsJob>& jobs)
{
    for (auto& [key, track] : tracks_) EndTrack(track, atMs, jobs);
    tracks_.clear();
    nextDueMs_ = std::numeric_limits<std::int64_t>::max();
}

void ResultsRecorder::Send(std::vector<ResultsJob>& jobs)
{
    if (!jobs.empty()) sink_.Send(std::move(jobs));
}

}  // namespace vigil
