#include "Metrics/Exposition.h"

#include "MetricsFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace vigil {
namespace {

using test::Answer;
using test::Failure;

// Two hosts: an echo host with every character a label must escape and
// Cyrillic text, answered twice then alarmed; a TCP host with a resolved
// name, answered once above the last bound.
MetricsSnapshot SmallFixture()
{
    MetricsBoard board("1.0");
    board.MonitoringStarted({}, {{1, "10.0.0.1"}, {2, "mail.example:25"}});
    const std::string location = "Hall \"A\" \\ 2\nМосква";
    for (auto record : {Answer(1, "10.0.0.1", 100), Answer(1, "10.0.0.1", 1'650), Failure(1, "10.0.0.1", true)}) {
        record.location = location;
        board.ProbeEnded(record);
    }
    auto tcp = Answer(2, "mail.example:25", 13'500'000);
    tcp.name = "mx.example:25";
    tcp.tcp = true;
    board.ProbeEnded(tcp);
    return board.Snapshot();
}

TEST(Exposition, TheSmallFixtureByteForByte)
{
    const std::string expected = test::ReadFile(VIGIL_METRICS_FIXTURES "/small.prom");
    EXPECT_EQ(ExpositionText(SmallFixture()), expected);
}

// Prometheus's own checker (package prometheus) reads the text as a scrape
// would and finds no fault, lint rules included.
TEST(Exposition, PromtoolAcceptsIt)
{
    if (!std::filesystem::exists("/usr/bin/promtool")) GTEST_SKIP() << "promtool (Debian package prometheus) missing";
    test::TempDir dir;
    const std::string file = dir.File("small.prom");
    test::WriteFile(file, ExpositionText(SmallFixture()));
    const std::string output = dir.File("promtool.out");
    const int status = std::system(("/usr/bin/promtool check metrics < " + file + " > " + output + " 2>&1").c_str());
    EXPECT_EQ(status, 0) << test::ReadFile(output);
    EXPECT_EQ(test::ReadFile(output), "");
}

TEST(Exposition, LabelValuesEscapeBackslashQuoteAndNewlineOnly)
{
    EXPECT_EQ(EscapeLabelValue("a\\b\"c\nd\te Ж 🖥"), "a\\\\b\\\"c\\nd\te Ж 🖥");
}

TEST(Exposition, SecondsAreExactDecimals)
{
    const struct {
        std::uint64_t micros;
        const char* text;
    } cases[] = {{0, "0"}, {100, "0.0001"}, {1'650, "0.00165"}, {2'000'000, "2"}, {13'107'200, "13.1072"},
                 {86'400'000'001, "86400.000001"}};
    for (const auto& c : cases) EXPECT_EQ(SecondsText(c.micros), c.text);
}

}  // namespace
}  // namespace vigil
