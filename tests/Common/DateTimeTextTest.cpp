#include "Common/DateTimeText.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace vigil {
namespace {

TEST(DateTimeText, IsTheLocaleDateOneBlankAndTheLocaleTime)
{
    // The tests run with LC_ALL=C: date as mm/dd/yy, time as HH:MM:SS.
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    EXPECT_EQ(DateTimeText(1765800000), "12/15/25 12:00:00");
}

}  // namespace
}  // namespace vigil
