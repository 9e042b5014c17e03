/*
 * Holds the settings as the dialog edits them, tells its one listener of each real change, and
 * moves them between the settings file, the ping timer and the probe. Setters change a value only
 * when it differs, so loading or restoring equal values stays silent. LoadSettings decodes record
 * and block and sets each value through its setter; SaveSettings encodes them back together with
 * the unread fields; ApplySettings puts them in force.
 */
#include "Settings/SettingsValues.h"

#include "Common/CommandWords.h"
#include "Common/IntConversion.h"
#include "Common/IntervalTimer.h"
#include "Common/SafeSave.h"
#include "ICMP/EchoProbe.h"
#include "Settings/SettingsRecord.h"

#include <exception>
#include <utility>

namespace vigil {

void SettingsValues::SetText(std::string& value, std::string text)
{
    if (value == text) return;
    value = std::move(text);
    if (listener_) listener_->SettingsChanged();
}

// Returns whether the flag changed, so a caller acts only on a real change.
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
void SettingsValues::SetMetricsAddress(std::string text) { SetText(metricsAddress_, std::move(text)); }
void SettingsValues::SetRunOnAlarm(std::string text)
{
    // A changed command text drops the runOnAlarmNotOwn_ mark; an unchanged one keeps it.
    if (text != runOnAlarm_) runOnAlarmNotOwn_.reset();
    SetText(runOnAlarm_, std::move(text));
}

// A valid text becomes the tries in force; an invalid one keeps the last valid number and hands
// its error out through told only once, until a valid text clears triesErrorTold_. So "3" gives 3,
// then "x" gives 3 with the error, and a second "x" gives 3 silently.
int SettingsValues::TriesInForce(std::exception_ptr& told)
{
    try {
        lastValidTries_ = StrToInt(tries_);
        triesErrorTold_ = false;
    } catch (const Error&) {
        if (!std::exchange(triesErrorTold_, true)) told = std::current_exception();
    }
    return lastValidTries_;
}
void SettingsValues::SetKeepResults(bool on) { SetFlag(keepResults_, on); }

// Sets the applied value too, so recording counts as on without an Apply.
void SettingsValues::SwitchKeepResultsOn()
{
    SetKeepResults(true);
    appliedKeepResults_ = true;
}

// Calls the hook only when one is set and the window was not last told this same state.
void SettingsValues::StayOnTopClick()
{
    if (!stayOnTopHook_ || windowStayOnTop_ == stayOnTop_) return;
    stayOnTopHook_(stayOnTop_);
    windowStayOnTop_ = stayOnTop_;
}

void SettingsValues::LoadSettings(const std::string& path)
{
    files_.Load(path, [this](const JudgedFile& file) { ReadSettings(file); });
}

void SettingsValues::ReadSettings(const JudgedFile& file)
{
    // A file shorter than the record throws here, before any value changes.
    const StoredSettings stored = SettingsRecord::Decode(file.bytes);
    const auto extra = SettingsBlock::Decode(std::string_view(file.bytes).substr(SettingsRecord::Size));
    SetAlarmTreshold(stored.alarmTreshold);
    SetPingInterval(stored.pingInterval);
    SetAudibleAlarm(stored.audibleAlarm);
    SetAutoSort(stored.autoSort);
    SetAlwaysResolve(stored.alwaysResolve);
    SetTries(stored.tries);
    SetProbeAllHosts(extra.settings.probeAllHosts);
    SetRunOnAlarm(extra.settings.runOnAlarm);
    SetKeepResults(extra.settings.keepResults);
    SetMetricsAddress(extra.settings.metricsAddress);
    // Set after SetRunOnAlarm, which may clear it, so the file's mark is the one kept.
    runOnAlarmNotOwn_ = file.notOwn;
    if (unread_ != extra.unread) {
        // Whether a newer block is kept shows in the view.
        unread_ = extra.unread;
        if (listener_) listener_->SettingsChanged();
    }
    // A damaged block throws only after its defaults are set, so the record's values stay loaded.
    if (extra.damaged) throw ExtraSettingsDamaged();
}

void SettingsValues::SaveSettings(const std::string& path)
{
    const StoredSettings stored{alarmTreshold_, pingInterval_, audibleAlarm_, autoSort_, alwaysResolve_, tries_};
    const std::string bytes =
        SettingsRecord::Encode(stored) + SettingsBlock::Encode({probeAllHosts_, runOnAlarm_, keepResults_, metricsAddress_}, unread_);
    // Owner-only when the file holds a command or settings this program could not read.
    const bool ownerOnly = !runOnAlarm_.empty() || unread_ != UnreadSettings{};
    files_.Save(path, [&] { SaveFileSafely(path, bytes, ownerOnly); });
}

void SettingsValues::ApplySettings(IntervalTimer& pingTimer, EchoProbe& probe)
{
    // StrToInt throws on a bad number; the steps run in this order, so a failure leaves the
    // earlier ones applied.
    pingTimer.SetInterval(StrToInt(pingInterval_));
    probe.SetTimeOut(StrToInt(alarmTreshold_));
    probe.SetAlwaysResolve(alwaysResolve_);
    appliedKeepResults_ = keepResults_;
    // A command that cannot be split keeps no other setting from its force.
    std::exception_ptr badCommand;
    try {
        appliedRunOnAlarm_ = {SplitCommandWords(runOnAlarm_), runOnAlarmNotOwn_};
    } catch (const CommandTextError&) {
        badCommand = std::current_exception();
    }
    // Parsed and handed to the hook even when the command failed; only then is the command's error
    // rethrown.
    const auto metricsAddress = ParseMetricsAddress(metricsAddress_);
    if (metricsHook_) metricsHook_(metricsAddress);
    if (badCommand) std::rethrow_exception(badCommand);
}

}  // namespace vigil
