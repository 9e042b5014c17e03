/*
 * Checks StepNumberText, which steps the number in a text box by ±1 within a NumberRange and
 * leaves text that is not a number as it is.
 */
#include "Settings/NumberStep.h"

#include <gtest/gtest.h>

namespace vigil {
namespace {

struct StepCase {
    const char* text;
    int step;
    NumberRange range;
    const char* result;
};

class ArrowStep : public testing::TestWithParam<StepCase> {};

TEST_P(ArrowStep, StepsFromTheNumberInTheBoxWithinTheRange)
{
    const StepCase& c = GetParam();
    EXPECT_EQ(StepNumberText(c.text, c.step, c.range), c.result)
        << '"' << c.text << "\" " << c.step;
}

// A step that leaves the range lands at its nearest end, so "5" + 1 becomes 25 and "150" − 1
// becomes 99; int extremes clamp without overflow; leading spaces and zeros are read, while a
// trailing space, letters or empty text leave the text unchanged.
INSTANTIATE_TEST_SUITE_P(Boxes, ArrowStep, testing::Values(
    StepCase{"999", +1, AlarmTresholdRange, "1000"},
    StepCase{"3000", -1, AlarmTresholdRange, "2999"},
    StepCase{"10000", +1, AlarmTresholdRange, "10000"},
    StepCase{"0", -1, AlarmTresholdRange, "0"},
    StepCase{"98", +1, TriesRange, "99"},
    StepCase{"99", +1, TriesRange, "99"},
    StepCase{"25", -1, PingIntervalRange, "25"},
    StepCase{"1000", +1, PingIntervalRange, "1000"},
    StepCase{"5", +1, PingIntervalRange, "25"},
    StepCase{"150", -1, TriesRange, "99"},
    StepCase{"-7", +1, AlarmTresholdRange, "0"},
    StepCase{"2147483647", +1, AlarmTresholdRange, "10000"},
    StepCase{"-2147483648", -1, AlarmTresholdRange, "0"},
    StepCase{" 007", +1, TriesRange, "8"},
    StepCase{"$10", +1, TriesRange, "17"},
    StepCase{"abc", +1, TriesRange, "abc"},
    StepCase{"", -1, TriesRange, ""},
    StepCase{"12 ", +1, TriesRange, "12 "}));

}  // namespace
}  // namespace vigil
