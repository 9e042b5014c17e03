#pragma once

#include "MainForm/MonitorTable.h"

namespace vigil {

// While monitoring is stopped, empties the current row (every blanked
// column, and the address colour) as soon as it has no address: when the
// row becomes current, when any of its cells changes, and when the whole
// table does. Nothing polls; the table tells it of every change.
class RowBlanking : private TableListener {
public:
    explicit RowBlanking(MonitorTable& table);
    ~RowBlanking() override;
    RowBlanking(const RowBlanking&) = delete;
    RowBlanking& operator=(const RowBlanking&) = delete;

    // On while stopped; switching on looks at the current row at once.
    void SetOn(bool on);
    bool IsOn() const { return on_; }
    // The table's Row has moved.
    void CurrentRowMoved();
    // Empties the current row if it has no address, on or off.
    void BlankCurrentRow();

private:
    void CellChanged(int col, int row) override;
    void TableChanged() override;
    void BlankIfOn();

    MonitorTable& table_;
    bool on_ = true;
    bool blanking_ = false;
};

}  // namespace vigil
