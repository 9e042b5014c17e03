#pragma once

#include "MainForm/Columns.h"
#include "MainForm/HostPause.h"
#include "MainForm/RecentOutcomes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vigil {

// Told of every change to the table, so that a view can redraw.
class TableListener {
public:
    virtual ~TableListener() = default;
    virtual void CellChanged(int col, int row) = 0;
    // Many cells changed at once (reset, clear, pack, sort, load).
    virtual void TableChanged() = 0;
};

// The hosts and their latest probe results: 500 rows of 7 texts, each with
// a colour tag (0x00BBGGRR). Row 0 holds the captions.
class MonitorTable {
public:
    static constexpr int RowCount = 500;
    static constexpr int ColCount = static_cast<int>(Columns.size());
    static constexpr int FirstDataRow = 1;
    static constexpr int LastDataRow = RowCount - 1;

    enum Column { TimeCol = 0, DateCol = 1, AddressCol = 2, LocationCol = 3,
                  DescriptionCol = 4, CommentCol = 5, TriesCol = 6 };

    static constexpr int Black = 0;
    static constexpr int Red = 0x0000FF;

    const std::string& Text(int col, int row) const { return Cells(row)[col].text; }
    void SetText(int col, int row, std::string text);
    int Tag(int col, int row) const { return Cells(row)[col].tag; }
    void SetTag(int col, int row, int tag);

    bool HasAddress(int row) const { return !Text(AddressCol, row).empty(); }

    // The user's own edit of a cell: a row whose address changes forgets
    // its host's recent outcomes.
    void EditText(int col, int row, std::string text);

    // The host's recent outcomes since Start; they move with its row.
    const RecentOutcomes& Outcomes(int row) const { return outcomes_[static_cast<std::size_t>(slots_[row])]; }
    void RecordOutcome(int row, const ProbeOutcome& outcome) { OutcomesOf(row).Record(outcome); }

    // The row holds another host from now on: its recent outcomes go, and
    // so do its key and its pause.
    void NewHost(int row);

    // The host's pause, if it is paused; it moves with its row and outlives
    // Start's reset, which gives the host a new key.
    const std::optional<HostPause>& Pause(int row) const { return pauses_[static_cast<std::size_t>(slots_[row])]; }
    void SetPause(int row, std::optional<HostPause> pause);
    bool Paused(int row) const { return Pause(row).has_value(); }
    // A key that stays with the row's host while the row moves, and changes
    // when the row gets another host; the row it names now, if any.
    std::uint64_t HostKeyOf(int row) const;
    std::optional<int> RowOfHost(std::uint64_t key) const;

    void WriteCaptions();
    // Blanks the results and forgets the recent outcomes of every row.
    void ResetStringGrid();
    void ClearStringGrid();
    // Empties the row as ClearStringGrid does.
    void ClearRow(int row);

    // The probe cursor: the data row that the next tick probes.
    int PingRow = 0;
    // The current cell, shown by the view as its selection.
    int Row = 1;
    int Col = 2;

    // The view and the logic both listen; each is told in the order added.
    void AddListener(TableListener* listener) { listeners_.push_back(listener); }
    void RemoveListener(TableListener* listener) { std::erase(listeners_, listener); }

    // Holds back single-cell notices while many cells change; one
    // TableChanged follows when the outermost batch ends.
    class Batch {
    public:
        explicit Batch(MonitorTable& table) : table_(table) { ++table_.batchDepth_; }
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
    private:
        MonitorTable& table_;
    };

    void SwapRows(int a, int b);

private:
    struct Cell {
        std::string text;
        int tag = 0;
    };
    using RowCells = std::array<Cell, ColCount>;
    std::array<RowCells, RowCount> cells_;
    std::array<RecentOutcomes, RowCount> outcomes_;  // by slot, as the cells
    std::array<std::optional<HostPause>, RowCount> pauses_;  // by slot
    // Where each row's cells are kept: rows change places without moving text.
    std::array<int, RowCount> slots_ = InitialSlots();
    std::array<int, RowCount> rowOfSlot_ = InitialSlots();
    std::array<std::uint32_t, RowCount> generations_{};  // by slot
    std::vector<TableListener*> listeners_;
    int batchDepth_ = 0;
    bool batchChanged_ = false;

    void Changed(int col, int row);
    const RowCells& Cells(int row) const { return cells_[static_cast<std::size_t>(slots_[row])]; }
    RowCells& Cells(int row) { return cells_[static_cast<std::size_t>(slots_[row])]; }
    RecentOutcomes& OutcomesOf(int row) { return outcomes_[static_cast<std::size_t>(slots_[row])]; }
    // A new key and no recent outcomes; a pause stays.
    void NextGeneration(int row);
    static constexpr std::array<int, RowCount> InitialSlots()
    {
        std::array<int, RowCount> order{};
        for (int row = 0; row < RowCount; ++row) order[row] = row;
        return order;
    }
};

}  // namespace vigil
