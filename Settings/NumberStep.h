#pragma once

#include <string>
#include <string_view>

namespace vigil {

// The range an up-down arrow pair steps a number box within. It bounds the
// arrows only: typing may put any text into the box.
struct NumberRange {
    int minimum;
    int maximum;
};

constexpr NumberRange AlarmTresholdRange{0, 10000};
// The file keeps the tries in a field of two bytes, so the arrows stop at 99.
constexpr NumberRange TriesRange{0, 99};
constexpr NumberRange PingIntervalRange{25, 1000};

// The box's text after one step (+1 up, -1 down): the number in the box
// moved by the step and held within the range, as plain decimal digits. A
// number outside the range lands on the nearer end; a text that is not a
// number stays as it is.
std::string StepNumberText(std::string_view text, int step, NumberRange range);

}  // namespace vigil
