#pragma once

#include "Desktop/Bell.h"
#include "MainForm/HostMonitor.h"
#include "MainForm/MonitorView.h"
#include "MainForm/Window/ProbeTimer.h"

#include <QTimer>
#include <QWidget>

class QMenu;
class QPushButton;
class QToolButton;

namespace vigil {

class DesktopNotifier;
class EchoTransport;
class BusyCursor;
class CommandRunner;
class MainWindowKeys;
class MonitorGrid;
class MonitorTableModel;
class PanelIcon;
class ProbeRunner;
class SweepRunner;
class TAboutFrm;
class TFindDlg;
class TGraphFrm;
class THistoryFrm;
class TSettingsFrm;

// The main window: the monitor table in a grid, a column of command
// buttons, and the probe and alarm timers. Its handlers forward to the
// host monitor.
class TMainFrm : public QWidget, private MonitorView {
    Q_OBJECT
public:
    TMainFrm(EchoProbe& probe, SettingsValues& settings, HistoryLog& history);
    ~TMainFrm() override;

    // The other windows, created after this one.
    void SetWindows(TAboutFrm* about, TSettingsFrm* settings, THistoryFrm* history);
    // The graph window that "Show graph" and Ctrl+G open.
    void SetGraphWindow(TGraphFrm* graph) { graphFrm_ = graph; }

    HostMonitor& Monitor() { return monitor_; }
    MonitorGrid* Grid() const { return grid_; }
    QToolButton* StartButton() const { return startStopButton_; }
    bool ProbeWaiting() const;
    // The probe timer, which the monitor switches and the settings set.
    ProbeTimer& PingTimer() override { return *pingTimer_; }
    bool AlarmSounding() const { return alarmTimer_->isActive(); }

    void SetStayOnTop(bool on);
    // The sockets through which every host can be probed each interval.
    void UseSweep(EchoTransport& transport);
    SweepRunner* Sweeps() const { return sweepRunner_; }
    PanelIcon* StatusIcon() const { return panelIcon_; }
    // With the history window above it, as a notification's click or a
    // second copy asks.
    void BringToFront();

    void SpeedButton1Click();
    void SpeedButton4Click();
    void SpeedButton6Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton5Click();
    void StringGridDblClick();
    // The graph of a host.
    void ShowGraph(HostKey host);
    void ShowChosenGraph();
    void PingTimerTimer();
    void AlarmTimerTimer();
    void PauseTimerTimer();
    // Esc while monitoring, the panel icon's menu, an alarm's notice.
    void SilenceAlarm();
    // The table's context menu: the graph of row's host, and the pause of
    // the hosts of row, or of the selected rows when row is one of them.
    void StringGridContextMenu(int row, QPoint globalPos);
    // Shift+F10: the same on the current row.
    void CurrentRowContextMenu();
    // The hosts the table's context menu acts on, as it opens on row.
    std::vector<HostKey> MenuHosts(int row) const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    HostMonitor monitor_;
    MonitorTableModel* model_;
    MonitorGrid* grid_;
    QToolButton* startStopButton_;
    ProbeTimer* pingTimer_;
    QTimer* alarmTimer_;
    QTimer* pauseTimer_;
    MainWindowKeys* keys_;
    ProbeRunner* runner_;
    SweepRunner* sweepRunner_ = nullptr;
    BusyCursor* busyCursor_;
    Bell bell_;
    DesktopNotifier* notifier_;
    PanelIcon* panelIcon_;
    CommandRunner* commandRunner_;
    TFindDlg* findDialog_ = nullptr;
    TAboutFrm* aboutFrm_ = nullptr;
    TSettingsFrm* settingsFrm_ = nullptr;
    THistoryFrm* historyFrm_ = nullptr;
    TGraphFrm* graphFrm_ = nullptr;
    bool formShown_ = false;
    QMargins expectedFrame_;

    QWidget* BuildButtonPanel();
    QPushButton* AddButton(QWidget* panel, const char* caption, int top, void (TMainFrm::*handler)());
    void AddPanelIcon();
    void AddGraphAction(QMenu& menu, HostKey host);
    void StartProbe(const std::optional<PendingProbe>& pending);
    void FinishProbe(const PendingProbe& pending, const EchoOutcome& outcome);
    void PostReleasedCommands();
    void PlaceAtFirstShowing();
    QMargins FrameMargins() const;
    void FormResize();

    // MonitorView
    void ShowCurrentCell() override;
    void SetRunningOptions(bool running) override;
    void SetButtonDown(bool down) override;
    void SetBusyCursor(bool busy) override;
    void SetPingTimer(bool on) override;
    void SetAlarmTimer(bool on) override;
    void SetHintDuration(int milliseconds) override;
    void SetPauseTimer(std::optional<std::chrono::milliseconds> delay) override;
    void ShowHistory() override;
    void SetHistoryRed() override;
    void Beep() override;
    void AnnounceAlarm(const AlarmNotice& notice) override;
    void WithdrawAlarmNotices() override;
    void HostStateChanged(const HostEvent& event, const AppliedCommand& command) override;
    bool Ask(const std::string& question) override;
    void ShowFindMessage(const std::string& message) override;
    void EndProgram() override;
};

}  // namespace vigil
