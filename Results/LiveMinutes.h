#pragma once

// The minute in progress of a host, which reaches the database only when it
// is over: whoever records the results tells it from memory.
#include <cstdint>
#include <optional>
#include <string>

namespace vigil {

struct MinuteFigures {
    std::int64_t minute = 0;  // Unix time divided by 60
    std::uint32_t sent = 0;
    std::uint32_t answered = 0;
    std::int64_t minUs = 0;
    std::int64_t medianUs = 0;
    std::int64_t maxUs = 0;
    std::int64_t jitterUs = 0;
};

class LiveMinutes {
public:
    virtual ~LiveMinutes() = default;
    // The figures of the minute in progress of the host typed as address;
    // none when it has no request ended in it. Called on the window's thread.
    virtual std::optional<MinuteFigures> InProgress(const std::string& address) const = 0;
};

}  // namespace vigil
