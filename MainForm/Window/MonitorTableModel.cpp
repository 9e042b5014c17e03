/*
 * Serves the table's text, tag colours and pause marks to Qt views, and hands edits to the table's
 * EditText. As a table listener, it turns each cell notice into a one-cell dataChanged and each
 * whole-table notice into one covering every cell. It registers in the constructor and unregisters
 * in the destructor, so the table must outlive the model.
 */
#include "MainForm/Window/MonitorTableModel.h"

#include "Common/Window/MessageBoxes.h"
#include "Desktop/TextCodec.h"

#include <QColor>

namespace vigil {

MonitorTableModel::MonitorTableModel(MonitorTable& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table)
{
    table_.AddListener(this);
}

MonitorTableModel::~MonitorTableModel()
{
    table_.RemoveListener(this);
}

bool MonitorTableModel::IsFixedCell(const QModelIndex& index)
{
    // Columns is indexed without a check, so the index must be valid; flags checks it before
    // calling.
    return index.row() == 0 || Columns[index.column()].fixed;
}

int MonitorTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : MonitorTable::RowCount;
}

int MonitorTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : MonitorTable::ColCount;
}

QVariant MonitorTableModel::data(const QModelIndex& index, int role) const
{
    // An invalid index, or one from another model, gives an empty QVariant for every role.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    const auto& pause = table_.Pause(index.row());
    switch (role) {
    case Qt::DisplayRole:
        // A paused host's row keeps its results; only the view says so,
        // across the response time's and the date's cells.
        if (pause && index.column() == MonitorTable::TimeCol) return QStringLiteral("Paused");
        if (pause && pause->until && index.column() == MonitorTable::DateCol) return ToQString(PauseEndText(*pause));
        // Every other display cell shows the same text as the edit role. A paused row with no end
        // keeps its probe's date.
        [[fallthrough]];
    case Qt::EditRole:
        return ToQString(table_.Text(index.column(), index.row()));
    case Qt::ForegroundRole:
        // A paused row is grey in every column, in place of its tag colours.
        return pause ? PausedColor() : TagColor(table_.Tag(index.column(), index.row()));
    default:
        return {};
    }
}

bool MonitorTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Fixed cells, and every cell while editing is off, are turned away without touching the
    // table.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    bool edited = false;
    // If EditText throws, edited stays false: CatchAndReport reports the error and the views keep
    // their old text.
    CatchAndReport([&] {
        table_.EditText(index.column(), index.row(), ToUtf8(value.toString()));
        edited = true;
    });
    return edited;
}

Qt::ItemFlags MonitorTableModel::flags(const QModelIndex& index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || IsFixedCell(index))
        return Qt::ItemNeverHasChildren;
    Qt::ItemFlags cellFlags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (editable_) cellFlags |= Qt::ItemIsEditable;
    return cellFlags;
}

void MonitorTableModel::CellChanged(int col, int row)
{
    const QModelIndex cell = index(row, col);
    emit dataChanged(cell, cell);
}

void MonitorTableModel::TableChanged()
{
    // One signal spans everything from the first cell to the last, rather than one signal per
    // cell.
    emit dataChanged(index(0, 0), index(MonitorTable::RowCount - 1, MonitorTable::ColCount - 1));
}

QColor PausedColor()
{
    return QColor(0x80, 0x80, 0x80);
}

QColor TagColor(int tag)
{
    // Red comes from the low byte. For example, 0x00FF8000 gives red 0x00, green 0x80 and blue
    // 0xFF.
    return QColor(tag & 0xFF, (tag >> 8) & 0xFF, (tag >> 16) & 0xFF);
}

}  // namespace vigil
