/*
 * Builds the settings dialog by hand at fixed pixel positions and binds each control to one
 * SettingsValues setter, so every edit or click goes into the values at once, with any exception
 * handed to CatchAndReport. The values call back through SettingsListener, and SettingsChanged
 * refreshes every control from them without running the setters again. The three buttons and each
 * non-spontaneous show go to SettingsDialogLogic. The buttons do so from inside a command handed
 * to CommandQueue::Run.
 */
#include "Settings/Window/TSettingsFrm.h"

#include "Common/Window/MessageBoxes.h"
#include "Desktop/TextCodec.h"
#include "MainForm/CommandQueue.h"
#include "Settings/Window/NumberBox.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>

#include <functional>

namespace vigil {

TSettingsFrm::TSettingsFrm(SettingsValues& values, CommandQueue& commands, IntervalTimer& pingTimer,
                           EchoProbe& probe, QWidget* parent)
    : QDialog(parent), values_(values), commands_(commands), logic_(values, pingTimer, probe)
{
    setWindowTitle("Settings");
    // The layout's 254 x 249, grown below the buttons for the frame of the
    // settings that came later.
    setFixedSize(254, 408);
    // The fixed geometry below is laid out for this 10-pixel font.
    QFont font = this->font();
    font.setPixelSize(10);
    setFont(font);

    // The rows' tops of 13, 46 and 78 keep them about 32 pixels apart.
    alarmTreshold_ = AddNumberRow("Alarm treshold:", "The [ms]value by which the alarm is triggered", "[ms]", 13,
                                  AlarmTresholdRange, &SettingsValues::SetAlarmTreshold);
    tries_ = AddNumberRow("Alarm after:", "Try a few times before the alarm is triggered", "tries", 46,
                          TriesRange, &SettingsValues::SetTries);
    pingInterval_ = AddNumberRow("Pinginterval:", "The time between each ping", "[ms]", 78,
                                 PingIntervalRange, &SettingsValues::SetPingInterval);
    // Left plus caption width is 118 for each of the four boxes (39 + 79, 26 + 92, 52 + 66), so
    // their right-hand indicators line up.
    stayOnTop_ = AddCheckBox("StayonTop", "Keep the applicationwindow on top of the others", 39, 111, 79,
                             &SettingsValues::SetStayOnTop);
    audibleAlarm_ = AddCheckBox("Audible alarm", "Let's hear the alarm", 26, 137, 92, &SettingsValues::SetAudibleAlarm);
    autoSort_ = AddCheckBox("Autosort", "Sort on responsetime after each ping", 52, 163, 66, &SettingsValues::SetAutoSort);
    alwaysResolve_ = AddCheckBox("Resolve", "Resolve ipaddress", 52, 187, 66, &SettingsValues::SetAlwaysResolve);

    // Caption, left edge, width and handler of each button: Button1Click is OK, Button3Click is
    // Apply and Button2Click is Default.
    const struct { const char* caption; int left; int width; void (TSettingsFrm::*handler)(); } buttons[] = {
        {"&OK", 28, 60, &TSettingsFrm::Button1Click},
        {"&Apply", 99, 61, &TSettingsFrm::Button3Click},
        {"&Default", 171, 60, &TSettingsFrm::Button2Click}};
    for (const auto& b : buttons) {
        auto* button = new QPushButton(b.caption, this);
        button->setGeometry(b.left, 222, b.width, 20);
        // Without this, a QDialog's push buttons are auto-default, and Enter in an edit box would
        // press one of them.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, b.handler);
    }
    auto* more = new QGroupBox("More settings", this);
    // 250 + 150 ends the frame at 400, inside the 408-pixel height.
    more->setGeometry(8, 250, 238, 150);
    // Parented to the frame, so their coordinates are relative to it.
    probeAllHosts_ = AddCheckBox("&Probe all hosts each interval",
                                 "Send every host an echo request each interval instead of one host per tick; "
                                 "with an interval shorter than one sweep of the list (about 1.1 ms per host), "
                                 "the sweeps run back to back",
                                 10, 18, 185, &SettingsValues::SetProbeAllHosts, more);
    runOnAlarm_ = AddTextBox("&Run on alarm:",
                             "A program run, with its arguments, when a host raises an alarm and when it answers again",
                             38, &SettingsValues::SetRunOnAlarm, more);
    keepResults_ = AddCheckBox("&Keep results in Vigil.db",
                               "Keep every result, per host and minute, and each outage in the file Vigil.db", 10, 83, 185,
                               &SettingsValues::SetKeepResults, more);
    metricsAddress_ = AddTextBox("&Metrics address:",
                                 "Serve every host's results to Prometheus at this address and port, such as "
                                 "127.0.0.1:9100; empty for off",
                                 103, &SettingsValues::SetMetricsAddress, more);
    // The original tooltips are captured before ShowNewerBlockKept can replace them, so they can
    // be restored; this has to happen before the SettingsChanged call below.
    for (QWidget* control : std::initializer_list<QWidget*>{probeAllHosts_, runOnAlarm_, keepResults_, metricsAddress_})
        laterControls_.emplace_back(control, control->toolTip());

    // The controls are filled from the current values once the listener is registered.
    values_.SetListener(this);
    SettingsChanged();
}

NumberBox* TSettingsFrm::AddNumberRow(const char* label, const char* hint, const char* unit, int top,
                                      NumberRange range, void (SettingsValues::*set)(std::string))
{
    auto* caption = new QLabel(label, this);
    // Right-aligned against the box, so that a wider font than the layout's own still fits.
    caption->setGeometry(2, top + 3, 111 - 4 - 2, 15);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    caption->setToolTip(hint);
    auto* unitLabel = new QLabel(unit, this);
    unitLabel->setGeometry(169, top + 3, 30, 13);
    // Besides typing and stepping, textChanged also fires when SettingsChanged sets a different
    // text, which writes that same text back through the setter.
    auto* box = new NumberBox(range, this);
    box->move(111, top);
    // For example, "Alarm treshold:" gives the name "Alarm treshold" and the description "The
    // [ms]value by which the alarm is triggered ([ms])".
    box->SetAccessibleText(QString(label).remove(QLatin1Char(':')), QStringLiteral("%1 (%2)").arg(hint, unit));
    // std::invoke rather than ".*": g++ 12's vptr sanitizer breaks that call inside a lambda.
    connect(box, &NumberBox::textChanged, this,
            [this, set](const QString& text) { CatchAndReport([&] { std::invoke(set, values_, ToUtf8(text)); }); });
    return box;
}

QCheckBox* TSettingsFrm::AddCheckBox(const char* caption, const char* hint, int left, int top, int width,
                                     void (SettingsValues::*set)(bool), QWidget* parent)
{
    // With no parent given, the control goes on the dialog itself.
    auto* box = new QCheckBox(caption, parent ? parent : this);
    box->setLayoutDirection(Qt::RightToLeft);  // the caption on the left of the box
    // The extra 20 pixels make room for the check indicator beside the caption.
    box->setGeometry(left, top, width + 20, 15);
    box->setToolTip(hint);
    // clicked, unlike toggled, is emitted only by user action, never by setChecked, so a refresh
    // does not reach the setter.
    connect(box, &QCheckBox::clicked, this,
            [this, set](bool on) { CatchAndReport([&] { std::invoke(set, values_, on); }); });
    return box;
}

QLineEdit* TSettingsFrm::AddTextBox(const char* label, const char* hint, int top,
                                    void (SettingsValues::*set)(std::string), QWidget* parent)
{
    // The parent is used as given; both callers pass the frame.
    auto* caption = new QLabel(label, parent);
    caption->setGeometry(18, top, 202, 15);
    caption->setToolTip(hint);
    auto* box = new QLineEdit(parent);
    box->setGeometry(18, top + 17, 202, 21);
    box->setToolTip(hint);
    box->setAccessibleName(QString(label).remove(QLatin1Char('&')).remove(QLatin1Char(':')));
    // The caption's & mnemonic then moves focus to the box.
    caption->setBuddy(box);
    // textEdited, not textChanged, so ShowText's setText in a refresh is not written back into the
    // values.
    connect(box, &QLineEdit::textEdited, this,
            [this, set](const QString& text) { CatchAndReport([&] { std::invoke(set, values_, ToUtf8(text)); }); });
    return box;
}

void TSettingsFrm::ShowText(QLineEdit* box, const std::string& value)
{
    // Set only when it differs, so that typing keeps the cursor where it is.
    if (const QString text = ToQString(value); box->text() != text) {
        box->setText(text);
        // Moves the cursor to the start without selecting.
        box->home(false);  // the text's start in sight
    }
}

void TSettingsFrm::SettingsChanged()
{
    alarmTreshold_->setText(ToQString(values_.AlarmTreshold()));
    tries_->setText(ToQString(values_.Tries()));
    pingInterval_->setText(ToQString(values_.PingInterval()));
    ShowText(runOnAlarm_, values_.RunOnAlarm());
    ShowText(metricsAddress_, values_.MetricsAddress());
    // Each check box paired with the value it shows.
    for (auto [box, on] : {std::pair{stayOnTop_, values_.StayOnTop()}, std::pair{audibleAlarm_, values_.AudibleAlarm()},
                           std::pair{autoSort_, values_.AutoSort()}, std::pair{alwaysResolve_, values_.AlwaysResolve()},
                           std::pair{probeAllHosts_, values_.ProbeAllHosts()},
                           std::pair{keepResults_, values_.KeepResults()}}) {
        // Blocks the box's signals while setChecked runs, so toggled and stateChanged are not
        // emitted.
        QSignalBlocker block(box);
        box->setChecked(on);
    }
    // Runs last, so its tooltips and enabled states replace what the refresh leaves.
    ShowNewerBlockKept();
}

void TSettingsFrm::ShowNewerBlockKept()
{
    const bool kept = values_.NewerBlockKept();
    for (const auto& [control, hint] : laterControls_) {
        control->setEnabled(!kept);
        control->setToolTip(kept ? QStringLiteral("Vigil.cfg holds settings of a newer Vigil: they are kept as "
                                                  "they are, and this one neither applies nor changes them")
                                 : hint);
    }
}

void TSettingsFrm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A restore from minimised is the window system's show, not an opening.
    if (!event->spontaneous()) CatchAndReport([this] { logic_.Reload(); });
}

void TSettingsFrm::Button1Click()
{
    // accept runs after logic_.Ok in the same command, so if Ok throws, the dialog stays open.
    CatchAndReport([this] {
        commands_.Run([this] {
            logic_.Ok();
            accept();
        });
    });
}

void TSettingsFrm::Button3Click()
{
    // Apply leaves the dialog open.
    CatchAndReport([this] { commands_.Run([this] { logic_.Apply(); }); });
}

void TSettingsFrm::Button2Click()
{
    // Default goes to logic_.RestoreDefaults in its own command; the dialog stays open.
    CatchAndReport([this] { commands_.Run([this] { logic_.RestoreDefaults(); }); });
}

}  // namespace vigil
