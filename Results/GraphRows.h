#pragma once

// What the graph of one host is drawn from: its minute and hour rows and
// its outages, as the results database keeps them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vigil {

// A span of time in Unix milliseconds, begin included, end not.
struct TimeRange {
    std::int64_t beginMs = 0;
    std::int64_t endMs = 0;

    std::int64_t SpanMs() const { return endMs - beginMs; }
    bool operator==(const TimeRange&) const = default;
};

// One minute or hour row of a host. The times are meaningful only when
// some request was answered.
struct ResultRow {
    std::int64_t start = 0;    // Unix seconds, UTC
    std::int32_t seconds = 60;  // 60 for a minute row, 3600 for an hour row
    std::uint32_t sent = 0;
    std::uint32_t answered = 0;
    std::int64_t minUs = 0;
    std::int64_t medianUs = 0;
    std::int64_t maxUs = 0;
    std::int64_t jitterUs = 0;

    std::int64_t BeginMs() const { return start * 1000; }
    std::int64_t EndMs() const { return (start + seconds) * 1000; }
    bool operator==(const ResultRow&) const = default;
};

struct OutageRow {
    std::int64_t beganMs = 0;
    std::optional<std::int64_t> endedMs;  // none while it lasts
    std::string reason;
    std::string endedBy;

    // Its end, or now while it lasts.
    std::int64_t EndOr(std::int64_t nowMs) const { return endedMs.value_or(nowMs); }
    bool operator==(const OutageRow&) const = default;
};

// A host as the database names it (its latest values).
struct ResultHost {
    std::int64_t id = 0;
    std::string address;
    std::string name;
    std::string location;
    std::string description;
    std::string comment;
};

// Everything the graph of one host shows for one range.
struct HostResults {
    ResultHost host;
    std::vector<ResultRow> rows;  // by start, minute and hour rows mixed
    std::vector<OutageRow> outages;  // by begin
};

}  // namespace vigil
