#pragma once

// The statements that write the results file, prepared once per opening.
#include "Results/Database.h"
#include "Results/ResultsJobs.h"

#include <unordered_map>

namespace vigil {

class ResultsTables {
public:
    explicit ResultsTables(Database& db);

    // The host's row id, its row made or brought up to date as needed.
    std::int64_t HostId(const HostFacts& host);
    // A minute's row, merged into the one already there; an hour already
    // built from its minutes is built again.
    void WriteMinute(const MinuteRow& row);
    void BeginOutage(const OutageBegun& outage);
    void EndOutage(const OutageEnded& outage);
    // Builds every hour before `hour` whose minutes are stored and which
    // has no row yet, one host's hours at a time.
    void BuildHours(std::int64_t hour);
    // Deletes minutes before `minute`, hours before `hour` and ended outages
    // begun before `beganMs`, one host per transaction.
    void Purge(std::int64_t minute, std::int64_t hour, std::int64_t beganMs);
    // After a rolled-back transaction the rows it made are gone.
    void Forget() { hosts_.clear(); }

private:
    Database& db_;
    Statement upsertHost_;
    Statement hostId_;
    Statement readMinute_;
    Statement writeMinute_;
    Statement hourExists_;
    Statement lastHour_;
    Statement firstMinute_;
    Statement hourMinutes_;
    Statement writeHour_;
    Statement beginOutage_;
    Statement endOutage_;
    // Typed address -> its id and facts as last written.
    std::unordered_map<std::string, std::pair<std::int64_t, HostFacts>> hosts_;

    std::int64_t KnownId(const std::string& address);
    void BuildHour(std::int64_t host, std::int64_t hour);
    std::vector<std::int64_t> HostIds();
};

}  // namespace vigil
