#pragma once

// Turns the monitor's outcomes into the rows of the results file: each
// host's minutes kept in memory until every request sent in them has ended,
// and its outages from the first failure of a run that raised the alarm to
// the next answer. Lives on the window's thread; the writer does the disk.
#include "Results/LiveMinutes.h"
#include "Results/ProbeRecord.h"
#include "Results/ResultsJobs.h"

#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace vigil {

class ResultsRecorder : public OutcomeListener, public LiveMinutes {
public:
    using Clock = std::function<WallClock::time_point()>;
    // How long after its end a minute waits for its last requests: the
    // longest time-out the settings allow, and some.
    static constexpr std::int64_t SettleMs = 12'000;

    // enabled tells whether recording is on as last applied.
    ResultsRecorder(ResultsSink& sink, std::function<bool()> enabled, Clock clock = WallClock::now);

    void ProbeEnded(const ProbeRecord& record) override;
    void MonitoringStarted(WallClock::time_point at, const std::vector<SweepHost>& hosts) override;
    void MonitoringEnded(WallClock::time_point at, TrackingEnd why) override;
    void HostEnded(HostKey key, WallClock::time_point at, TrackingEnd why) override;

    std::optional<LiveMinute> MinuteInProgress(const std::string& address) const override;

private:
    struct Track {
        HostFacts facts;
        // Minute -> its results so far.
        std::map<std::int64_t, std::vector<ResultSample>> minutes;
        // The send time of the first failure of the run in progress.
        std::optional<std::int64_t> runBeganMs;
        std::optional<std::int64_t> outageBeganMs;
    };

    ResultsSink& sink_;
    std::function<bool()> enabled_;
    Clock clock_;
    bool recording_ = false;
    std::unordered_map<HostKey, Track> tracks_;
    // When the oldest minute held becomes due, in Unix milliseconds.
    std::int64_t nextDueMs_ = std::numeric_limits<std::int64_t>::max();
    // Guards tracks_ against readers on other threads.
    mutable std::mutex mutex_;

    // Follows the setting: switched off, what is held is written and the
    // outages in progress end at `at`.
    bool Recording(WallClock::time_point at);
    void Record(Track& track, const ProbeRecord& record, std::vector<ResultsJob>& jobs);
    void SendDue(std::int64_t nowMs, std::vector<ResultsJob>& jobs);
    // Everything held of a host: its minutes, and its outage ended by stop.
    // Writes what the host's track holds and ends its outage, if any, as endedBy says.
    void EndTrack(Track& track, std::int64_t atMs, std::vector<ResultsJob>& jobs, const char* endedBy = "stop");
    void EndAll(std::int64_t atMs, std::vector<ResultsJob>& jobs);
    void Send(std::vector<ResultsJob>& jobs);
};

// Unix milliseconds of a time point.
std::int64_t UnixMs(WallClock::time_point at);

}  // namespace vigil
