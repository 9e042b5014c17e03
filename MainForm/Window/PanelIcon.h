#pragma once

#include "MainForm/MonitorTable.h"
#include "MainForm/PanelStatus.h"

#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>

#include <array>
#include <memory>
#include <string>

class QAction;
class QMenu;

namespace vigil {

// The monitor's icon in the desktop's panel, where the desktop offers one
// (Qt decides once, at the icon's making); elsewhere it is never shown and
// says nothing. Its picture and tooltip follow the state (PanelStatusWatch)
// within one result: each change of the table, the running state or the
// alarm brings one update once the handler that made it is done. A click
// asks for the main window; the menu starts or stops monitoring, silences
// the alarm while monitoring, shows the history, or exits.
class PanelIcon : public QObject, private TableListener {
    Q_OBJECT
public:
    PanelIcon(MonitorTable& table, QObject* parent);
    ~PanelIcon() override;

    void SetRunning(bool running);
    void AlarmRaised(const std::string& summary);
    void AlarmSilenced();

    // What the icon shows, in the panel or not.
    QSystemTrayIcon& Tray() { return tray_; }
    PanelState State() const { return shown_.state; }
    bool InPanel() const { return tray_.isVisible(); }
    QMenu* Menu() const { return menu_.get(); }

signals:
    void clicked();
    void startStopChosen();
    void silenceChosen();
    void historyChosen();
    void exitChosen();

private:
    MonitorTable& table_;
    PanelStatusWatch watch_;
    PanelStatus shown_;
    std::array<QIcon, 4> pictures_;
    std::unique_ptr<QMenu> menu_;
    QAction* startStop_;
    QAction* silence_;
    QSystemTrayIcon tray_;
    bool updatePosted_ = false;

    void BuildMenu();
    void Show(const PanelStatus& status);
    void UpdateLater();
    void Update();
    void CellChanged(int, int) override { UpdateLater(); }
    void TableChanged() override { UpdateLater(); }
};

}  // namespace vigil
