#include "ICMP/OpenFilesLimit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace vigil {
namespace {

// Each case runs in a child of its own, whose limits it may lower for good.
void LimitThenRaise(rlim_t soft, rlim_t hard, int connections)
{
    const rlimit lowered{soft, hard};
    if (::setrlimit(RLIMIT_NOFILE, &lowered) != 0) std::_Exit(3);
    const auto warning = RaiseOpenFilesLimit(connections);
    rlimit now{};
    ::getrlimit(RLIMIT_NOFILE, &now);
    // Room for the connections beside what is open, but not the whole hard limit.
    const bool fits = now.rlim_cur >= static_cast<rlim_t>(connections) + 10 && now.rlim_cur < hard;
    std::fprintf(stderr, "soft %llu%s: %s\n", static_cast<unsigned long long>(now.rlim_cur), fits ? " fits" : "",
                 warning ? warning->c_str() : "no warning");
    std::_Exit(0);
}

TEST(OpenFilesLimitDeathTest, TheSoftLimitRisesToASweepsNeedAndALowHardLimitIsToldOnce)
{
    // A soft limit below the need, under a hard limit with room: raised.
    EXPECT_EXIT(LimitThenRaise(100, 8192, 499), testing::ExitedWithCode(0), "soft [0-9]+ fits: no warning");
    // Enough already: left as it is.
    EXPECT_EXIT(LimitThenRaise(4096, 8192, 499), testing::ExitedWithCode(0), "soft 4096 fits: no warning");
    // A hard limit below the need: raised to it, and the user is told.
    EXPECT_EXIT(LimitThenRaise(100, 300, 499), testing::ExitedWithCode(0),
                "soft 300: Vigil: the open-files limit of 300 leaves too little room for 499 TCP hosts in one "
                "sweep; raise the hard limit \\(ulimit -Hn\\) to [0-9]+ or more");
}

}  // namespace
}  // namespace vigil
