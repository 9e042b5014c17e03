/*
 * The main window holds a HostMonitor, which does the work, and wires the grid, buttons, keys,
 * panel icon, notifier and timers to it. Each handler runs its monitor call inside CatchAndReport,
 * so an exception is reported instead of leaving the handler. The monitor drives the window back
 * through the private MonitorView overrides: timers, button state, cursor, notices and the end of
 * the program. A probe goes from the ping timer to BeginTick, then to ProbeRunner::Run, and its
 * finished signal brings it back to FinishTick. After that, released commands and a missed tick
 * are posted as queued events.
 */
#include "MainForm/Window/TMainFrm.h"

#include "About/Window/TAboutFrm.h"
#include "Common/Window/MessageBoxes.h"
#include "Common/Window/WindowFront.h"
#include "Desktop/TextCodec.h"
#include "History/Window/THistoryFrm.h"
#include "MainForm/Window/BusyCursor.h"
#include "MainForm/Window/CommandRunner.h"
#include "MainForm/Window/HostMenu.h"
#include "Desktop/DesktopNotifier.h"
#include "MainForm/Window/MainWindowKeys.h"
#include "MainForm/Window/MonitorGrid.h"
#include "MainForm/Window/MonitorTableModel.h"
#include "MainForm/Window/PanelIcon.h"
#include "MainForm/Window/ProbeRunner.h"
#include "MainForm/Window/ProbeTimer.h"
#include "MainForm/Window/StartStopButton.h"
#include "MainForm/Window/SweepRunner.h"
#include "MainForm/Window/TFindDlg.h"
#include "Desktop/WindowFrame.h"
#include "Pictures/Pictures.h"
#include "Results/Window/TGraphFrm.h"
#include "Settings/Window/TSettingsFrm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QToolButton>

#include <algorithm>

namespace vigil {
namespace {

// Outer size, frame included: FormResize takes the real or expected frame margins off these to get
// the client width and minimum height.
constexpr int OuterWidth = 851;
constexpr int MinimumOuterHeight = 342;

}  // namespace

// monitor_ is declared first, so it is built before the model, grid and panel icon that take its
// table.
TMainFrm::TMainFrm(EchoProbe& probe, SettingsValues& settings, HistoryLog& history)
    : monitor_(*this, probe, settings, history),
      model_(new MonitorTableModel(monitor_.Table(), this)),
      grid_(new MonitorGrid(model_, this)),
      pingTimer_(new ProbeTimer(this)),
      alarmTimer_(new QTimer(this)),
      pauseTimer_(new QTimer(this)),
      runner_(new ProbeRunner(probe, this)),
      busyCursor_(new BusyCursor(grid_->viewport()))
{
    setWindowTitle("Vigil");
    setWindowIcon(ProgramIcon());
    QFont font = this->font();
    font.setPixelSize(10);
    setFont(font);

    // An invalid current index, as when the model resets, is not passed on, since it has no row or
    // column.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (current.isValid()) CatchAndReport([&] { monitor_.MoveCurrentCell(current.row(), current.column()); });
    });
    connect(grid_, &MonitorGrid::doubleClickedAnywhere, this, &TMainFrm::StringGridDblClick);
    connect(grid_, &MonitorGrid::rowMenuAsked, this, &TMainFrm::StringGridContextMenu);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_G), this), &QShortcut::activated, this,
            &TMainFrm::ShowChosenGraph);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(grid_, 1);
    layout->addWidget(BuildButtonPanel());
    // This must come after BuildButtonPanel, which creates the startStopButton_ that the keys are
    // given.
    keys_ = new MainWindowKeys(this, grid_, startStopButton_);
    connect(keys_, &MainWindowKeys::silenceChosen, this, &TMainFrm::SilenceAlarm);
    connect(keys_, &MainWindowKeys::hostMenuChosen, this, &TMainFrm::CurrentRowContextMenu);
    resize(OuterWidth, MinimumOuterHeight);

    pingTimer_->setObjectName("PingTimer");
    connect(pingTimer_, &ProbeTimer::timeout, this, &TMainFrm::PingTimerTimer);
    alarmTimer_->setObjectName("AlarmTimer");
    alarmTimer_->setInterval(100);
    connect(alarmTimer_, &QTimer::timeout, this, &TMainFrm::AlarmTimerTimer);
    pauseTimer_->setObjectName("PauseTimer");
    pauseTimer_->setSingleShot(true);
    connect(pauseTimer_, &QTimer::timeout, this, &TMainFrm::PauseTimerTimer);
    connect(runner_, &ProbeRunner::finished, this, &TMainFrm::FinishProbe);
    notifier_ = new DesktopNotifier(this);
    connect(notifier_, &DesktopNotifier::activated, this, &TMainFrm::BringToFront);
    connect(notifier_, &DesktopNotifier::silenceChosen, this, &TMainFrm::SilenceAlarm);
    // This also comes after BuildButtonPanel: the icon's start/stop choice is connected to
    // startStopButton_.
    AddPanelIcon();
    commandRunner_ = new CommandRunner(this);

    monitor_.WriteCaptions();
    // The window starts in the stopped state, with the grid's current cell put on the table's
    // current cell.
    SetRunningOptions(false);
    ShowCurrentCell();
}

TMainFrm::~TMainFrm()
{
    // The grid, its model and the panel icon go while the table they listen to still stands.
    delete panelIcon_;
    delete grid_;
    delete model_;
}

QWidget* TMainFrm::BuildButtonPanel()
{
    auto* panel = new QWidget(this);
    // Buttons have fixed pixel places in a 59-pixel column: 20 high, one every 26 pixels from top
    // 72 down to 176.
    panel->setFixedWidth(59);
    startStopButton_ = new StartStopButton(panel);
    startStopButton_->setGeometry(13, 20, 33, 33);
    connect(startStopButton_, &QToolButton::clicked, this, &TMainFrm::SpeedButton1Click);
    AddButton(panel, "&Settings", 72, &TMainFrm::SpeedButton4Click);
    AddButton(panel, "&Clear", 98, &TMainFrm::SpeedButton6Click);
    AddButton(panel, "&Find", 124, &TMainFrm::SpeedButton2Click);
    AddButton(panel, "&About", 150, &TMainFrm::SpeedButton3Click);
    AddButton(panel, "&Exit", 176, &TMainFrm::SpeedButton5Click);
    return panel;
}

QPushButton* TMainFrm::AddButton(QWidget* panel, const char* caption, int top, void (TMainFrm::*handler)())
{
    auto* button = new QPushButton(caption, panel);
    button->setGeometry(7, top, 46, 20);
    // Tab focus only, so clicking a button leaves keyboard focus in the grid.
    button->setFocusPolicy(Qt::TabFocus);
    // The '&' mnemonic marker is dropped for screen readers: "&Settings" gives "Settings".
    button->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
    connect(button, &QPushButton::clicked, this, handler);
    return button;
}

void TMainFrm::AddPanelIcon()
{
    panelIcon_ = new PanelIcon(monitor_.Table(), this);
    connect(panelIcon_, &PanelIcon::clicked, this, [this] { vigil::BringToFront(*this); });
    // As a press of the button, which also silences the alarm.
    connect(panelIcon_, &PanelIcon::startStopChosen, startStopButton_, &QToolButton::click);
    connect(panelIcon_, &PanelIcon::silenceChosen, this, &TMainFrm::SilenceAlarm);
    // The icon's history choice opens the history window, as a double-click on the grid does.
    connect(panelIcon_, &PanelIcon::historyChosen, this, &TMainFrm::StringGridDblClick);
    connect(panelIcon_, &PanelIcon::exitChosen, this, &TMainFrm::SpeedButton5Click);
}

void TMainFrm::SetWindows(TAboutFrm* about, TSettingsFrm* settings, THistoryFrm* history)
{
    aboutFrm_ = about;
    settingsFrm_ = settings;
    historyFrm_ = history;
}

bool TMainFrm::ProbeWaiting() const
{
    return runner_->IsRunning();
}

void TMainFrm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The window is placed only on its first showing, and the size is fitted again on every
    // showing, because the real frame may only now be known.
    if (!formShown_) PlaceAtFirstShowing();
    FormResize();
    if (formShown_) return;
    formShown_ = true;
    // After the window is up, so that a failing load still shows it.
    QTimer::singleShot(0, this, [this] { CatchAndReport([this] { monitor_.LoadAtStartUp(); }); });
}

void TMainFrm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

void TMainFrm::PlaceAtFirstShowing()
{
    // The window is not mapped yet: its first frame already has the outer
    // size, in the centre of the screen.
    expectedFrame_ = ExpectedFrameMargins(*this);
    FormResize();
    QRect outer(0, 0, OuterWidth, MinimumOuterHeight);
    outer.moveCenter(screen()->geometry().center());
    setGeometry(outer - expectedFrame_);
}

QMargins TMainFrm::FrameMargins() const
{
    // Before the window is mapped, frameGeometry equals geometry, so the margins come out null and
    // the ones expected at first showing are used. With a 30-pixel title bar and 1-pixel borders,
    // the margins are (1, 30, 1, 1) and the fixed client width is 851 - 2 = 849.
    const QRect inner = geometry(), outer = frameGeometry();
    const QMargins known(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    return known.isNull() ? expectedFrame_ : known;
}

void TMainFrm::FormResize()
{
    const QMargins frame = FrameMargins();
    // Width is fixed; height is only bounded below, so the grid can grow taller.
    setFixedWidth(OuterWidth - frame.left() - frame.right());
    setMinimumHeight(MinimumOuterHeight - frame.top() - frame.bottom());
}

void TMainFrm::closeEvent(QCloseEvent* event)
{
    // The window closes only when Exit ends the program.
    event->ignore();
    SpeedButton5Click();
}

void TMainFrm::SetStayOnTop(bool on)
{
    // Changing window flags hides a visible window, so it is shown again; returning when nothing
    // changes avoids that hide and show.
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on) return;
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (visible) show();
}

void TMainFrm::UseSweep(EchoTransport& transport)
{
    // The runner is a child of this window, and each batch of results reaches the monitor inside
    // CatchAndReport, so a failing apply is reported.
    sweepRunner_ = new SweepRunner(transport, *pingTimer_,
                                   [this](const std::vector<SweepResult>& results) {
                                       CatchAndReport([&] { monitor_.ApplySweepResults(results); });
                                   },
                                   this);
    monitor_.SetSweeper(sweepRunner_);
}

void TMainFrm::SpeedButton1Click()
{
    // By the time clicked fires, the click has already toggled the button, so the monitor gets the
    // new state.
    CatchAndReport([this] { monitor_.PressStartStop(startStopButton_->isChecked()); });
}

void TMainFrm::SpeedButton4Click()
{
    // Settings, like Clear and Find, goes through the monitor's RunCommand and does not run
    // directly; the dialog opens only once the other windows are set.
    CatchAndReport([this] { monitor_.RunCommand([this] { if (settingsFrm_) settingsFrm_->exec(); }); });
}

void TMainFrm::SpeedButton6Click()
{
    CatchAndReport([this] { monitor_.RunCommand([this] { monitor_.Clear(); }); });
}

void TMainFrm::SpeedButton2Click()
{
    if (!findDialog_) {
        // Made on first use and kept afterwards; the text is turned into UTF-8 once and captured
        // by value, because the command may run after this handler returns.
        findDialog_ = new TFindDlg(this);
        connect(findDialog_, &TFindDlg::find, this, [this](const QString& text) {
            const std::string bytes = ToUtf8(text);
            CatchAndReport([this, bytes] { monitor_.RunCommand([this, bytes] { monitor_.FindHost(bytes); }); });
        });
    }
    findDialog_->Execute();
}

void TMainFrm::SpeedButton3Click()
{
    if (aboutFrm_) aboutFrm_->exec();
}

void TMainFrm::SpeedButton5Click()
{
    CatchAndReport([this] { monitor_.RequestExit(); });
}

void TMainFrm::StringGridDblClick()
{
    if (historyFrm_) historyFrm_->ShowActive();
}

void TMainFrm::AddGraphAction(QMenu& menu, HostKey host)
{
    menu.addAction(QStringLiteral("Show &graph"), this, [this, host] { ShowGraph(host); });
}

void TMainFrm::ShowChosenGraph()
{
    // Nothing is shown when no row is chosen.
    if (const std::optional<int> row = grid_->ChosenRow()) ShowGraph(monitor_.Table().HostKeyOf(*row));
}

void TMainFrm::ShowGraph(HostKey host)
{
    const std::optional<int> row = monitor_.Table().RowOfHost(host);
    // Returns quietly when there is no graph window, when the host has left the table while a menu
    // was open, or when its row has no address.
    if (!graphFrm_ || !row || !monitor_.Table().HasAddress(*row)) return;
    // As typed, not the name that Resolve shows.
    const std::string* typed = monitor_.TypedAddress(host);
    graphFrm_->ShowHost(typed ? *typed : monitor_.Table().Text(MonitorTable::AddressCol, *row));
}

void TMainFrm::PingTimerTimer()
{
    CatchAndReport([this] { StartProbe(monitor_.BeginTick()); });
}

void TMainFrm::StartProbe(const std::optional<PendingProbe>& pending)
{
    // An empty pending probe means this tick starts none.
    if (pending) runner_->Run(*pending);
}

void TMainFrm::FinishProbe(const PendingProbe& pending, const EchoOutcome& outcome)
{
    // CatchAndReport stops an error in FinishTick here, so released commands and the missed tick
    // are still posted.
    CatchAndReport([&] { monitor_.FinishTick(pending, outcome); });
    PostReleasedCommands();
}

void TMainFrm::PostReleasedCommands()
{
    // One event each, so that an error in one is shown and the next still
    // runs; after them, the tick the timer missed while the probe waited.
    for (auto n = monitor_.Commands().ReleasedCount(); n > 0; --n)
        QMetaObject::invokeMethod(
            this, [this] { CatchAndReport([this] { monitor_.Commands().RunNextReleased(); }); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        this, [this] { CatchAndReport([this] { StartProbe(monitor_.BeginMissedTick()); }); }, Qt::QueuedConnection);
}

void TMainFrm::AlarmTimerTimer()
{
    CatchAndReport([this] { monitor_.RingAlarm(); });
}

void TMainFrm::PauseTimerTimer()
{
    CatchAndReport([this] { monitor_.PauseTimerTimer(); });
}

void TMainFrm::SilenceAlarm()
{
    CatchAndReport([this] { monitor_.Silence(); });
}

void TMainFrm::StringGridContextMenu(int row, QPoint globalPos)
{
    QMenu menu(this);
    // Held by its host: Autosort may move the row while the menu is open.
    if (monitor_.Table().HasAddress(row)) AddGraphAction(menu, monitor_.Table().HostKeyOf(row));
    FillHostMenu(menu, monitor_, MenuHosts(row));
    menu.exec(globalPos);
}

void TMainFrm::CurrentRowContextMenu()
{
    const int row = monitor_.Table().Row;
    // Rows above FirstDataRow have no host, so no menu opens there.
    if (row < MonitorTable::FirstDataRow) return;
    StringGridContextMenu(row, grid_->mapToGlobal(grid_->CellRect(row, MonitorTable::AddressCol).center()));
}

std::vector<HostKey> TMainFrm::MenuHosts(int row) const
{
    std::vector<int> rows = grid_->SelectedRows();
    // If row is not among the selected rows, the menu acts on row alone. Rows without an address
    // are dropped, so the list can be empty.
    if (std::find(rows.begin(), rows.end(), row) == rows.end()) rows = {row};
    std::vector<HostKey> hosts;
    for (int each : rows)
        if (monitor_.Table().HasAddress(each)) hosts.push_back(monitor_.Table().HostKeyOf(each));
    return hosts;
}

void TMainFrm::ShowCurrentCell()
{
    grid_->SetCurrentCell(monitor_.Table().Row, monitor_.Table().Col);
}

void TMainFrm::SetRunningOptions(bool running)
{
    grid_->SetRunning(running);
    keys_->SetRunning(running);
}

void TMainFrm::SetButtonDown(bool down)
{
    // Blocks the button's signals so that the monitor setting the state does not come back to it
    // as a press.
    QSignalBlocker block(startStopButton_);
    startStopButton_->setChecked(down);
}

void TMainFrm::SetBusyCursor(bool busy)
{
    busyCursor_->Set(busy);
}

void TMainFrm::SetPingTimer(bool on)
{
    pingTimer_->SetOn(on);
    panelIcon_->SetRunning(on);
}

void TMainFrm::SetAlarmTimer(bool on)
{
    if (on) {
        alarmTimer_->start();
    } else {
        alarmTimer_->stop();
        panelIcon_->AlarmSilenced();  // only a press of start/stop stops it
    }
}

void TMainFrm::SetHintDuration(int milliseconds)
{
    // Only widgets that exist now get the new duration; widgets created later keep their own.
    for (QWidget* widget : QApplication::allWidgets())
        widget->setToolTipDuration(milliseconds);
}

void TMainFrm::SetPauseTimer(std::optional<std::chrono::milliseconds> delay)
{
    // No delay stops the pause timer; a delay (re)starts it as a single shot.
    if (delay)
        pauseTimer_->start(*delay);
    else
        pauseTimer_->stop();
}

void TMainFrm::ShowHistory()
{
    if (historyFrm_) historyFrm_->ShowWithoutFocus();
}

void TMainFrm::SetHistoryRed()
{
    if (historyFrm_) historyFrm_->SetTextRed();
}

void TMainFrm::Beep()
{
    bell_.Ring();
}

void TMainFrm::AnnounceAlarm(const AlarmNotice& notice)
{
    // Asks the desktop to draw attention to the window, then shows the notice and puts the alarm
    // on the panel icon.
    QApplication::alert(this);
    notifier_->Show(notice);
    panelIcon_->AlarmRaised(notice.summary);
}

void TMainFrm::WithdrawAlarmNotices()
{
    notifier_->CloseAll();
}

void TMainFrm::HostStateChanged(const HostEvent& event, const AppliedCommand& command)
{
    // Only recoveries get a notice here, since alarms arrive through AnnounceAlarm; every state
    // change is handed to the command runner.
    if (event.kind == HostEvent::Recovery) notifier_->ShowRecovery(MakeRecoveryNotice(event));
    commandRunner_->Run(command, event);
}

void TMainFrm::BringToFront()
{
    // The history window stays above this one, which it belongs to.
    ShowHistory();
    vigil::BringToFront(*this);
}

bool TMainFrm::Ask(const std::string& question)
{
    return AskYesNo(this, ToQString(question));
}

void TMainFrm::ShowFindMessage(const std::string& message)
{
    ShowFindMessageBox(this, ToQString(message));
}

void TMainFrm::EndProgram()
{
    // Leaves the event loop with code 0; closeEvent ignores every close, so this is the only way
    // the window ends the program.
    QCoreApplication::exit(0);
}

}  // namespace vigil
