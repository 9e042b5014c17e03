/*
 * Tests the monitor's table on its own: its starting contents, the captions of row 0, the reset
 * and clear of the result rows, and how changes reach its listeners. FillEverything writes a text
 * naming each cell into every row, captions included, and marks each address red. A check can then
 * tell which cells a reset or clear touched. Recorder logs each cell notice and each whole-table
 * notice.
 */
#include "MainForm/MonitorTable.h"

#include <gtest/gtest.h>

namespace vigil {
namespace {

using T = MonitorTable;

// A text that names its cell, such as "c3r42".
std::string CellName(int col, int row)
{
    std::string name = "c";
    name += std::to_string(col);
    name += 'r';
    name += std::to_string(row);
    return name;
}

void FillEverything(MonitorTable& table)
{
    // Rows from 0, so the captions are overwritten too.
    for (int row = 0; row < T::RowCount; ++row) {
        for (int col = 0; col < T::ColCount; ++col)
            table.SetText(col, row, CellName(col, row));
        table.SetTag(T::AddressCol, row, T::Red);
    }
}

TEST(MonitorTable, StartsEmptyAndBlack)
{
    MonitorTable table;
    // A far row of a fresh table reads empty with tag 0.
    EXPECT_EQ(table.Text(T::AddressCol, 499), "");
    EXPECT_EQ(table.Tag(T::AddressCol, 499), 0);
    EXPECT_EQ(table.PingRow, 0);
}

TEST(MonitorTable, CaptionsInColumnOrder)
{
    MonitorTable table;
    table.WriteCaptions();
    const char* expected[] = {"[ms]", "Date     Time", "Address", "Location", "Description", "Comment", "Tries"};
    for (int col = 0; col < T::ColCount; ++col)
        EXPECT_EQ(table.Text(col, 0), expected[col]);
}

TEST(MonitorTable, ResetForgetsResultsAndKeepsHostsAndCaptions)
{
    MonitorTable table;
    FillEverything(table);
    table.PingRow = 7;
    table.Row = 9;
    // Reset empties time and date, sets tries to "0" and turns tags black on rows from 1. It keeps
    // the address to comment columns and moves neither PingRow nor Row.
    table.ResetStringGrid();
    for (int row : {1, 250, 499}) {
        EXPECT_EQ(table.Text(T::TimeCol, row), "");
        EXPECT_EQ(table.Text(T::DateCol, row), "");
        EXPECT_EQ(table.Text(T::TriesCol, row), "0");
        EXPECT_EQ(table.Tag(T::AddressCol, row), T::Black);
        for (int col = T::AddressCol; col <= T::CommentCol; ++col)
            EXPECT_EQ(table.Text(col, row), CellName(col, row));
    }
    // Row 0 keeps what it held.
    EXPECT_EQ(table.Text(T::TimeCol, 0), "c0r0");
    EXPECT_EQ(table.Tag(T::AddressCol, 0), T::Red);
    EXPECT_EQ(table.PingRow, 7);
    EXPECT_EQ(table.Row, 9);
}

TEST(MonitorTable, ClearLeavesOnlyTheZeroTriesAndCaptions)
{
    MonitorTable table;
    FillEverything(table);
    // Clear also empties the host columns, from column 0 to the comment column.
    table.ClearStringGrid();
    for (int row : {1, 250, 499}) {
        for (int col = 0; col <= T::CommentCol; ++col)
            EXPECT_EQ(table.Text(col, row), "");
        EXPECT_EQ(table.Text(T::TriesCol, row), "0");
        EXPECT_EQ(table.Tag(T::AddressCol, row), T::Black);
    }
    // Row 0 keeps its text, here in column 2, the address column.
    EXPECT_EQ(table.Text(T::AddressCol, 0), "c2r0");
}

struct Recorder : TableListener {
    std::vector<std::pair<int, int>> cells;
    int tables = 0;
    void CellChanged(int col, int row) override { cells.emplace_back(col, row); }
    void TableChanged() override { ++tables; }
};

TEST(MonitorTable, TellsTheViewOnceForABatch)
{
    MonitorTable table;
    Recorder recorder;
    table.AddListener(&recorder);
    table.SetText(3, 4, "x");
    // One whole-table notice for the clear, and no cell notice for any of its cells.
    table.ClearStringGrid();
    EXPECT_EQ(recorder.cells, (std::vector<std::pair<int, int>>{{3, 4}}));
    EXPECT_EQ(recorder.tables, 1);
}

TEST(MonitorTable, TellsEveryListenerUntilRemoved)
{
    MonitorTable table;
    Recorder view, logic;
    table.AddListener(&view);
    table.AddListener(&logic);
    table.SetText(2, 7, "host");
    // A removed listener hears no more, while the other hears both the text change and the tag
    // change of the same cell.
    table.RemoveListener(&view);
    table.SetTag(2, 7, T::Red);
    EXPECT_EQ(view.cells, (std::vector<std::pair<int, int>>{{2, 7}}));
    EXPECT_EQ(logic.cells, (std::vector<std::pair<int, int>>{{2, 7}, {2, 7}}));
}

// A sweep writes each row's time and colour every interval, mostly the
// same: only a real change may reach the listeners (and repaint a cell).
TEST(MonitorTable, TellsNobodyOfACellGivenWhatItHolds)
{
    MonitorTable table;
    Recorder recorder;
    table.SetText(T::TimeCol, 5, "12");
    table.SetTag(T::AddressCol, 5, T::Red);
    // The listener is added after the first writes, so only the repeats are watched.
    table.AddListener(&recorder);
    table.SetText(T::TimeCol, 5, "12");
    table.SetTag(T::AddressCol, 5, T::Red);
    {
        // A batch holding only an unchanged write sends no table notice either.
        MonitorTable::Batch batch(table);
        table.SetText(T::TimeCol, 5, "12");
    }
    EXPECT_TRUE(recorder.cells.empty());
    EXPECT_EQ(recorder.tables, 0);

    table.SetText(T::TimeCol, 5, "13");
    table.SetTag(T::AddressCol, 5, T::Black);
    // Real changes are told one per cell, in order.
    EXPECT_EQ(recorder.cells, (std::vector<std::pair<int, int>>{{T::TimeCol, 5}, {T::AddressCol, 5}}));
    EXPECT_EQ(table.Text(T::TimeCol, 5), "13");
    EXPECT_EQ(table.Tag(T::AddressCol, 5), T::Black);
}

}  // namespace
}  // namespace vigil
