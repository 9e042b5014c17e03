#pragma once

// What the recorder hands the writer thread: finished minutes, outages'
// begins and ends, and the opening and closing of the file.
#include "Results/MinuteFigures.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace vigil {

// A host as the hosts table keeps it: one row per typed address.
struct HostFacts {
    std::string address;
    std::string name;
    std::string location;
    std::string description;
    std::string comment;

    bool operator==(const HostFacts&) const = default;
};

struct MinuteRow {
    HostFacts host;
    std::int64_t minute = 0;  // Unix seconds / 60
    Figures figures;
};

struct OutageBegun {
    HostFacts host;
    std::int64_t beganMs = 0;
    std::string reason;
};

struct OutageEnded {
    std::string address;
    std::int64_t beganMs = 0;
    std::int64_t endedMs = 0;
    std::string endedBy;  // "answer", "stop" or "pause"
};

// Recording was switched on: a file refused before is tried again.
struct OpenFile {};
// Recording was switched off: what came before is written, then the file closes.
struct CloseFile {};

using ResultsJob = std::variant<MinuteRow, OutageBegun, OutageEnded, OpenFile, CloseFile>;

// Where the recorder sends its jobs, in order.
class ResultsSink {
public:
    virtual ~ResultsSink() = default;
    virtual void Send(std::vector<ResultsJob> jobs) = 0;
};

}  // namespace vigil
