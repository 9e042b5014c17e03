/*
 * Checks that WholeMilliseconds rounds an elapsed nanosecond count to whole milliseconds, with a
 * half millisecond rounding up.
 */
#include "ICMP/RoundTripTime.h"

#include <gtest/gtest.h>

namespace vigil {
namespace {

using std::chrono::nanoseconds;

struct RoundingCase {
    std::int64_t elapsedNs;
    std::uint32_t milliseconds;
};

class RoundTripTime : public testing::TestWithParam<RoundingCase> {};

TEST_P(RoundTripTime, IsWholeMillisecondsRoundedHalfUp)
{
    EXPECT_EQ(WholeMilliseconds(nanoseconds(GetParam().elapsedNs)), GetParam().milliseconds);
}

// Each pair sits on either side of a half: 1'499'999 ns gives 1 ms, 1'500'000 ns gives 2, and
// 2'999'500'000 ns (2999.5 ms) gives 3000.
INSTANTIATE_TEST_SUITE_P(HalfWayPoints, RoundTripTime, testing::Values(
    RoundingCase{0, 0},
    RoundingCase{499'999, 0},
    RoundingCase{500'000, 1},
    RoundingCase{1'499'999, 1},
    RoundingCase{1'500'000, 2},
    RoundingCase{2'999'500'000, 3000}));

}  // namespace
}  // namespace vigil
