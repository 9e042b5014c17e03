/*
 * Checks StrToInt against texts it must convert to 32-bit values and texts it must refuse with an
 * Error that quotes the text.
 */
#include "Common/Errors.h"
#include "Common/IntConversion.h"

#include <gtest/gtest.h>

namespace vigil {
namespace {

struct Valid {
    const char* text;
    std::int32_t value;
};

class ConvertsTo : public testing::TestWithParam<Valid> {};

TEST_P(ConvertsTo, Value)
{
    EXPECT_EQ(StrToInt(GetParam().text), GetParam().value);
}

// Leading spaces are allowed, and a $ prefix reads hexadecimal over all 32 bits, so $FFFFFFFF is
// -1 and $80000000 is INT32_MIN.
INSTANTIATE_TEST_SUITE_P(Texts, ConvertsTo, testing::Values(
    Valid{"0", 0}, Valid{"5", 5}, Valid{"0005", 5}, Valid{" 12", 12}, Valid{"   -7", -7},
    Valid{"+3000", 3000}, Valid{"2147483647", 2147483647}, Valid{"-2147483648", INT32_MIN},
    Valid{"$10", 16}, Valid{"$ff", 255}, Valid{"$7FFFFFFF", 2147483647},
    Valid{"$FFFFFFFF", -1}, Valid{"$80000000", INT32_MIN}, Valid{" $a", 10}));

class Refuses : public testing::TestWithParam<const char*> {};

TEST_P(Refuses, WithTheTextInTheMessage)
{
    const std::string text = GetParam();
    try {
        StrToInt(text);
        FAIL() << "converted '" << text << "'";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "'" + text + "' is not a valid integer value");
    }
}

// Only spaces may lead, so "\t5" is refused while " 12" converts. Trailing blanks, a sign before
// $, a bare sign or $, and values outside 32 bits in either notation are refused too.
INSTANTIATE_TEST_SUITE_P(Texts, Refuses, testing::Values(
    "", " ", "+", "-", "$", "12 ", "abc", "1a", "1,000", "1.5", "2147483648", "-2147483649",
    "99999999999999999999", "$100000000", "$G", "-$10", "+$10", "\t5", "5\n"));

}  // namespace
}  // namespace vigil
