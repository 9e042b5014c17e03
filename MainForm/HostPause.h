#pragma once

#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace vigil {

// A host set aside for a while (maintenance, a planned reboot): it is sent
// nothing until its end, or until resumed when it has none.
struct HostPause {
    std::optional<std::time_t> until;

    bool operator==(const HostPause&) const = default;
    bool EndedBy(std::time_t now) const { return until && *until <= now; }
};

// A pause of the given length from now; none: until resumed.
HostPause PauseFrom(std::time_t now, std::optional<std::chrono::minutes> length);

// The pause in words: "Paused until 14:30" (the local hour and minute) or
// "Paused".
std::string PauseText(const HostPause& pause);
// Its end alone, "until 14:30", or empty until resumed. The row's first
// cell is too narrow for the whole text: it shows "Paused", and the next
// one its end.
std::string PauseEndText(const HostPause& pause);

// The pause as the host list file keeps it: its end as Unix time in
// decimal digits, or empty until resumed.
std::string PauseEntry(const HostPause& pause);
// Nothing for text that is not such an entry.
std::optional<HostPause> PauseFromEntry(std::string_view entry);

}  // namespace vigil
