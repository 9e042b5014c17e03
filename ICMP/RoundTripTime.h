#pragma once

#include <chrono>
#include <cstdint>

namespace vigil {

// A reply's round-trip time as the reply record holds it: whole
// milliseconds, rounded half up.
inline std::uint32_t WholeMilliseconds(std::chrono::steady_clock::duration elapsed)
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
    return static_cast<std::uint32_t>((ns + 500'000) / 1'000'000);
}

// The same time in whole microseconds, rounded half up, for the figures kept
// beside the table's whole milliseconds.
inline std::uint32_t WholeMicroseconds(std::chrono::steady_clock::duration elapsed)
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
    return static_cast<std::uint32_t>((ns + 500) / 1'000);
}

}  // namespace vigil
