#pragma once

#include <QTableView>

#include <vector>
#include <cstdint>
#include <optional>

namespace vigil {

class MonitorTableModel;
class TrendTipper;

// The main window's grid over the monitor table: 500 rows of 7 columns,
// the captions and the first two columns drawn as fixed cells, no headers
// of Qt's own, a vertical scroll bar only. Stopped, the user selects and
// edits single cells; running, whole rows are selected and nothing is edited.
// The fixed cells stand in views of their own around the scrolling ones, so
// that the captions and the first two columns never scroll out of sight.
class MonitorGrid : public QTableView {
    Q_OBJECT
public:
    static constexpr int RowHeight = 24;
    static constexpr int FirstDataRowHeight = 25;

    explicit MonitorGrid(MonitorTableModel* model, QWidget* parent = nullptr);

    void SetRunning(bool running);
    bool IsRunning() const { return running_; }

    // Makes the cell current, selects it (its row while running) and
    // scrolls it into sight.
    void SetCurrentCell(int row, int col);

    // Where a cell is drawn, fixed cells included, in the grid's coordinates.
    QRect CellRect(int row, int col) const;
    // The rows with a selected cell, in order.
    std::vector<int> SelectedRows() const;
    // Shows a host's trend over its response time.
    TrendTipper* Trend() const { return trendTipper_; }
    // The row the user last clicked or chose with the keys, wherever its
    // host now stands (not the probe cycle's current row); none when that
    // host has left the table.
    std::optional<int> ChosenRow() const;

signals:
    // A double click anywhere on the grid, fixed cells included.
    void doubleClickedAnywhere();
    // A right click on a data row, or the Menu key on the current one.
    void rowMenuAsked(int row, const QPoint& globalPos);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void updateGeometries() override;

private:
    void CloseEditor();
    QTableView* AddFixedView(bool captions, bool firstColumns);
    const QTableView* ViewOf(int row, int col) const;
    void Choose(int row);
    void AskRowMenu(const QTableView* view, const QContextMenuEvent& event);

    MonitorTableModel* model_;
    bool running_ = false;
    QTableView* captions_ = nullptr;      // row 0, from column 2 on
    QTableView* firstColumns_ = nullptr;  // columns 0 and 1, from row 1 on
    QTableView* corner_ = nullptr;        // row 0, columns 0 and 1
    TrendTipper* trendTipper_ = nullptr;
    std::optional<std::uint64_t> chosenHost_;
};

}  // namespace vigil
