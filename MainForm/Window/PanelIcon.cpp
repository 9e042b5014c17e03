/*
 * Keeps a panel icon, its tooltip and its menu in step with PanelStatusWatch's view of the table.
 * Change notices come from the table as a listener and from the running and alarm calls. Each one
 * goes through UpdateLater, which queues at most one Update. Update asks the watch for the status
 * and redraws only when it differs from what is shown. Menu actions and tray clicks are passed on
 * as signals.
 */
#include "MainForm/Window/PanelIcon.h"

#include "Desktop/TextCodec.h"
#include "Pictures/StatusPictures.h"

#include <QMenu>

#include <utility>

namespace vigil {

PanelIcon::PanelIcon(MonitorTable& table, QObject* parent)
    : QObject(parent), table_(table), menu_(std::make_unique<QMenu>())
{
    for (PanelState state : {PanelState::Stopped, PanelState::Answering, PanelState::Failing, PanelState::Alarm})
        pictures_[static_cast<std::size_t>(state)] = StatusPicture(state);
    BuildMenu();
    // Shown once directly, so the picture and the menu texts are set before any queued update.
    Show(watch_.StatusOf(table_));
    connect(&tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Both a single and a double click ask for the window; a context or middle click does not.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) emit clicked();
    });
    table_.AddListener(this);
    if (QSystemTrayIcon::isSystemTrayAvailable()) tray_.show();
}

PanelIcon::~PanelIcon()
{
    table_.RemoveListener(this);
}

void PanelIcon::BuildMenu()
{
    // Its text stays empty until the Show call in the constructor sets it.
    startStop_ = menu_->addAction(QString(), this, &PanelIcon::startStopChosen);
    silence_ = menu_->addAction(QStringLiteral("&Silence alarm"), this, &PanelIcon::silenceChosen);
    menu_->addAction(QStringLiteral("Show history"), this, &PanelIcon::historyChosen);
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("Exit"), this, &PanelIcon::exitChosen);
    // The menu stays owned by menu_; the tray does not take it.
    tray_.setContextMenu(menu_.get());
}

void PanelIcon::SetRunning(bool running)
{
    watch_.SetRunning(running);
    UpdateLater();
}

void PanelIcon::AlarmRaised(const std::string& summary)
{
    watch_.AlarmRaised(summary);
    UpdateLater();
}

void PanelIcon::AlarmSilenced()
{
    watch_.AlarmSilenced();
    UpdateLater();
}

void PanelIcon::UpdateLater()
{
    // Once for the many changes of one result, after the handler that made them.
    if (std::exchange(updatePosted_, true)) return;
    QMetaObject::invokeMethod(this, &PanelIcon::Update, Qt::QueuedConnection);
}

void PanelIcon::Update()
{
    // The flag is cleared before reading the status, so a change made from here on queues a fresh
    // update.
    updatePosted_ = false;
    const PanelStatus status = watch_.StatusOf(table_);
    if (status != shown_) Show(status);
}

void PanelIcon::Show(const PanelStatus& status)
{
    shown_ = status;
    tray_.setIcon(pictures_[static_cast<std::size_t>(status.state)]);
    tray_.setToolTip(ToQString(status.toolTip));
    // The texts follow the watch's running state, which SetRunning has just set.
    startStop_->setText(watch_.Running() ? QStringLiteral("Stop monitoring") : QStringLiteral("Start monitoring"));
    silence_->setEnabled(watch_.Running());
}

}  // namespace vigil
