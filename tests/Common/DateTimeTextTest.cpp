#include "Common/DateTimeText.h"

#include "Common/Utf8Text.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace vigil {
namespace {

class DateTimeTextTest : public testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
};

TEST_F(DateTimeTextTest, IsTheLocaleDateOneBlankAndTheLocaleTime)
{
    // The tests run with LC_ALL=C: date as mm/dd/yy, time as HH:MM:SS.
    EXPECT_EQ(DateTimeText(1765800000), "12/15/25 12:00:00");
}

struct LocaleCase {
    const char* name;
    const char* locale;
    std::string text;
};

class LocaleDateTime : public DateTimeTextTest, public testing::WithParamInterface<LocaleCase> {};

// The locales come from tests/make-locales, which CTest runs before this
// test, into the folder VIGIL_TEST_LOCPATH.
TEST_P(LocaleDateTime, IsUtf8WhateverTheLocaleCharacterSet)
{
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(VIGIL_TEST_LOCPATH) / GetParam().locale))
        << "no " << GetParam().locale << " in " << VIGIL_TEST_LOCPATH << ": run tests/make-locales";
    ::setenv("LOCPATH", VIGIL_TEST_LOCPATH, 1);
    const std::string text = DateTimeText(1765800000, GetParam().locale);
    EXPECT_EQ(text, GetParam().text);
    EXPECT_TRUE(Utf8::IsValid(text));
}

// 2025年12月15日 12時00分00秒
const std::string Japanese =
    "2025\xe5\xb9\xb4" "12\xe6\x9c\x88" "15\xe6\x97\xa5 12\xe6\x99\x82" "00\xe5\x88\x86" "00\xe7\xa7\x92";
INSTANTIATE_TEST_SUITE_P(Locales, LocaleDateTime, testing::Values(
    LocaleCase{"JapaneseUtf8", "ja_JP.UTF-8", Japanese},
    LocaleCase{"JapaneseEucJp", "ja_JP.EUC-JP", Japanese}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vigil
