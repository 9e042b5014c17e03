/*
 * A table view over the monitor model whose editing and selection follow the monitor's running
 * state. The constructor hides both headers and fixes the row heights and column widths;
 * SetRunning switches between whole-row, read-only selection and editable single cells, closing
 * any open editor first, and SetCurrentCell selects and scrolls in whichever mode is set.
 */
#include "MainForm/MonitorGrid.h"

#include "MainForm/GridDelegate.h"
#include "MainForm/MonitorTableModel.h"

#include <QHeaderView>

#include <iterator>

namespace vigil {

MonitorGrid::MonitorGrid(MonitorTableModel* model, QWidget* parent)
    : QTableView(parent), model_(model)
{
    setModel(model);
    setItemDelegate(new GridDelegate(this));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(RowHeight);
    // Row 1, the first data row, gets its own height.
    verticalHeader()->resizeSection(1, FirstDataRowHeight);
    for (int col = 0; col < std::ssize(ColumnWidths); ++col)
        horizontalHeader()->resizeSection(col, ColumnWidths[col]);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setToolTip(QStringLiteral("Double-click for history"));
    // Starts in the stopped mode, with single editable cells.
    SetRunning(false);
}

void MonitorGrid::SetRunning(bool running)
{
    running_ = running;
    if (running) CloseEditor();
    model_->SetEditable(!running);
    setSelectionBehavior(running ? SelectRows : SelectItems);
    setEditTriggers(running ? NoEditTriggers : EditKeyPressed | AnyKeyPressed | SelectedClicked);
    // Reselects the current cell, so the selection takes the new row or cell form at once.
    if (currentIndex().isValid()) SetCurrentCell(currentIndex().row(), currentIndex().column());
}

void MonitorGrid::SetCurrentCell(int row, int col)
{
    const QModelIndex cell = model_->index(row, col);
    // While running, the whole row of the cell is selected; otherwise only the cell.
    const auto rows = running_ ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate;
    selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect | rows);
    scrollTo(cell);
}

void MonitorGrid::CloseEditor()
{
    // The editor has handed every keystroke to the table already.
    if (QWidget* editor = indexWidget(currentIndex()))
        closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void MonitorGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt reports double clicks on enabled cells only.
    QTableView::mouseDoubleClickEvent(event);
    // Emitted for every double click, even where the base class reports none, so that history can
    // be opened from any cell.
    emit doubleClickedAnywhere();
}

}  // namespace vigil
