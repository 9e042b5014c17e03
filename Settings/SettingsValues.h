#pragma once

#include "Common/CommandWords.h"
#include "Common/Errors.h"
#include "Metrics/MetricsAddress.h"
#include "Common/KeptFiles.h"
#include "Settings/SettingsBlock.h"

#include <exception>
#include <functional>
#include <optional>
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
    // words as the latest ApplySettings split them; empty for none. A text
    // read from a file carries that file's verdict, taken from the
    // descriptor it was read from, until a text of another value is set;
    // the applied command carries it on.
    const std::string& RunOnAlarm() const { return runOnAlarm_; }
    const AppliedCommand& AppliedRunOnAlarm() const { return appliedRunOnAlarm_; }
    // The file held a block of a higher version: its settings are not
    // read, their controls are not to be used, and a save keeps the block.
    bool NewerBlockKept() const { return !unread_.newerBlock.empty(); }
    // Tries as a number to count with: the text converted, or while it does
    // not convert the last text that did (the initial value at first). Its
    // conversion error is handed to told the first time only, and again
    // only after a text that converted.
    int TriesInForce(std::exception_ptr& told);
    // Where the metrics are served, as typed ("127.0.0.1:9100"); empty for nowhere.
    const std::string& MetricsAddress() const { return metricsAddress_; }
    // Every result is kept in Vigil.db; the recording follows the value
    // the latest ApplySettings put in force.
    bool KeepResults() const { return keepResults_; }
    bool AppliedKeepResults() const { return appliedKeepResults_; }
    // Turns KeepResults on and puts it in force at once, as Apply does for
    // it, without applying the other settings; a save is still OK's.
    void SwitchKeepResultsOn();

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
    void SetMetricsAddress(std::string text);
    void SetKeepResults(bool on);

    // Gives the monitor window the stay-on-top style when StayOnTop is on
    // and the normal one when it is off. The window starts in the normal
    // style; the hook is called only when the style is to change.
    void StayOnTopClick();
    void SetStayOnTopHook(std::function<void(bool stayOnTop)> hook) { stayOnTopHook_ = std::move(hook); }

    void SetListener(SettingsListener* listener) { listener_ = listener; }

    // Moves the metrics' listener to the applied address (nothing for
    // none); it throws when the address cannot be served.
    using MetricsHook = std::function<void(const std::optional<ListenAddress>& address)>;
    void SetMetricsHook(MetricsHook hook) { metricsHook_ = std::move(hook); }

    // Reads the file's record into the six stored values and its block into
    // the later settings; a missing file changes nothing. Throws IoError
    // with no value changed, and ExtraSettingsDamaged once the record's
    // values and the block's defaults are set. The block's fields of
    // unknown ids, or a whole block of a higher version, are kept for the
    // save.
    void LoadSettings(const std::string& path = SettingsFileName);
    // Replaces the file safely: on a failure the old file stays whole. A
    // file that holds a command, or settings of a newer program, is left
    // readable and writable by its owner only, so that it passes the check
    // before the command runs. After a load that failed, the file is kept
    // as KeptFiles tells.
    void SaveSettings(const std::string& path = SettingsFileName);
    // Converts and pushes the interval into the probe timer, then the
    // threshold into the probe's time-out, then AlwaysResolve into the probe,
    // then puts KeepResults in force, then splits the command into its words,
    // then checks the metrics address (MetricsAddressError) and hands it to
    // the metrics hook (MetricsServeError); a command with an open quote
    // throws CommandTextError after them. A conversion error ends it with the steps before in force. Numbers go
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
    std::optional<std::string> runOnAlarmNotOwn_;
    AppliedCommand appliedRunOnAlarm_;
    UnreadSettings unread_;
    KeptFiles files_;
    int lastValidTries_ = 5;
    bool triesErrorTold_ = false;
    std::string metricsAddress_;
    MetricsHook metricsHook_;
    bool keepResults_ = false;
    bool appliedKeepResults_ = false;

    bool windowStayOnTop_ = false;
    std::function<void(bool)> stayOnTopHook_;
    SettingsListener* listener_ = nullptr;

    void ReadSettings(const JudgedFile& file);
    void SetText(std::string& value, std::string text);
    // Whether the flag changed.
    bool SetFlag(bool& flag, bool on);
};

}  // namespace vigil
