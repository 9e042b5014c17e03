/*
 * Parameterized cases check that the current row is blanked only when it has no address and only
 * while monitoring is stopped. Each case acts through the monitor or straight on the table, then
 * Blanked looks at one row. Every case also expects that row's Tries cell to keep the "3" that
 * Fill wrote.
 */
#include "HostMonitorFixture.h"

#include <functional>
#include <string>

namespace vigil {
namespace {

using T = MonitorTable;

// Every cell of the row but its address: results, text, three failures, red.
void Fill(MonitorTable& table, int row)
{
    // Tries gets "3" so each case can see that the failure count survives blanking; every other
    // column but the address gets "text".
    for (int col = 0; col < T::ColCount; ++col)
        if (col != T::AddressCol) table.SetText(col, row, col == T::TriesCol ? "3" : "text");
    // A Red address tag, which Blanked expects to find turned back to Black.
    table.SetTag(T::AddressCol, row, T::Red);
}

// Rows 1 to 3 hold hosts; row 3 and the address-less row 5 are filled.
// Each case acts, then looks at one row.
class RowBlankingTest : public test::HostMonitorTest {
protected:
    void SetUp() override
    {
        HostMonitorTest::SetUp();
        Hosts({"a", "b", "c"});
        // Fill leaves the address column alone, so row 3 keeps its host while row 5 stays without
        // an address.
        for (int row : {3, 5}) Fill(table, row);
    }
    bool Blanked(int row)
    {
        for (int col = 0; col < T::ColCount; ++col)
            if (Columns[col].blanked && !Cell(col, row).empty()) return false;
        return table.Tag(T::AddressCol, row) == T::Black;
    }
};

struct BlankingCase {
    const char* name;
    std::function<void(HostMonitor&, MonitorTable&)> act;
    int row;
    bool blanked;
};

class RowBlankingCases : public RowBlankingTest, public testing::WithParamInterface<BlankingCase> {};

TEST_P(RowBlankingCases, OnlyTheCurrentRowWithoutAddressWhileStopped)
{
    GetParam().act(monitor, table);
    EXPECT_EQ(Blanked(GetParam().row), GetParam().blanked);
    EXPECT_EQ(Cell(T::TriesCol, GetParam().row), "3") << "failures in a row are kept";
}

INSTANTIATE_TEST_SUITE_P(Events, RowBlankingCases, testing::Values(
    BlankingCase{"AddressErasedOnTheCurrentRow", [](HostMonitor& m, MonitorTable& t) {
        m.MoveCurrentCell(3, T::AddressCol);
        t.SetText(T::AddressCol, 3, "");
    }, 3, true},
    BlankingCase{"CursorMovedOntoARowWithoutAddress", [](HostMonitor& m, MonitorTable&) {
        m.MoveCurrentCell(5, T::LocationCol);
    }, 5, true},
    BlankingCase{"TextTypedIntoTheCurrentRowWithoutAddress", [](HostMonitor& m, MonitorTable& t) {
        m.MoveCurrentCell(5, T::LocationCol);
        t.SetText(T::CommentCol, 5, "typed");
    }, 5, true},
    BlankingCase{"TableLoadedUnderTheCurrentRow", [](HostMonitor&, MonitorTable& t) {
        // The current row is set on the table itself, with no MoveCurrentCell call, and the write
        // happens inside a Batch on that table.
        t.Row = 5;
        MonitorTable::Batch batch(t);
        t.SetText(T::CommentCol, 5, "loaded");
    }, 5, true},
    BlankingCase{"AddressErasedOnAnotherRow", [](HostMonitor& m, MonitorTable& t) {
        m.MoveCurrentCell(1, T::AddressCol);
        // The erase lands on row 3 while the cursor is on row 1, so row 3 keeps its cells.
        t.SetText(T::AddressCol, 3, "");
    }, 3, false},
    BlankingCase{"CursorOnARowWithAnAddress", [](HostMonitor& m, MonitorTable&) {
        m.MoveCurrentCell(3, T::LocationCol);
    }, 3, false},
    BlankingCase{"CursorMovedWhileRunning", [](HostMonitor& m, MonitorTable& t) {
        m.StartStop(true);
        Fill(t, 10);
        // Row 10 has no address, yet while running, the move and the typing leave it filled.
        m.MoveCurrentCell(10, T::LocationCol);
        t.SetText(T::CommentCol, 10, "typed");
    }, 10, false},
    BlankingCase{"StoppedOnARowWithoutAddress", [](HostMonitor& m, MonitorTable& t) {
        m.StartStop(true);
        Fill(t, 10);
        m.MoveCurrentCell(10, T::LocationCol);
        // Stopping with the cursor still on row 10 is what blanks it.
        m.StartStop(false);
    }, 10, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vigil
