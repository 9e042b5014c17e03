/*
 * Filters the view's viewport events. A ToolTip event over the time cell of a data row with
 * recorded outcomes shows the TrendTip and is consumed, so Qt's own hint stays away; elsewhere the
 * tip is hidden and the event goes on. shownRow_ holds the row on show, or -1, and a mouse move
 * off that cell, a press, the wheel or leaving hides it.
 */
#include "MainForm/Window/TrendTipper.h"

#include "MainForm/MonitorTable.h"
#include "MainForm/Window/TrendTip.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QTableView>
#include <QTimer>
#include <QToolTip>

namespace vigil {

TrendTipper::TrendTipper(QTableView* view, const MonitorTable& table)
    : QObject(view), view_(view), table_(table), tip_(new TrendTip(view))
{
    // Mouse tracking makes moves arrive without a button held, so the tip can hide as soon as the
    // pointer leaves its cell.
    view->viewport()->setMouseTracking(true);
    view->viewport()->installEventFilter(this);
}

bool TrendTipper::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ToolTip: {
        const auto* help = static_cast<QHelpEvent*>(event);
        // Returning true stops the event, so the view does not also show its own hint.
        if (ShowTrend(help->pos(), help->globalPos())) return true;
        Hide();
        break;
    }
    case QEvent::MouseMove:
        if (shownRow_ >= 0 && view_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()) !=
                                  view_->model()->index(shownRow_, MonitorTable::TimeCol))
            Hide();
        break;
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        Hide();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool TrendTipper::ShowTrend(const QPoint& pos, const QPoint& globalPos)
{
    const QModelIndex index = view_->indexAt(pos);
    if (!index.isValid() || index.column() != MonitorTable::TimeCol || index.row() < MonitorTable::FirstDataRow)
        return false;
    const RecentOutcomes& outcomes = table_.Outcomes(index.row());
    if (outcomes.Count() == 0) return false;
    QToolTip::hideText();
    tip_->ShowAt(outcomes, globalPos);
    shownRow_ = index.row();
    const int duration = view_->toolTipDuration();
    // Hides after the view's hint duration, or after 10 s when that is unset; the timer acts only
    // if the same row is still the one shown.
    QTimer::singleShot(duration > 0 ? duration : 10000, tip_, [this, row = shownRow_] {
        if (shownRow_ == row) Hide();
    });
    return true;
}

void TrendTipper::Hide()
{
    shownRow_ = -1;
    tip_->hide();
}

}  // namespace vigil
