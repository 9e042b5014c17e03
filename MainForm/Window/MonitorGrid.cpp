#include "MainForm/Window/MonitorGrid.h"

#include "MainForm/Window/GridDelegate.h"
#include "MainForm/Window/MonitorTableModel.h"
#include "MainForm/Window/TrendTipper.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>

#include <iterator>
#include <set>

namespace vigil {

namespace {

constexpr int FixedColumns = FixedColumnCount();
constexpr int FixedWidth = FixedColumnsWidth();

// Shows only the fixed row or only the data rows, and only the fixed
// columns or only the others.
void ShowPart(QTableView* view, bool captions, bool firstColumns)
{
    for (int row = 0; row < MonitorTable::RowCount; ++row)
        view->setRowHidden(row, (row == 0) != captions);
    for (int col = 0; col < MonitorTable::ColCount; ++col)
        view->setColumnHidden(col, (col < FixedColumns) != firstColumns);
}

void SetCellSizes(QTableView* view)
{
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->horizontalHeader()->setMinimumSectionSize(1);
    view->verticalHeader()->setMinimumSectionSize(1);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(MonitorGrid::RowHeight);
    view->verticalHeader()->resizeSection(1, MonitorGrid::FirstDataRowHeight);
    for (int col = 0; col < MonitorTable::ColCount; ++col)
        view->horizontalHeader()->resizeSection(col, Columns[col].width);
}

// Keeps the room where the fixed cells' views stand; draws nothing.
class FixedCellsRoom : public QHeaderView {
public:
    FixedCellsRoom(Qt::Orientation orientation, QSize size, QWidget* parent)
        : QHeaderView(orientation, parent), size_(size) {}
    QSize sizeHint() const override { return size_; }

protected:
    void paintEvent(QPaintEvent*) override {}

private:
    QSize size_;
};

}  // namespace

MonitorGrid::MonitorGrid(MonitorTableModel* model, QWidget* parent)
    : QTableView(parent), model_(model)
{
    setHorizontalHeader(new FixedCellsRoom(Qt::Horizontal, QSize(0, RowHeight), this));
    setVerticalHeader(new FixedCellsRoom(Qt::Vertical, QSize(FixedWidth, 0), this));
    setModel(model);
    setItemDelegate(new GridDelegate(this));
    SetCellSizes(this);
    horizontalHeader()->show();
    verticalHeader()->show();
    ShowPart(this, false, false);
    captions_ = AddFixedView(true, false);
    firstColumns_ = AddFixedView(false, true);
    trendTipper_ = new TrendTipper(firstColumns_, model->Table());
    corner_ = AddFixedView(true, true);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, captions_->horizontalScrollBar(), &QScrollBar::setValue);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, firstColumns_->verticalScrollBar(), &QScrollBar::setValue);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setToolTip(QStringLiteral("Double-click for history"));
    setAccessibleName(QStringLiteral("Hosts"));
    SetRunning(false);
}

void MonitorGrid::SetRunning(bool running)
{
    running_ = running;
    if (running) CloseEditor();
    model_->SetEditable(!running);
    setSelectionBehavior(running ? SelectRows : SelectItems);
    setEditTriggers(running ? NoEditTriggers : EditKeyPressed | AnyKeyPressed | SelectedClicked);
    if (currentIndex().isValid()) SetCurrentCell(currentIndex().row(), currentIndex().column());
}

void MonitorGrid::SetCurrentCell(int row, int col)
{
    const QModelIndex cell = model_->index(row, col);
    const auto rows = running_ ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate;
    selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect | rows);
    scrollTo(cell);
}

QTableView* MonitorGrid::AddFixedView(bool captions, bool firstColumns)
{
    auto* view = new QTableView(this);
    view->setModel(model_);
    // A delegate of its own: a delegate's commits and closings reach every
    // view it serves, and the others would not know the grid's editor.
    view->setItemDelegate(new GridDelegate(view));
    SetCellSizes(view);
    ShowPart(view, captions, firstColumns);
    view->setFrameShape(QFrame::NoFrame);
    view->setFocusPolicy(Qt::NoFocus);
    view->setSelectionMode(NoSelection);
    view->setEditTriggers(NoEditTriggers);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setToolTip(QStringLiteral("Double-click for history"));
    view->viewport()->installEventFilter(this);
    return view;
}

void MonitorGrid::updateGeometries()
{
    QTableView::updateGeometries();
    if (!corner_) return;  // still being built
    const QRect top = horizontalHeader()->geometry(), left = verticalHeader()->geometry();
    captions_->setGeometry(top);
    firstColumns_->setGeometry(left);
    corner_->setGeometry(left.left(), top.top(), left.width(), top.height());
}

bool MonitorGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        emit doubleClickedAnywhere();
        return true;
    }
    if (event->type() == QEvent::ContextMenu) {
        // A fixed cells' view: the row under the pointer there.
        const auto* view = static_cast<QTableView*>(static_cast<QWidget*>(watched)->parentWidget());
        const auto* menu = static_cast<QContextMenuEvent*>(event);
        const int row = view->rowAt(menu->pos().y());
        if (row >= MonitorTable::FirstDataRow) emit hostMenuRequested(row, menu->globalPos());
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

const QTableView* MonitorGrid::ViewOf(int row, int col) const
{
    const bool fixedRow = row == 0, fixedColumn = col < FixedColumns;
    if (fixedRow && fixedColumn) return corner_;
    if (fixedRow) return captions_;
    if (fixedColumn) return firstColumns_;
    return this;
}

QRect MonitorGrid::CellRect(int row, int col) const
{
    const QTableView* view = ViewOf(row, col);
    return view->visualRect(model_->index(row, col)).translated(view->viewport()->mapTo(this, QPoint(0, 0)));
}

void MonitorGrid::CloseEditor()
{
    // The editor has handed every keystroke to the table already.
    if (QWidget* editor = indexWidget(currentIndex()))
        closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void MonitorGrid::contextMenuEvent(QContextMenuEvent* event)
{
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const QModelIndex current = currentIndex();
        if (current.row() >= MonitorTable::FirstDataRow)
            emit hostMenuRequested(current.row(), viewport()->mapToGlobal(visualRect(current).center()));
        return;
    }
    const int row = rowAt(event->pos().y());
    if (row >= MonitorTable::FirstDataRow) emit hostMenuRequested(row, event->globalPos());
}

std::vector<int> MonitorGrid::SelectedRows() const
{
    std::set<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedIndexes()) rows.insert(index.row());
    return {rows.begin(), rows.end()};
}

void MonitorGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt reports double clicks on enabled cells only.
    QTableView::mouseDoubleClickEvent(event);
    emit doubleClickedAnywhere();
}

}  // namespace vigil
