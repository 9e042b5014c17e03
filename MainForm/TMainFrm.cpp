/*
 * Builds the main window: a grid over the monitor's table beside a button panel, plus the probe,
 * alarm and edit timers, all feeding monitor_. Buttons go through monitor_.RunCommand. A tick
 * starts a probe on the ProbeRunner, and FinishProbe completes the tick, then queues the commands
 * deferred while it waited, counting them in queuedCommands_ so that no new tick starts ahead of
 * them. The remaining small methods are what the monitor calls back to act on the window.
 */
#include "MainForm/TMainFrm.h"

#include "About/TAboutFrm.h"
#include "History/THistoryFrm.h"
#include "MainForm/MonitorGrid.h"
#include "MainForm/MonitorTableModel.h"
#include "MainForm/ProbeRunner.h"
#include "MainForm/ProbeTimer.h"
#include "MainForm/TFindDlg.h"
#include "Pictures/Pictures.h"
#include "Settings/TSettingsFrm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>

namespace vigil {
namespace {

// Outer sizes, frame included; FormResize subtracts the frame to get the client size.
constexpr int OuterWidth = 851;
constexpr int MinimumOuterHeight = 342;

}  // namespace

TMainFrm::TMainFrm(EchoProbe& probe, SettingsValues& settings, HistoryLog& history)
    : monitor_(*this, probe, settings, history),
      model_(new MonitorTableModel(monitor_.Table(), this)),
      grid_(new MonitorGrid(model_, this)),
      pingTimer_(new ProbeTimer(this)),
      alarmTimer_(new QTimer(this)),
      editTimer_(new QTimer(this)),
      runner_(new ProbeRunner(probe, this))
{
    setWindowTitle("Vigil");
    setWindowIcon(ProgramIcon());
    QFont font = this->font();
    font.setPixelSize(11);
    setFont(font);

    // Keeps the table's Row and Col in step with the grid's current cell; an invalid index leaves
    // them unchanged.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (!current.isValid()) return;
        monitor_.Table().Row = current.row();
        monitor_.Table().Col = current.column();
    });
    connect(grid_, &MonitorGrid::doubleClickedAnywhere, this, &TMainFrm::StringGridDblClick);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(grid_, 1);
    layout->addWidget(BuildButtonPanel());
    resize(OuterWidth, MinimumOuterHeight);

    pingTimer_->setObjectName("PingTimer");
    connect(pingTimer_, &ProbeTimer::timeout, this, &TMainFrm::PingTimerTimer);
    alarmTimer_->setObjectName("AlarmTimer");
    alarmTimer_->setInterval(100);
    connect(alarmTimer_, &QTimer::timeout, this, &TMainFrm::AlarmTimerTimer);
    editTimer_->setObjectName("EditTimer");
    editTimer_->setInterval(50);
    connect(editTimer_, &QTimer::timeout, this, &TMainFrm::EditTimerTimer);
    // The edit timer runs from construction on; the alarm timer runs only while SetAlarmTimer
    // turns it on.
    editTimer_->start();
    connect(runner_, &ProbeRunner::finished, this, &TMainFrm::FinishProbe);

    // Runs after every timer is made and connected, then leaves the grid in its stopped mode with
    // its current cell at the table's Row and Col.
    monitor_.FormCreate();
    SetRunningOptions(false);
    ShowCurrentCell();
}

TMainFrm::~TMainFrm() = default;

// A fixed 59-pixel column: the start/stop toggle at the top, then five push buttons 26 pixels
// apart, from 72 down to 176.
QWidget* TMainFrm::BuildButtonPanel()
{
    auto* panel = new QWidget(this);
    panel->setFixedWidth(59);
    speedButton1_ = new QToolButton(panel);
    speedButton1_->setGeometry(13, 20, 33, 33);
    speedButton1_->setCheckable(true);
    speedButton1_->setIcon(StartStopIcon());
    speedButton1_->setIconSize(QSize(27, 27));
    speedButton1_->setToolTip("Start/stop/reset testing the IP-addresses");
    connect(speedButton1_, &QToolButton::clicked, this, &TMainFrm::SpeedButton1Click);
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
    // With tab focus only, a click on a button does not take focus from the grid.
    button->setFocusPolicy(Qt::TabFocus);
    connect(button, &QPushButton::clicked, this, handler);
    return button;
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
    FormResize();
    // showEvent comes on every show; formShown_ lets FormShow run only after the first.
    if (formShown_) return;
    formShown_ = true;
    // After the window is up, so that a failing load still shows it.
    QTimer::singleShot(0, this, [this] { monitor_.FormShow(); });
}

void TMainFrm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

// The frame is the difference between frameGeometry and size; a frame 8 pixels wide in all leaves
// a client width of 851 - 8 = 843.
void TMainFrm::FormResize()
{
    const QSize frame = frameGeometry().size() - size();
    setFixedWidth(OuterWidth - frame.width());
    setMinimumHeight(MinimumOuterHeight - frame.height());
}

void TMainFrm::closeEvent(QCloseEvent* event)
{
    // The window closes only when Exit ends the program.
    event->ignore();
    SpeedButton5Click();
}

void TMainFrm::SetStayOnTop(bool on)
{
    // Setting a window flag hides a visible window, so an unchanged flag returns early and a
    // changed one shows the window again.
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on) return;
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (visible) show();
}

void TMainFrm::SpeedButton1Click()
{
    // A press silences the alarm at once, even while a probe holds the rest
    // of the command back; the command silences it again when it runs.
    SetAlarmTimer(false);
    // The checked state is read now, because the command may run later, after a probe ends.
    const bool down = speedButton1_->isChecked();
    monitor_.RunCommand([this, down] { monitor_.SpeedButton1Click(down); });
}

void TMainFrm::SpeedButton4Click()
{
    monitor_.RunCommand([this] { if (settingsFrm_) settingsFrm_->exec(); });
}

void TMainFrm::SpeedButton6Click()
{
    monitor_.RunCommand([this] { monitor_.SpeedButton6Click(); });
}

void TMainFrm::SpeedButton2Click()
{
    // The dialog is made once and kept, so its find signal is connected only once.
    if (!findDialog_) {
        findDialog_ = new TFindDlg(this);
        connect(findDialog_, &TFindDlg::find, this, [this](const QString& text) {
            // The text goes on as Latin-1 bytes, the same encoding Ask and ShowFindMessage decode
            // with; characters outside Latin-1 become '?'.
            const std::string bytes = text.toLatin1().toStdString();
            monitor_.RunCommand([this, bytes] { monitor_.FindDialogFind(bytes); });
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
    // Not held back for a probe that waits: the table is saved as it stands.
    monitor_.SpeedButton5Click();
}

void TMainFrm::StringGridDblClick()
{
    if (historyFrm_) historyFrm_->ShowWithoutFocus();
}

void TMainFrm::PingTimerTimer()
{
    // Commands held back for the last tick come first; a tick begun before
    // them would hold them back again.
    if (queuedCommands_ > 0) return;
    // BeginTick returns nothing when there is no probe to start.
    if (auto pending = monitor_.BeginTick())
        runner_->Run(*pending);
}

void TMainFrm::FinishProbe(const PendingProbe& pending, const EchoOutcome& outcome)
{
    // The guard runs the deferred commands even when FinishTick throws.
    auto deferred = qScopeGuard([this] { RunDeferredCommands(); });
    monitor_.FinishTick(pending, outcome);
}

void TMainFrm::RunDeferredCommands()
{
    // Each goes through the event loop on its own, so that an error in one
    // is reported and the next still runs; one that meets a new tick waits again.
    for (auto& command : monitor_.TakeDeferredCommands()) {
        // Raised before queuing and lowered as each command runs, so PingTimerTimer returns while
        // any of them is still in the event queue.
        ++queuedCommands_;
        QMetaObject::invokeMethod(this, [this, command] {
            --queuedCommands_;
            monitor_.RunCommand(command);
        }, Qt::QueuedConnection);
    }
}

void TMainFrm::AlarmTimerTimer()
{
    monitor_.AlarmTimerTimer();
}

void TMainFrm::EditTimerTimer()
{
    monitor_.EditTimerTimer();
}

void TMainFrm::ShowCurrentCell()
{
    grid_->SetCurrentCell(monitor_.Table().Row, monitor_.Table().Col);
}

void TMainFrm::SetRunningOptions(bool running)
{
    grid_->SetRunning(running);
}

void TMainFrm::SetButtonDown(bool down)
{
    // The button's signals are blocked while its checked state is set from code.
    QSignalBlocker block(speedButton1_);
    speedButton1_->setChecked(down);
}

void TMainFrm::SetBusyCursor(bool busy)
{
    if (busy)
        grid_->viewport()->setCursor(Qt::BusyCursor);
    else
        grid_->viewport()->unsetCursor();
}

IntervalTimer& TMainFrm::PingTimer()
{
    return *pingTimer_;
}

void TMainFrm::SetPingTimer(bool on)
{
    pingTimer_->SetOn(on);
}

void TMainFrm::SetAlarmTimer(bool on)
{
    if (on)
        alarmTimer_->start();
    else
        alarmTimer_->stop();
}

void TMainFrm::SetEditTimer(bool on)
{
    if (on)
        editTimer_->start();
    else
        editTimer_->stop();
}

void TMainFrm::ProcessPendingEvents()
{
    // User input is left out, so a click or key cannot start another command in the middle of the
    // caller's work.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TMainFrm::SetHintDuration(int milliseconds)
{
    // Reaches only the widgets that exist now; widgets made later keep their own duration.
    for (QWidget* widget : QApplication::allWidgets())
        widget->setToolTipDuration(milliseconds);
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

void TMainFrm::MarkAlarm()
{
    QApplication::alert(this);
}

bool TMainFrm::Ask(const std::string& question)
{
    // Yes is the default; Escape or closing the box answers No.
    QMessageBox box(QMessageBox::Question, "Confirm", QString::fromLatin1(question),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void TMainFrm::ShowFindMessage(const std::string& message)
{
    ShowFindMessageBox(this, QString::fromLatin1(message));
}

void TMainFrm::EndProgram()
{
    // Ends the event loop, the only way the window closes, since closeEvent always ignores the
    // close.
    QCoreApplication::exit(0);
}

}  // namespace vigil
