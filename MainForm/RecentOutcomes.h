#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace vigil {

// One probe's outcome as the trend keeps it: a round-trip time in
// milliseconds, or a failure.
struct ProbeOutcome {
    bool answered = false;
    std::uint32_t roundTripTime = 0;
};

// The figures shown under a host's trend.
struct TrendFigures {
    int probes = 0;
    int answered = 0;
    std::optional<std::uint32_t> minimum;
    std::optional<double> median;  // the mean of the two middle times for an even count
    std::optional<std::uint32_t> maximum;
};

// A host's last probe outcomes, oldest first, in a ring of fixed size:
// recording one never allocates.
class RecentOutcomes {
public:
    static constexpr int Capacity = 100;

    void Record(const ProbeOutcome& outcome);
    void Forget() { count_ = 0; next_ = 0; }

    int Count() const { return count_; }
    // The i-th outcome, 0 the oldest kept.
    ProbeOutcome At(int i) const;
    TrendFigures Figures() const;

private:
    // A time, or Failed; times beyond the field's range are kept as its largest.
    static constexpr std::uint16_t Failed = 0xFFFF;
    static constexpr std::uint16_t LongestTime = 0xFFFE;

    std::array<std::uint16_t, Capacity> values_{};
    std::uint8_t count_ = 0;
    std::uint8_t next_ = 0;
};

}  // namespace vigil
