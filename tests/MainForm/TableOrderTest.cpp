/*
 * Checks the two table reorderings through MonitorTable's text, tag and cursor members.
 * PackStringGrid squeezes out rows with an empty address, resets the rows it frees and cuts each
 * text to at most 50 bytes without splitting a character. SortStringGrid orders the run of rows
 * from row 1 up to the first empty address by response time, slowest and failing first. The sort
 * is also checked against a plain selection sort over hand-ranked keys on random tables, which
 * pins its exact permutation, equal keys included.
 */
#include "MainForm/TableOrder.h"

#include "MainForm/MonitorTable.h"
#include "TableFixture.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace vigil {
namespace {

using T = MonitorTable;
using test::Column;
using test::PutHosts;

// Builds multi-byte texts from one byte sequence; a count of 0 or less gives an empty string.
std::string Repeat(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

TEST(PackStringGrid, SqueezesOutRowsWithoutAddressKeepingOrderAndTags)
{
    MonitorTable table;
    PutHosts(table, {{"a", "1"}, {"", "x"}, {"c", "> 3000"}, {"", ""}, {"e", "5"}});
    table.SetText(T::CommentCol, 2, "dropped with its row");
    table.SetTag(T::AddressCol, 3, T::Red);
    table.SetText(T::TriesCol, 5, "3");
    // Packing does not move PingRow: it still reads 4 afterwards, although the rows around it
    // shifted.
    table.PingRow = 4;
    PackStringGrid(table);
    EXPECT_EQ(Column(table, T::AddressCol, 1, 4), (std::vector<std::string>{"a", "c", "e", ""}));
    EXPECT_EQ(Column(table, T::TimeCol, 1, 3), (std::vector<std::string>{"1", "> 3000", "5"}));
    EXPECT_EQ(table.Tag(T::AddressCol, 2), T::Red);
    EXPECT_EQ(table.Text(T::TriesCol, 3), "3");
    EXPECT_EQ(table.Text(T::CommentCol, 2), "");
    // Freed rows are reset to empty texts and "0" tries, all the way down to row 499.
    EXPECT_EQ(table.Text(T::TriesCol, 4), "0");
    EXPECT_EQ(table.Text(T::TriesCol, 499), "0");
    EXPECT_EQ(table.PingRow, 4);
}

TEST(PackStringGrid, CutsEveryTextToFiftyAndCountsBlanksAsAnAddress)
{
    MonitorTable table;
    // A single space is not an empty address, so this row survives and moves up to row 1.
    table.SetText(T::AddressCol, 2, " ");
    table.SetText(T::LocationCol, 2, std::string(51, 'L'));
    table.SetText(T::TriesCol, 2, std::string(50, '7'));
    PackStringGrid(table);
    EXPECT_EQ(table.Text(T::AddressCol, 1), " ");
    EXPECT_EQ(table.Text(T::LocationCol, 1), std::string(50, 'L'));
    EXPECT_EQ(table.Text(T::TriesCol, 1), std::string(50, '7'));
}

// A text longer than 50 bytes and the bytes of it that compaction keeps.
struct PackCutCase {
    const char* name;
    int col;
    std::string text;
    // The longest prefix of at most 50 bytes that ends between whole characters.
    std::size_t kept;
};

class PackCut : public testing::TestWithParam<PackCutCase> {};

TEST_P(PackCut, EndsBeforeAWholeCharacter)
{
    const auto& [name, col, text, kept] = GetParam();
    MonitorTable table;
    table.SetText(T::AddressCol, 2, "10.0.0.1");
    table.SetText(col, 2, text);
    PackStringGrid(table);
    // The repeated sequences are 3, 2 or 4 bytes. Seventeen 3-byte units make 51 bytes; a 50-byte
    // cut would split the 17th, so 16 units (48 bytes) stay. With "ab" in front, the cut lands
    // exactly after the 16th unit (2 + 48 = 50); with "a" it keeps 1 + 48 = 49. For "a" plus 25
    // two-byte units, 1 + 48 = 49 is kept.
    EXPECT_EQ(table.Text(col, 1), text.substr(0, kept));
}

// "ю" is 2 bytes, "東" 3, the emoji 4.
INSTANTIATE_TEST_SUITE_P(Texts, PackCut, testing::Values(
    PackCutCase{"CjkLocation", T::LocationCol, Repeat("\xe6\x9d\xb1", 17), 48},
    PackCutCase{"CjkAfterTwoLetters", T::DescriptionCol, "ab" + Repeat("\xe6\x9d\xb1", 17), 50},
    PackCutCase{"CjkAfterOneLetter", T::CommentCol, "a" + Repeat("\xe6\x9d\xb1", 17), 49},
    PackCutCase{"CyrillicOneByteOver", T::LocationCol, "a" + Repeat("\xd1\x8e", 25), 49},
    PackCutCase{"EmojiComment", T::CommentCol, Repeat("\xf0\x9f\x96\xa5", 13), 48},
    PackCutCase{"EmojiEndingAtFifty", T::CommentCol, "ab" + Repeat("\xf0\x9f\x96\xa5", 13), 50}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PackStringGrid, WithoutAnyAddressClearsEveryRow)
{
    MonitorTable table;
    // With no address in any row, every row counts as empty, so the comment in row 9 is wiped and
    // its tries reset.
    table.SetText(T::CommentCol, 9, "orphan");
    PackStringGrid(table);
    EXPECT_EQ(table.Text(T::CommentCol, 9), "");
    EXPECT_EQ(table.Text(T::TriesCol, 9), "0");
}

// times go into rows 1, 2, ... under addresses h0, h1, ...; sorted is the time column expected
// afterwards.
struct SortCase {
    const char* name;
    std::vector<std::string> times;
    std::vector<std::string> sorted;
};

class SortOrder : public testing::TestWithParam<SortCase> {};

TEST_P(SortOrder, SlowestAndFailingFirst)
{
    MonitorTable table;
    const auto& times = GetParam().times;
    for (std::size_t i = 0; i < times.size(); ++i)
        PutHosts(table, {{"h" + std::to_string(i), times[i]}}, static_cast<int>(i) + 1);
    SortStringGrid(table);
    EXPECT_EQ(Column(table, T::TimeCol, 1, static_cast<int>(times.size())), GetParam().sorted);
}

INSTANTIATE_TEST_SUITE_P(Texts, SortOrder, testing::Values(
    SortCase{"NumbersByValue", {"10", "9", "120", "> 3000"}, {"> 3000", "120", "10", "9"}},
    SortCase{"ManyNumbers", {"1", "1000", "9", "80", "120", "10"}, {"1000", "120", "80", "10", "9", "1"}},
    SortCase{"UnprobedLast", {"", "3", "", "> 3000"}, {"> 3000", "3", "", ""}},
    SortCase{"FailuresAmongThemselvesOrdinal", {"> 999", "> 3000", "5"}, {"> 999", "> 3000", "5"}},
    SortCase{"OtherTextsBetweenNumbersAndEmpty", {"", "abc", "7"}, {"7", "abc", ""}},
    SortCase{"LeadingZerosAndHugeNumbers", {"007", "99999999999999999999", "8"},
             {"99999999999999999999", "8", "007"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SortStringGrid, SelectionWithExchangeIsNotStable)
{
    MonitorTable table;
    // Trace with 7 ranking before 5: pass 1 takes B, the first 7, and swaps it with A (B A C D);
    // pass 2 finds D and swaps it with A (B D C A); C and A are equal, so nothing moves. A, which
    // came first, ends up behind C.
    PutHosts(table, {{"A", "5"}, {"B", "7"}, {"C", "5"}, {"D", "7"}});
    SortStringGrid(table);
    EXPECT_EQ(Column(table, T::AddressCol, 1, 4), (std::vector<std::string>{"B", "D", "C", "A"}));
}

// Response times with their place in the order, best first, written out by
// hand; texts sharing a place are equal keys (leading zeros do not count).
const std::vector<std::pair<std::string, int>> RankedTimes{
    {"> 999", 0}, {"> 3000", 1}, {"> 10", 2},
    {"100000000000000000000", 3}, {"0100000000000000000000", 3}, {"99999999999999999999", 4},
    {"18446744073709551616", 5}, {"9999999999999999999", 6}, {"1000", 7}, {"120", 8}, {"0120", 8},
    {"10", 9}, {"9", 10}, {"009", 10}, {"1", 11}, {"0", 12}, {"000", 12},
    {"timeout", 13}, {"abc", 14}, {"", 15},
};

// The plain selection sort with exchange over the hand-made places: the
// order the table must end in, equal keys included.
std::vector<std::string> PlainSelectionOrder(std::vector<std::pair<std::string, int>> hosts)
{
    for (std::size_t a = 0; a + 1 < hosts.size(); ++a) {
        std::size_t b = a;
        for (std::size_t c = a + 1; c < hosts.size(); ++c)
            if (hosts[c].second < hosts[b].second) b = c;
        std::swap(hosts[a], hosts[b]);
    }
    std::vector<std::string> addresses;
    for (const auto& host : hosts) addresses.push_back(host.first);
    return addresses;
}

TEST(SortStringGrid, LeavesTheSamePermutationAsAPlainSelectionSort)
{
    // The fixed seed draws the same 400 tables on every run, and the failure message names the
    // round, so a mismatch can be reproduced.
    std::mt19937 random(14);
    for (int round = 0; round < 400; ++round) {
        const int hosts = std::uniform_int_distribution<int>(0, T::LastDataRow)(random);
        // Picks are limited to the first kinds entries of RankedTimes. Small values give many
        // equal keys; 1 makes every row "> 999".
        const int kinds = std::uniform_int_distribution<int>(1, static_cast<int>(RankedTimes.size()))(random);
        MonitorTable table;
        std::vector<std::pair<std::string, int>> placed;
        for (int row = 1; row <= hosts; ++row) {
            const auto& [time, place] = RankedTimes[std::uniform_int_distribution<int>(0, kinds - 1)(random)];
            const std::string address = "h" + std::to_string(row);
            PutHosts(table, {{address, time}}, row);
            placed.emplace_back(address, place);
        }
        SortStringGrid(table);
        // ASSERT ends the test at the first round that differs, rather than reporting every later
        // round.
        ASSERT_EQ(Column(table, T::AddressCol, 1, hosts), PlainSelectionOrder(placed))
            << "round " << round << ", " << hosts << " hosts of " << kinds << " kinds";
    }
}

TEST(SortStringGrid, MovesWholeRowsWithTagsAndLeavesCursorsAlone)
{
    MonitorTable table;
    PutHosts(table, {{"fast", "1"}, {"down", "> 3000"}});
    table.SetText(T::CommentCol, 2, "rack 4");
    table.SetTag(T::AddressCol, 2, T::Red);
    // The cursors are set on the row that moves; they must still read 2 after its contents go to
    // row 1.
    table.PingRow = 2;
    table.Row = 2;
    SortStringGrid(table);
    EXPECT_EQ(table.Text(T::AddressCol, 1), "down");
    EXPECT_EQ(table.Text(T::CommentCol, 1), "rack 4");
    EXPECT_EQ(table.Tag(T::AddressCol, 1), T::Red);
    // Row 2 now holds "fast", which had no tag, so it shows Black.
    EXPECT_EQ(table.Tag(T::AddressCol, 2), T::Black);
    EXPECT_EQ(table.PingRow, 2);
    EXPECT_EQ(table.Row, 2);
}

TEST(SortStringGrid, OnlyTheRunFromRowOneTakesPart)
{
    MonitorTable table;
    PutHosts(table, {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"", ""}, {"e", "5"}, {"f", "> 1"}});
    SortStringGrid(table);
    // The run ends at the empty address in row 4: rows 1 to 3 are reversed by time, while rows 5
    // and 6 stay put although "> 1" would rank first.
    EXPECT_EQ(Column(table, T::AddressCol, 1, 6), (std::vector<std::string>{"c", "b", "a", "", "e", "f"}));

    MonitorTable gapFirst;
    // Row 1 is left empty, so the run from row 1 has no rows and x and y stay where they are.
    PutHosts(gapFirst, {{"x", "1"}, {"y", "9"}}, 2);
    SortStringGrid(gapFirst);
    EXPECT_EQ(Column(gapFirst, T::AddressCol, 2, 3), (std::vector<std::string>{"x", "y"}));
}

TEST(SortStringGrid, FullTableIsSortedToTheLastRow)
{
    MonitorTable table;
    // Fills 499 rows with times "1" to "499"; after sorting, the largest time is first and the
    // smallest is in the last row.
    for (int row = 1; row <= 499; ++row)
        PutHosts(table, {{"h", std::to_string(row)}}, row);
    SortStringGrid(table);
    EXPECT_EQ(table.Text(T::TimeCol, 1), "499");
    EXPECT_EQ(table.Text(T::TimeCol, 499), "1");
}

}  // namespace
}  // namespace vigil
