#pragma once

#include "MainForm/MonitorTable.h"

#include <QAbstractTableModel>

namespace vigil {

// The monitor table as Qt's views see it. The cells stay in the table; the
// model only translates, and turns the table's change notices into signals.
// Row 0 and columns 0 and 1 are fixed cells: never current, selected or
// edited. The other cells are editable while SetEditable(true). A paused
// host's row is grey, "Paused" in place of its response time and the
// pause's end, if any, in place of its probe's date.
class MonitorTableModel : public QAbstractTableModel, private TableListener {
    Q_OBJECT
public:
    explicit MonitorTableModel(MonitorTable& table, QObject* parent = nullptr);
    ~MonitorTableModel() override;

    static bool IsFixedCell(const QModelIndex& index);

    void SetEditable(bool editable) { editable_ = editable; }
    bool IsEditable() const { return editable_; }
    MonitorTable& Table() const { return table_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void CellChanged(int col, int row) override;
    void TableChanged() override;

    MonitorTable& table_;
    bool editable_ = true;
};

// A ColorTag (0x00BBGGRR) as a colour.
QColor TagColor(int tag);
// The text of a paused host's row.
QColor PausedColor();

}  // namespace vigil
