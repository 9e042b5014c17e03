#include "MainForm/Window/TMainFrm.h"

#include "About/Window/TAboutFrm.h"
#include "History/Window/THistoryFrm.h"
#include "MainForm/Window/BusyCursor.h"
#include "MainForm/Window/MonitorGrid.h"
#include "MainForm/Window/MonitorTableModel.h"
#include "MainForm/Window/ProbeRunner.h"
#include "MainForm/Window/ProbeTimer.h"
#include "Common/Window/YesNoBox.h"
#include "MainForm/Window/TFindDlg.h"
#include "Pictures/Pictures.h"
#include "Settings/Window/TSettingsFrm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>

namespace vigil {
namespace {

constexpr int OuterWidth = 851;
constexpr int MinimumOuterHeight = 342;

}  // namespace

TMainFrm::TMainFrm(EchoProbe& probe, SettingsValues& settings, HistoryLog& history)
    : monitor_(*this, probe, settings, history),
      model_(new MonitorTableModel(monitor_.Table(), this)),
      grid_(new MonitorGrid(model_, this)),
      pingTimer_(new ProbeTimer(this)),
      alarmTimer_(new QTimer(this)),
      runner_(new ProbeRunner(probe, this)),
      busyCursor_(new BusyCursor(grid_->viewport()))
{
    setWindowTitle("Vigil");
    setWindowIcon(ProgramIcon());
    QFont font = this->font();
    font.setPixelSize(11);
    setFont(font);

    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (current.isValid()) monitor_.MoveCurrentCell(current.row(), current.column());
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
    connect(runner_, &ProbeRunner::finished, this, &TMainFrm::FinishProbe);

    monitor_.Initialise();
    SetRunningOptions(false);
    ShowCurrentCell();
}

TMainFrm::~TMainFrm()
{
    // The grid and its model go while the table they listen to still stands.
    delete grid_;
    delete model_;
}

QWidget* TMainFrm::BuildButtonPanel()
{
    auto* panel = new QWidget(this);
    panel->setFixedWidth(59);
    startStopButton_ = new QToolButton(panel);
    startStopButton_->setGeometry(13, 20, 33, 33);
    startStopButton_->setCheckable(true);
    startStopButton_->setIcon(StartStopIcon());
    startStopButton_->setIconSize(QSize(27, 27));
    startStopButton_->setToolTip("Start/stop/reset testing the IP-addresses");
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
    if (formShown_) return;
    formShown_ = true;
    // After the window is up, so that a failing load still shows it.
    QTimer::singleShot(0, this, [this] { monitor_.LoadAtStartUp(); });
}

void TMainFrm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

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
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on) return;
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (visible) show();
}

void TMainFrm::SpeedButton1Click()
{
    monitor_.PressStartStop(startStopButton_->isChecked());
}

void TMainFrm::SpeedButton4Click()
{
    monitor_.RunCommand([this] { if (settingsFrm_) settingsFrm_->exec(); });
}

void TMainFrm::SpeedButton6Click()
{
    monitor_.RunCommand([this] { monitor_.Clear(); });
}

void TMainFrm::SpeedButton2Click()
{
    if (!findDialog_) {
        findDialog_ = new TFindDlg(this);
        connect(findDialog_, &TFindDlg::find, this, [this](const QString& text) {
            const std::string bytes = text.toLatin1().toStdString();
            monitor_.RunCommand([this, bytes] { monitor_.FindHost(bytes); });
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
    monitor_.Exit();
}

void TMainFrm::StringGridDblClick()
{
    if (historyFrm_) historyFrm_->ShowWithoutFocus();
}

void TMainFrm::PingTimerTimer()
{
    if (auto pending = monitor_.BeginTick())
        runner_->Run(*pending);
}

void TMainFrm::FinishProbe(const PendingProbe& pending, const EchoOutcome& outcome)
{
    auto release = qScopeGuard([this] { PostReleasedCommands(); });
    monitor_.FinishTick(pending, outcome);
}

void TMainFrm::PostReleasedCommands()
{
    // One event each, so that an error in one is shown and the next still runs.
    for (auto n = monitor_.Commands().ReleasedCount(); n > 0; --n)
        QMetaObject::invokeMethod(this, [this] { monitor_.Commands().RunNextReleased(); }, Qt::QueuedConnection);
}

void TMainFrm::AlarmTimerTimer()
{
    monitor_.RingAlarm();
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
    QSignalBlocker block(startStopButton_);
    startStopButton_->setChecked(down);
}

void TMainFrm::SetBusyCursor(bool busy)
{
    busyCursor_->Set(busy);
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

void TMainFrm::SetHintDuration(int milliseconds)
{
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
    return AskYesNo(this, QString::fromLatin1(question));
}

void TMainFrm::ShowFindMessage(const std::string& message)
{
    ShowFindMessageBox(this, QString::fromLatin1(message));
}

void TMainFrm::EndProgram()
{
    QCoreApplication::exit(0);
}

}  // namespace vigil
