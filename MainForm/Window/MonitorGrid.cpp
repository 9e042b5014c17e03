#include "MainForm/Window/MonitorGrid.h"

#include "MainForm/Window/GridDelegate.h"
#include "MainForm/Window/MonitorTableModel.h"
#include "MainForm/Window/TrendTipper.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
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
    // A row is hidden when "is row 0" differs from captions: with captions false, row 0 gives true
    // != false and is hidden, while data rows stay.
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
    // Row 1, the first data row, is one pixel taller than the rest (25 against 24). This comes
    // after the default size is set, which would otherwise overwrite it.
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
    // SetCellSizes hides the headers of every view, so the grid shows its own two again afterwards
    // to keep the room for the fixed views.
    SetCellSizes(this);
    horizontalHeader()->show();
    verticalHeader()->show();
    // The grid itself shows only the data rows of the non-fixed columns.
    ShowPart(this, false, false);
    captions_ = AddFixedView(true, false);
    firstColumns_ = AddFixedView(false, true);
    trendTipper_ = new TrendTipper(firstColumns_, model->Table());
    // The corner is made last, and updateGeometries places nothing until it exists, so by then all
    // three fixed views are there.
    corner_ = AddFixedView(true, true);
    // Each fixed view follows only the direction it spans. The captions scroll sideways and the
    // first columns up and down; the corner never scrolls.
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
    // An open editor is closed before the model stops being editable; its text is already in the
    // table.
    if (running) CloseEditor();
    model_->SetEditable(!running);
    setSelectionBehavior(running ? SelectRows : SelectItems);
    // While stopped, an edit starts on F2, on any typed key, or on a click on the already-selected
    // cell.
    setEditTriggers(running ? NoEditTriggers : EditKeyPressed | AnyKeyPressed | SelectedClicked);
    // Reapplying the current cell selects its whole row once running, or only the cell once
    // stopped.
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
    // The fixed views never take focus, selection or editing; their presses reach the grid through
    // the filter installed below.
    view->setFocusPolicy(Qt::NoFocus);
    view->setSelectionMode(NoSelection);
    view->setEditTriggers(NoEditTriggers);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setToolTip(QStringLiteral("Double-click for history"));
    // The filter watches each fixed view's viewport, so in eventFilter the watched object's parent
    // is that fixed view.
    view->viewport()->installEventFilter(this);
    return view;
}

void MonitorGrid::updateGeometries()
{
    QTableView::updateGeometries();
    if (!corner_) return;  // still being built
    // The fixed views take the headers' rectangles. The corner takes the left strip's x and width
    // and the top strip's y and height.
    const QRect top = horizontalHeader()->geometry(), left = verticalHeader()->geometry();
    captions_->setGeometry(top);
    firstColumns_->setGeometry(left);
    corner_->setGeometry(left.left(), top.top(), left.width(), top.height());
}

bool MonitorGrid::eventFilter(QObject* watched, QEvent* event)
{
    // A double click on any watched viewport is reported and stops there; the fixed view never
    // handles it.
    if (event->type() == QEvent::MouseButtonDblClick) {
        emit doubleClickedAnywhere();
        return true;
    }
    // The fixed cells' views: a click chooses the row, a right click asks
    // for its menu.
    const auto* view = qobject_cast<const QTableView*>(watched->parent());
    if (view && event->type() == QEvent::MouseButtonPress)
        Choose(view->rowAt(static_cast<QMouseEvent*>(event)->pos().y()));
    if (view && event->type() == QEvent::ContextMenu) {
        AskRowMenu(view, *static_cast<QContextMenuEvent*>(event));
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

void MonitorGrid::Choose(int row)
{
    // Any row below FirstDataRow, including the caption row and -1, leaves the chosen host as it
    // was.
    if (row >= MonitorTable::FirstDataRow) chosenHost_ = model_->Table().HostKeyOf(row);
}

std::optional<int> MonitorGrid::ChosenRow() const
{
    if (!chosenHost_) return std::nullopt;
    // The row is looked up by host key on every call, so it follows the host. When RowOfHost finds
    // nothing, the result is none.
    return model_->Table().RowOfHost(*chosenHost_);
}

void MonitorGrid::mousePressEvent(QMouseEvent* event)
{
    // Any press chooses its row, before the base handler moves the current cell.
    Choose(rowAt(event->pos().y()));
    QTableView::mousePressEvent(event);
}

void MonitorGrid::keyPressEvent(QKeyEvent* event)
{
    // Only a key that moved the current cell chooses its row: Ctrl alone,
    // on its way to Ctrl+G, keeps the row chosen before.
    const QModelIndex before = currentIndex();
    QTableView::keyPressEvent(event);
    if (currentIndex().isValid() && currentIndex() != before) Choose(currentIndex().row());
}

void MonitorGrid::contextMenuEvent(QContextMenuEvent* event)
{
    AskRowMenu(this, *event);
}

void MonitorGrid::AskRowMenu(const QTableView* view, const QContextMenuEvent& event)
{
    // The Menu key acts on the current row, shown at its cell.
    const bool byMouse = event.reason() == QContextMenuEvent::Mouse;
    // For the key, the row is the grid's current one. The check turns away both the caption row
    // and an invalid current index, whose row is -1.
    const int row = byMouse ? view->rowAt(event.pos().y()) : currentIndex().row();
    if (row < MonitorTable::FirstDataRow) return;
    // CellRect goes through ViewOf, so a current cell in a fixed column is placed where its fixed
    // view draws it.
    const QPoint at = byMouse ? event.globalPos() : mapToGlobal(CellRect(row, currentIndex().column()).center());
    emit rowMenuAsked(row, at);
}

// Row 0 in the fixed columns belongs to the corner, the rest of row 0 to the captions, and the
// rest of the fixed columns to the first-columns view.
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
    // visualRect is in the view's viewport coordinates. Shifting it by that viewport's origin
    // within the grid gives grid coordinates.
    return view->visualRect(model_->index(row, col)).translated(view->viewport()->mapTo(this, QPoint(0, 0)));
}

void MonitorGrid::CloseEditor()
{
    // The editor has handed every keystroke to the table already.
    if (QWidget* editor = indexWidget(currentIndex()))
        closeEditor(editor, QAbstractItemDelegate::NoHint);
}


std::vector<int> MonitorGrid::SelectedRows() const
{
    std::set<int> rows;
    // The set sorts the rows and drops repeats. For example, selected cells (5,2), (5,3) and (7,2)
    // give {5, 7}.
    for (const QModelIndex& index : selectionModel()->selectedIndexes()) rows.insert(index.row());
    return {rows.begin(), rows.end()};
}

void MonitorGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt reports double clicks on enabled cells only.
    QTableView::mouseDoubleClickEvent(event);
    // Emitted after the base handler on every double click, whichever cell is under it, or none.
    emit doubleClickedAnywhere();
}

}  // namespace vigil
