#pragma once

#include "Settings/NumberStep.h"
#include "Settings/SettingsDialogLogic.h"
#include "Settings/SettingsValues.h"

#include <QDialog>
#include <QString>

#include <utility>
#include <vector>

class QCheckBox;
class QLineEdit;

namespace vigil {

class CommandQueue;
class IntervalTimer;
class NumberBox;

// The settings dialog: a view of the settings values, whose controls show
// and edit them. Its buttons act once no probe of the monitor is waiting.
class TSettingsFrm : public QDialog, private SettingsListener {
    Q_OBJECT
public:
    TSettingsFrm(SettingsValues& values, CommandQueue& commands, IntervalTimer& pingTimer, EchoProbe& probe,
                 QWidget* parent = nullptr);

    NumberBox* AlarmTreshold() const { return alarmTreshold_; }
    NumberBox* Tries() const { return tries_; }
    NumberBox* PingInterval() const { return pingInterval_; }
    QCheckBox* StayOnTop() const { return stayOnTop_; }
    QCheckBox* AudibleAlarm() const { return audibleAlarm_; }
    QCheckBox* AutoSort() const { return autoSort_; }
    QCheckBox* AlwaysResolve() const { return alwaysResolve_; }
    QCheckBox* ProbeAllHosts() const { return probeAllHosts_; }
    QLineEdit* RunOnAlarm() const { return runOnAlarm_; }
    QLineEdit* MetricsAddress() const { return metricsAddress_; }
    QCheckBox* KeepResults() const { return keepResults_; }

    void Button1Click();
    void Button3Click();
    void Button2Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    SettingsValues& values_;
    CommandQueue& commands_;
    SettingsDialogLogic logic_;
    NumberBox* alarmTreshold_;
    NumberBox* tries_;
    NumberBox* pingInterval_;
    QCheckBox* stayOnTop_;
    QCheckBox* audibleAlarm_;
    QCheckBox* autoSort_;
    QCheckBox* alwaysResolve_;
    QCheckBox* probeAllHosts_;
    QLineEdit* runOnAlarm_;
    QLineEdit* metricsAddress_;
    // The controls of the settings kept in the block after the record, each
    // with its own tooltip.
    std::vector<std::pair<QWidget*, QString>> laterControls_;
    QCheckBox* keepResults_;

    NumberBox* AddNumberRow(const char* label, const char* hint, const char* unit, int top,
                            NumberRange range, void (SettingsValues::*set)(std::string));
    QCheckBox* AddCheckBox(const char* caption, const char* hint, int left, int top, int width,
                           void (SettingsValues::*set)(bool), QWidget* parent = nullptr);
    // A caption above a line box of the frame's width.
    QLineEdit* AddTextBox(const char* label, const char* hint, int top, void (SettingsValues::*set)(std::string),
                          QWidget* parent);
    static void ShowText(QLineEdit* box, const std::string& value);
    void SettingsChanged() override;
    // A block of a newer program is kept: its settings' controls are
    // disabled, their tooltip saying why.
    void ShowNewerBlockKept();
};

}  // namespace vigil
