#include "MainForm/BatchPace.h"

#include <gtest/gtest.h>

namespace vigil::test {
namespace {

using namespace std::chrono_literals;

TEST(BatchPaceTest, AtMostTenBatchesPassInAnySecond)
{
    BatchPace pace;
    const BatchPace::Clock::time_point t0{1h};
    // Ten in the first 900 ms, however close together.
    for (int i = 0; i < 10; ++i) {
        const auto at = t0 + i * 100ms - (i == 9 ? 50ms : 0ms);
        ASSERT_TRUE(pace.MayPass(at)) << "batch " << i;
        pace.Passed(at);
    }
    EXPECT_FALSE(pace.MayPass(t0 + 950ms));
    EXPECT_FALSE(pace.MayPass(t0 + 999ms));
    // A second after the first, one more; then the next waits for the second's.
    EXPECT_TRUE(pace.MayPass(t0 + 1000ms));
    pace.Passed(t0 + 1000ms);
    EXPECT_FALSE(pace.MayPass(t0 + 1050ms));
    EXPECT_TRUE(pace.MayPass(t0 + 1100ms));
}

}  // namespace
}  // namespace vigil::test
