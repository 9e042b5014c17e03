/*
 * Shows the busy cursor after a delay. Set(true) starts a single wait of ShowAfter milliseconds
 * and timerEvent sets the cursor when it ends. Set(false) cancels a pending wait or removes a
 * shown cursor.
 */
#include "MainForm/Window/BusyCursor.h"

#include <QTimerEvent>
#include <QWidget>

namespace vigil {

BusyCursor::BusyCursor(QWidget* widget) : QObject(widget), widget_(widget)
{
}

void BusyCursor::Set(bool busy)
{
    if (busy) {
        // A repeated Set(true) neither restarts the wait nor sets the cursor twice.
        if (!shown_ && !delay_.isActive()) delay_.start(ShowAfter, Qt::PreciseTimer, this);
        return;
    }
    delay_.stop();
    if (!shown_) return;
    shown_ = false;
    widget_->unsetCursor();
}

void BusyCursor::timerEvent(QTimerEvent* event)
{
    // Timers other than delay_ go to the base class.
    if (event->timerId() != delay_.timerId()) return QObject::timerEvent(event);
    delay_.stop();
    shown_ = true;
    widget_->setCursor(Qt::BusyCursor);
}

}  // namespace vigil
