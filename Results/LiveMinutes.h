#pragma once

// The minute in progress of one host, for a view that shows the stored
// minutes and the one that is not stored yet.
#include "Results/MinuteFigures.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vigil {

struct LiveMinute {
    std::int64_t minute = 0;  // Unix seconds / 60, as the minutes table
    Figures figures;
};

// Safe to call from any thread.
class LiveMinutes {
public:
    virtual ~LiveMinutes() = default;
    // The latest minute of the host of this typed address that is not
    // written yet, with its figures so far; none when it has none.
    virtual std::optional<LiveMinute> MinuteInProgress(const std::string& address) const = 0;
};

}  // namespace vigil
