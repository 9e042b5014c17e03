/*
 * Converts host pauses between their end time and the texts shown in the table or kept in the host
 * list file; a pause with no end lasts until resumed, shows as plain "Paused" and is stored as an
 * empty entry.
 */
#include "MainForm/HostPause.h"

#include <charconv>

namespace vigil {

HostPause PauseFrom(std::time_t now, std::optional<std::chrono::minutes> length)
{
    if (!length) return {};
    return {now + static_cast<std::time_t>(std::chrono::seconds(*length).count())};
}

std::string PauseText(const HostPause& pause)
{
    return pause.until ? "Paused " + PauseEndText(pause) : "Paused";
}

std::string PauseEndText(const HostPause& pause)
{
    if (!pause.until) return {};
    std::tm tm{};
    localtime_r(&*pause.until, &tm);
    char clock[8];
    std::strftime(clock, sizeof clock, "%H:%M", &tm);
    return std::string("until ") + clock;
}

std::string PauseEntry(const HostPause& pause)
{
    return pause.until ? std::to_string(*pause.until) : std::string();
}

std::optional<HostPause> PauseFromEntry(std::string_view entry)
{
    if (entry.empty()) return HostPause{};
    std::int64_t until = 0;
    const auto [end, error] = std::from_chars(entry.data(), entry.data() + entry.size(), until);
    // Trailing characters, no digits or a negative number reject the entry.
    if (error != std::errc() || end != entry.data() + entry.size() || until < 0) return std::nullopt;
    return HostPause{static_cast<std::time_t>(until)};
}

}  // namespace vigil
