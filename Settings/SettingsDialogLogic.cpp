/*
 * Binds one SettingsValues to the ping timer, probe and file path it is applied and saved to, so
 * each dialog button is one call. Ok applies before it saves, so a value that fails to apply
 * throws before anything is written. RestoreDefaults goes through the setters, which report each
 * real change.
 */
#include "Settings/SettingsDialogLogic.h"

namespace vigil {

SettingsDialogLogic::SettingsDialogLogic(SettingsValues& values, IntervalTimer& pingTimer, EchoProbe& probe,
                                         std::string path)
    : values_(values), pingTimer_(pingTimer), probe_(probe), path_(std::move(path))
{
}

void SettingsDialogLogic::Reload()
{
    values_.LoadSettings(path_);
}

void SettingsDialogLogic::Ok()
{
    Apply();
    values_.SaveSettings(path_);
}

void SettingsDialogLogic::Apply()
{
    values_.ApplySettings(pingTimer_, probe_);
}

void SettingsDialogLogic::RestoreDefaults()
{
    values_.SetAlarmTreshold(std::string(SettingsValues::InitialAlarmTreshold));
    values_.SetStayOnTop(false);
    values_.SetPingInterval(std::string(SettingsValues::InitialPingInterval));
    values_.SetAutoSort(false);
    values_.SetAlwaysResolve(true);
    values_.SetTries(std::string(SettingsValues::InitialTries));
    values_.SetProbeAllHosts(false);
    values_.SetRunOnAlarm({});
    values_.SetMetricsAddress({});
    values_.SetKeepResults(false);
}

}  // namespace vigil
