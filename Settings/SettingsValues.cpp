#include "Settings/SettingsValues.h"

#include "Common/CommandWords.h"
#include "Common/IntConversion.h"
#include "Common/IntervalTimer.h"
#include "Common/SafeSave.h"
#include "ICMP/EchoProbe.h"
#include "Settings/SettingsBlock.h"
#include "Settings/SettingsRecord.h"

namespace vigil {

void SettingsValues::SetText(std::string& value, std::string text)
{
    if (value == text) return;
    value = std::move(text);
    if (listener_) listener_->SettingsChanged();
}

bool SettingsValues::SetFlag(bool& flag, bool on)
{
    if (flag == on) return false;
    flag = on;
    if (listener_) listener_->SettingsChanged();
    return true;
}

void SettingsValues::SetAlarmTreshold(std::string text) { SetText(alarmTreshold_, std::move(text)); }
void SettingsValues::SetTries(std::string text) { SetText(tries_, std::move(text)); }
void SettingsValues::SetPingInterval(std::string text) { SetText(pingInterval_, std::move(text)); }

void SettingsValues::SetStayOnTop(bool on)
{
    if (SetFlag(stayOnTop_, on)) StayOnTopClick();
}

void SettingsValues::SetAudibleAlarm(bool on)
{
    if (SetFlag(audibleAlarm_, on)) StayOnTopClick();
}

void SettingsValues::SetAutoSort(bool on) { SetFlag(autoSort_, on); }
void SettingsValues::SetAlwaysResolve(bool on) { SetFlag(alwaysResolve_, on); }
void SettingsValues::SetProbeAllHosts(bool on) { SetFlag(probeAllHosts_, on); }
void SettingsValues::SetRunOnAlarm(std::string text) { SetText(runOnAlarm_, std::move(text)); }
void SettingsValues::SetKeepResults(bool on) { SetFlag(keepResults_, on); }

void SettingsValues::StayOnTopClick()
{
    if (!stayOnTopHook_ || windowStayOnTop_ == stayOnTop_) return;
    stayOnTopHook_(stayOnTop_);
    windowStayOnTop_ = stayOnTop_;
}

void SettingsValues::LoadSettings(const std::string& path)
{
    const auto bytes = ReadFileIfExists(path);
    if (!bytes) return;
    const StoredSettings stored = SettingsRecord::Decode(*bytes);
    const auto extra = SettingsBlock::Decode(std::string_view(*bytes).substr(SettingsRecord::Size));
    SetAlarmTreshold(stored.alarmTreshold);
    SetPingInterval(stored.pingInterval);
    SetAudibleAlarm(stored.audibleAlarm);
    SetAutoSort(stored.autoSort);
    SetAlwaysResolve(stored.alwaysResolve);
    SetTries(stored.tries);
    SetProbeAllHosts(extra.settings.probeAllHosts);
    SetRunOnAlarm(extra.settings.runOnAlarm);
    SetKeepResults(extra.settings.keepResults);
    if (extra.damaged) throw ExtraSettingsDamaged();
}

void SettingsValues::SaveSettings(const std::string& path) const
{
    const StoredSettings stored{alarmTreshold_, pingInterval_, audibleAlarm_, autoSort_, alwaysResolve_, tries_};
    SaveFileSafely(path, SettingsRecord::Encode(stored) + SettingsBlock::Encode({probeAllHosts_, runOnAlarm_, keepResults_}),
                   !runOnAlarm_.empty());
}

void SettingsValues::ApplySettings(IntervalTimer& pingTimer, EchoProbe& probe)
{
    pingTimer.SetInterval(StrToInt(pingInterval_));
    probe.SetTimeOut(StrToInt(alarmTreshold_));
    probe.SetAlwaysResolve(alwaysResolve_);
    appliedKeepResults_ = keepResults_;
    appliedRunOnAlarm_ = SplitCommandWords(runOnAlarm_);
}

}  // namespace vigil
