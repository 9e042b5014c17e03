/*
 * Tests RecentOutcomes, a ring of a host's latest probe outcomes that yields TrendFigures, and the
 * one ring MonitorTable keeps per host. The Figures cases feed probe lists through Recorded and
 * check the kept count, the answered count, and the minimum, median and maximum over answered
 * probes only. A direct test checks that the ring keeps the newest hundred, oldest first.
 * HostOutcomes checks that the rings move with their host when the grid is packed or sorted, and
 * are dropped when the address changes or the grid is reset.
 */
#include "MainForm/RecentOutcomes.h"

#include "MainForm/MonitorTable.h"
#include "MainForm/TableOrder.h"
#include "TableFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace vigil {
namespace {

using T = MonitorTable;
// -1 is a value no round-trip time can take.
constexpr int F = -1;  // a failed probe in the cases below

// Each F becomes a default ProbeOutcome, a failure; any other number becomes an answer with that
// many milliseconds.
RecentOutcomes Recorded(const std::vector<int>& probes)
{
    RecentOutcomes outcomes;
    for (int probe : probes)
        outcomes.Record(probe == F ? ProbeOutcome{} : ProbeOutcome{true, static_cast<std::uint32_t>(probe)});
    return outcomes;
}

// probesKept is the count after the ring's limit of one hundred.
struct FiguresCase {
    const char* name;
    std::vector<int> probes;
    int probesKept, answered;
    std::optional<std::uint32_t> minimum;
    std::optional<double> median;
    std::optional<std::uint32_t> maximum;
};

std::vector<int> Repeated(std::vector<int> pattern, int times)
{
    std::vector<int> probes;
    for (int i = 0; i < times; ++i) probes.insert(probes.end(), pattern.begin(), pattern.end());
    return probes;
}

class Figures : public testing::TestWithParam<FiguresCase> {};

TEST_P(Figures, CountMinimumMedianAndMaximumOfTheAnsweredProbes)
{
    const FiguresCase& c = GetParam();
    const TrendFigures figures = Recorded(c.probes).Figures();
    EXPECT_EQ(figures.probes, c.probesKept);
    EXPECT_EQ(figures.answered, c.answered);
    EXPECT_EQ(figures.minimum, c.minimum);
    EXPECT_EQ(figures.median, c.median);
    EXPECT_EQ(figures.maximum, c.maximum);
}

// Worked cases: {900, F, 2, 40, F} keeps 5 and answers 3, sorted 2, 40, 900, so the median is 40.
// In {70000, 1} the maximum is 65534 and the median 32767.5, which is (65534 + 1) / 2, so 70000 is
// stored as 65534.
INSTANTIATE_TEST_SUITE_P(Trend, Figures, testing::Values(
    FiguresCase{"none", {}, 0, 0, {}, {}, {}},
    FiguresCase{"one", {7}, 1, 1, 7, 7.0, 7},
    FiguresCase{"failures only", {F, F, F}, 3, 0, {}, {}, {}},
    FiguresCase{"odd count, failures skipped", {900, F, 2, 40, F}, 5, 3, 2, 40.0, 900},
    FiguresCase{"even count takes the middle pair's mean", {5, 1, 4, 2}, 4, 4, 1, 3.0, 5},
    FiguresCase{"beyond the field's range", {70000, 1}, 2, 2, 1, 32767.5, 65534},
    // 150 probes: the first 50 (all 1 ms) have left the ring.
    FiguresCase{"a full ring wraps", [] {
        auto probes = Repeated({1}, 50);
        auto rest = Repeated({10, 20, F, 30}, 25);
        probes.insert(probes.end(), rest.begin(), rest.end());
        return probes;
    }(), 100, 75, 10, 20.0, 30}),
    [](const auto& info) {
        std::string name = info.param.name;
        // gtest accepts only letters, digits and underscores in parameter names, so every other
        // character becomes '_'.
        for (char& c : name) if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

// 130 probes, where every index divisible by seven fails; the kept ones are indexes 30 to 129, so
// position i holds probes[30 + i].
TEST(RecentOutcomes, KeepTheNewestHundredOldestFirst)
{
    std::vector<int> probes;
    for (int i = 0; i < 130; ++i) probes.push_back(i % 7 == 0 ? F : i);
    const RecentOutcomes outcomes = Recorded(probes);
    ASSERT_EQ(outcomes.Count(), 100);
    for (int i = 0; i < 100; ++i) {
        const int probe = probes[static_cast<std::size_t>(30 + i)];
        EXPECT_EQ(outcomes.At(i).answered, probe != F) << i;
        if (probe != F) {
            EXPECT_EQ(outcomes.At(i).roundTripTime, static_cast<std::uint32_t>(probe)) << i;
        }
    }
}

// Each host's outcomes carry its number as the round-trip time.
class HostOutcomes : public testing::Test {
protected:
    MonitorTable table;

    void Probed(int row, std::uint32_t ms) { table.RecordOutcome(row, {true, ms}); }
    // A host with no outcomes reads as 0.
    std::uint32_t Latest(int row) const
    {
        const RecentOutcomes& outcomes = table.Outcomes(row);
        return outcomes.Count() ? outcomes.At(outcomes.Count() - 1).roundTripTime : 0;
    }
};

TEST_F(HostOutcomes, FollowTheirHostThroughAutosortAndPacking)
{
    // Row 2 is empty, so packing moves c and d up with their outcomes, 3 and 4, and leaves row 4
    // with none; the sort then orders by the time column, "> 300" first.
    test::PutHosts(table, {{"a", "1"}, {"", ""}, {"c", "> 300"}, {"d", "30"}});
    Probed(1, 1);
    Probed(3, 3);
    Probed(4, 4);
    PackStringGrid(table);
    EXPECT_EQ(test::Column(table, T::AddressCol, 1, 3), (std::vector<std::string>{"a", "c", "d"}));
    EXPECT_EQ((std::vector<std::uint32_t>{Latest(1), Latest(2), Latest(3), Latest(4)}),
              (std::vector<std::uint32_t>{1, 3, 4, 0}));

    SortStringGrid(table);
    EXPECT_EQ(test::Column(table, T::AddressCol, 1, 3), (std::vector<std::string>{"c", "d", "a"}));
    EXPECT_EQ((std::vector<std::uint32_t>{Latest(1), Latest(2), Latest(3)}), (std::vector<std::uint32_t>{3, 4, 1}));
}

TEST_F(HostOutcomes, AreLostWithAnEditedAddressAndAtStart)
{
    test::PutHosts(table, {{"a", "1"}, {"b", "2"}, {"c", "3"}});
    for (int row : {1, 2, 3}) Probed(row, static_cast<std::uint32_t>(row));
    // Retyping the same address or editing another column keeps the outcomes; only a different
    // address drops them.
    table.EditText(T::AddressCol, 1, "a");
    table.EditText(T::CommentCol, 2, "a remark");
    table.EditText(T::AddressCol, 3, "c2");
    EXPECT_EQ(table.Outcomes(1).Count(), 1) << "the same address typed again";
    EXPECT_EQ(table.Outcomes(2).Count(), 1) << "another column edited";
    EXPECT_EQ(table.Outcomes(3).Count(), 0) << "the address replaced";

    table.EditText(T::AddressCol, 2, "");
    EXPECT_EQ(table.Outcomes(2).Count(), 0) << "the address erased";
    table.ResetStringGrid();
    EXPECT_EQ(table.Outcomes(1).Count(), 0) << "Start blanks the results";
}

}  // namespace
}  // namespace vigil
