#pragma once

// The host monitor: the behaviour behind the main window, and the probe
// that a tick has begun.
#include "Common/FailingSaves.h"
#include "Common/KeptFiles.h"
#include "ICMP/EchoProbe.h"
#include "ICMP/SweepPlan.h"
#include "MainForm/CommandQueue.h"
#include "MainForm/HostStateChanges.h"
#include "MainForm/MonitorTable.h"
#include "MainForm/ProbeInterval.h"
#include "MainForm/RowBlanking.h"
#include "Results/ProbeRecord.h"

#include <chrono>
#include <ctime>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vigil {

class HistoryLog;
class MonitorView;
class SettingsValues;

// A probe that a tick has begun: the row it writes to and the host text.
struct PendingProbe {
    int row;
    std::string host;
    WallClock::time_point sent{};
};

// The host monitor's behaviour behind its window: the monitor table, the
// probe cycle, the commands and the start-up. The window forwards its
// handlers here. Everything runs on one thread but the probe, which may run
// on another between BeginTick and FinishTick; the user's commands wait for
// it in Commands().
class HostMonitor {
public:
    HostMonitor(MonitorView& view, EchoProbe& probe, SettingsValues& settings, HistoryLog& history);

    MonitorTable& Table() { return table_; }
    const MonitorTable& Table() const { return table_; }

    // Writes the captions; monitoring is stopped.
    void WriteCaptions();
    // The start-up loads; they run at the first showing only. Each runs
    // whatever the ones before it met; their failures are thrown together
    // at the end. A file that failed to load is kept from the saves as
    // KeptFiles tells (the history until the next Start).
    void LoadAtStartUp();
    // A press of the start/stop button: silences the alarm and withdraws
    // its desktop notices at once, then starts or stops once no tick is in
    // flight.
    void PressStartStop(bool down);
    void StartStop(bool down);
    // Start, Clear and an alarm save the history file at once, and Start the
    // packed host list too; a failing save throws once the command's other
    // steps are done, so monitoring goes on. While a file keeps failing,
    // only its first failure is thrown (see FailingSaves); Exit's saves
    // throw every time.
    void Clear();
    // The Exit command itself: a failing save throws at its step, and the
    // program goes on. Once the program is ending, nothing more runs.
    void Exit();
    // Exit as the user asks for it: after the probe in flight, as the other
    // commands, so that its result and alarm are saved too. A probe still
    // waiting for its name lookup is abandoned; its row keeps its old result.
    void RequestExit();
    using Report = std::function<void(const std::string& message)>;
    // Exit when the session ends or a signal asks, after the probe in flight
    // as RequestExit: every save is tried, the failures go to report, and
    // the program ends all the same. Before the start-up loads nothing is
    // saved, since nothing has been read yet.
    void ExitAtShutdown(Report report);
    // The session's request to save: the host list and the history as they
    // stand, without a stop line; failures go to report, the program goes on.
    void SaveForSession(const Report& report);
    void BlankRowWithoutAddress();
    // The user or the view moved the current cell.
    void MoveCurrentCell(int row, int col);
    // Stopped, the current row is blanked whenever it has no address.
    bool BlankingOn() const { return blanking_.IsOn(); }
    void RingAlarm();
    // Stops the bell and nothing else: monitoring goes on, the history and
    // the desktop's notices stay. Until the next press of start/stop, a host
    // already in alarm then rings no more; one whose alarm is a change of
    // its state (see HostStateChanges) rings again.
    void Silence();
    void FindHost(const std::string& text);

    // Pauses the hosts still in the table, after the probe in flight: none
    // of them is sent anything until the pause's end (no length: until
    // resumed), and each keeps its row's results as they stand.
    void PauseHosts(std::vector<HostKey> hosts, std::optional<std::chrono::minutes> length);
    void ResumeHosts(std::vector<HostKey> hosts);
    // The view's pause timer (see MonitorView::SetPauseTimer): the pauses
    // whose end has come end.
    void PauseTimerTimer();

    // One whole tick, the probe on this thread.
    void RunTick();
    // The tick's steps up to the probe; nothing while a tick is in flight
    // or commands it held back still wait: the timer's tick is then missed.
    // Nothing either once the program is ending.
    std::optional<PendingProbe> BeginTick();
    // Once a tick has ended and the commands it held back have run: the
    // tick the timer missed meanwhile begins at once; with none missed,
    // nothing, and the timer's own rhythm holds.
    std::optional<PendingProbe> BeginMissedTick();
    // The tick's steps after the probe, written to the row the tick began
    // with; releases the commands held back meanwhile. Once the program is
    // ending, it only releases them.
    void FinishTick(const PendingProbe& pending, const EchoOutcome& outcome);
    bool TickInFlight() const { return commands_.TickInFlight(); }

    // The probe timer for the settings to set its interval: setting it
    // forgets a missed tick, as Start and Stop do.
    IntervalTimer& PingTimer() { return pingInterval_; }

    // Probing every host each interval: with the setting on at Start and a
    // sweeper given, each tick of the probe timer hands the sweeper the
    // hosts instead of probing one, and the results come back here.
    void SetSweeper(Sweeper* sweeper) { sweeper_ = sweeper; }
    bool Sweeping() const { return sweeping_; }
    // Writes each result to its host's row, wherever the row now stands, as
    // a tick writes its probe's; a host changed or gone since its request
    // gets nothing. The table is sorted once a sweep's results are all in.
    void ApplySweepResults(const std::vector<SweepResult>& results);

    // Every probe's outcome and the ends of monitoring are told here: the
    // results store and the metrics listen.
    OutcomeListeners& Outcomes() { return outcomes_; }
    // The address each host of this run was typed with, as Start found it.
    const std::string* TypedAddress(HostKey key) const;

    // The user's commands go through here (see CommandQueue).
    void RunCommand(std::function<void()> command) { commands_.Run(std::move(command)); }
    CommandQueue& Commands() { return commands_; }

    // The date-and-time text; tests give a fixed one.
    std::function<std::string()> Now;
    // The moment by which pauses end; tests move it.
    std::function<WallClock::time_point()> Clock = [] { return WallClock::now(); };
    // The date-and-time text of a moment; tests give their own.
    std::function<std::string(std::time_t)> DateText;

private:
    MonitorView& view_;
    EchoProbe& probe_;
    SettingsValues& settings_;
    HistoryLog& history_;
    MonitorTable table_;
    RowBlanking blanking_{table_};
    bool startupLoaded_ = false;
    bool alarmLogged_ = false;
    bool ending_ = false;
    CommandQueue commands_;
    ProbeInterval pingInterval_;
    FailingSaves unwatchedSaves_;
    KeptFiles hostListFile_;
    // A Tries text that did not convert, to be told once the row is whole.
    std::exception_ptr triesError_;
    Sweeper* sweeper_ = nullptr;
    bool sweeping_ = false;
    HostStateChanges stateChanges_;
    OutcomeListeners outcomes_;
    std::unordered_map<HostKey, std::string> typedAddresses_;
    bool monitoring_ = false;
    bool silenced_ = false;

    void Start();
    void Stop();
    // The hosts to probe; paused ones only when asked for.
    SweepPlan PlanSweep(bool withPaused = false) const;
    // The row the one-host cycle probes next, from the probe cursor on,
    // passing over paused hosts; none when every host is paused.
    std::optional<int> NextUnpausedRow(int from) const;
    // Whether any pause ended.
    bool EndDuePauses();
    void EndPause(int row, WallClock::time_point now);
    void TellPausedHosts(WallClock::time_point now);
    void SetPauseTimer();
    void ApplySweepResult(const SweepResult& result);
    // The date text of a batch's results, made once for each second.
    std::optional<std::pair<std::time_t, std::string>> batchDate_;
    const std::string& BatchDateText(std::time_t when);
    // A probe's outcome into its row, by the same rules for a tick and a sweep.
    // An outcome that does not count (a failure after a later request's
    // answer) joins the host's figures and its listeners only.
    void RecordProbe(int row, const EchoOutcome& outcome, WallClock::time_point sent, bool counted = true);
    void RecordReply(int row, const EchoOutcome& outcome);
    // Whether the failure raised the host's alarm.
    bool RecordFailure(int row, EchoStatus status);
    void RaiseAlarm(int row, const char* reason);
    void TellOutcome(int row, const EchoOutcome& outcome, WallClock::time_point sent, bool alarm, bool counted);
    void EndMonitoring(TrackingEnd why);
    // The rows whose address Resolve wrote a name over since they were
    // typed (an edit makes a row a new host), with the typed address: the
    // next Start keeps it as the host's address for the listeners.
    std::vector<std::pair<int, std::string>> ResolvedRows() const;
    void ReportChange(int row, HostEvent::Kind kind, const std::string& reason, const std::string& address);
    void AdvancePingRow();
    void AddHistoryEvent(const char* event);
    void AfterProbe(std::function<void()> command);
    void SaveEveryFile(const Report& report, const char* event);
    void EndProgram();
    void SaveHistoryAtOnce();
    // After an alarm's line: the file first, then its window, so that a
    // reader of the file is not kept waiting while the window paints.
    void SaveAndShowHistory();
    void SaveHostListAtOnce();
    void LoadHostList();
    void SaveHostList();
};

}  // namespace vigil
