#pragma once

#include "Common/Errors.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vigil {

class EchoProbe;
class IntervalTimer;

inline const std::string SettingsFileName = "Vigil.cfg";

// The block of the settings that follow the record was damaged: the
// record's values were read and the block's settings took their defaults.
class ExtraSettingsDamaged : public Error {
public:
    ExtraSettingsDamaged() : Error("The extra settings in Vigil.cfg are damaged; their defaults apply.") {}
};

// Told whenever a settings value changes, so that a view can show it.
class SettingsListener {
public:
    virtual ~SettingsListener() = default;
    virtual void SettingsChanged() = 0;
};

// The seven settings values and those that came after them, with their file
// and their operations. The texts
// hold what was typed, unconverted; users convert them when they need the
// number. The flags behave like check boxes: setting one to the state it
// has does nothing, setting it to the other state runs its click handler.
class SettingsValues {
public:
    static constexpr std::string_view InitialAlarmTreshold = "3000";
    static constexpr std::string_view InitialTries = "5";
    static constexpr std::string_view InitialPingInterval = "1000";

    const std::string& AlarmTreshold() const { return alarmTreshold_; }
    const std::string& Tries() const { return tries_; }
    const std::string& PingInterval() const { return pingInterval_; }
    bool StayOnTop() const { return stayOnTop_; }
    bool AudibleAlarm() const { return audibleAlarm_; }
    bool AutoSort() const { return autoSort_; }
    bool AlwaysResolve() const { return alwaysResolve_; }
    // Every host gets an echo request each interval, not one host per tick.
    bool ProbeAllHosts() const { return probeAllHosts_; }
    // The command run at each change of a host's state, as typed, and its
    // words as the latest ApplySettings split them; empty for none.
    const std::string& RunOnAlarm() const { return runOnAlarm_; }
    const std::vector<std::string>& AppliedRunOnAlarm() const { return appliedRunOnAlarm_; }
    // Every result is kept in Vigil.db; the recording follows the value
    // the latest ApplySettings put in force.
    bool KeepResults() const { return keepResults_; }
    bool AppliedKeepResults() const { return appliedKeepResults_; }

    void SetAlarmTreshold(std::string text);
    void SetTries(std::string text);
    void SetPingInterval(std::string text);
    // Both run StayOnTopClick on a change.
    void SetStayOnTop(bool on);
    void SetAudibleAlarm(bool on);
    void SetAutoSort(bool on);
    void SetAlwaysResolve(bool on);
    void SetProbeAllHosts(bool on);
    void SetRunOnAlarm(std::string text);
    void SetKeepResults(bool on);

    // Gives the monitor window the stay-on-top style when StayOnTop is on
    // and the normal one when it is off. The window starts in the normal
    // style; the hook is called only when the style is to change.
    void StayOnTopClick();
    void SetStayOnTopHook(std::function<void(bool stayOnTop)> hook) { stayOnTopHook_ = std::move(hook); }

    void SetListener(SettingsListener* listener) { listener_ = listener; }

    // Reads the file's record into the six stored values and its block into
    // the later settings; a missing file changes nothing. Throws IoError
    // with no value changed, and ExtraSettingsDamaged once the record's
    // values and the block's defaults are set.
    void LoadSettings(const std::string& path = SettingsFileName);
    // Replaces the file safely: on a failure the old file stays whole. A
    // file that holds a command is left readable and writable by its owner
    // only, so that it passes the check before the command runs.
    void SaveSettings(const std::string& path = SettingsFileName) const;
    // Converts and pushes the interval into the probe timer, then the
    // threshold into the probe's time-out, then AlwaysResolve into the probe,
    // then puts KeepResults in force, then splits the command into its words
    // (CommandTextError for an open quote). A conversion error ends it with the steps before in force. Numbers go
    // on unchanged, zero and negative ones too. Runs at start-up before the
    // first tick, and otherwise as a command that waits for a probe in
    // flight, since the probe reads its time-out on its own thread.
    void ApplySettings(IntervalTimer& pingTimer, EchoProbe& probe);

private:
    std::string alarmTreshold_{InitialAlarmTreshold};
    std::string tries_{InitialTries};
    std::string pingInterval_{InitialPingInterval};
    bool stayOnTop_ = false;
    bool audibleAlarm_ = true;
    bool autoSort_ = false;
    bool alwaysResolve_ = true;
    bool probeAllHosts_ = false;
    std::string runOnAlarm_;
    std::vector<std::string> appliedRunOnAlarm_;
    bool keepResults_ = false;
    bool appliedKeepResults_ = false;

    bool windowStayOnTop_ = false;
    std::function<void(bool)> stayOnTopHook_;
    SettingsListener* listener_ = nullptr;

    void SetText(std::string& value, std::string text);
    // Whether the flag changed.
    bool SetFlag(bool& flag, bool on);
};

}  // namespace vigil
