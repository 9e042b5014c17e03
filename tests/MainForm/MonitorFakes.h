/*
 * Test doubles for the monitor: RecordingView stands in for the window and writes down each
 * request, and ScriptedProbe stands in for the echo probe and answers from per-host queues.
 * RecordingView also serves as its own ping timer, so interval changes land in the same record.
 * calls keeps the order of the requests that tests compare, while the flags and counters keep the
 * latest state of each. ScriptedProbe's static helpers build the outcomes that scripts hold.
 */
#pragma once

#include "ICMP/EchoProbe.h"
#include "MainForm/AlarmNotice.h"
#include "MainForm/QuietView.h"

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vigil::test {

// Records what the monitor asks of its window.
class RecordingView : public QuietView {
public:
    // Requests in the order made, as text such as "interval 1000"; only some overrides add to it.
    std::vector<std::string> calls;
    bool pingTimer = false, alarmTimer = false, running = false, buttonDown = false;
    bool busy = false, ended = false;
    // interval holds 50 until SetInterval is called.
    int interval = 50, historyShown = 0, beeps = 0, noticesWithdrawn = 0;
    std::vector<AlarmNotice> notices;
    // What Ask returns to every question.
    bool answer = true;
    std::vector<std::string> questions, findMessages;

    void ShowCurrentCell() override { calls.push_back("show cell"); }
    void SetRunningOptions(bool on) override { running = on; }
    void SetButtonDown(bool down) override { buttonDown = down; }
    void SetBusyCursor(bool on) override { busy = on; }
    // The view is the timer itself, so SetInterval and SetPingTimer calls made through it land on
    // these fields.
    IntervalTimer& PingTimer() override { return *this; }
    void SetInterval(int ms) override { interval = ms; calls.push_back("interval " + std::to_string(ms)); }
    void SetPingTimer(bool on) override { pingTimer = on; }
    void SetAlarmTimer(bool on) override { alarmTimer = on; calls.push_back(on ? "alarm on" : "alarm off"); }
    void SetHintDuration(int ms) override { calls.push_back("hint " + std::to_string(ms)); }
    void ShowHistory() override { ++historyShown; calls.push_back("show history"); }
    void SetHistoryRed() override { calls.push_back("history red"); }
    void Beep() override { ++beeps; }
    void AnnounceAlarm(const AlarmNotice& notice) override
    {
        calls.push_back("mark alarm");
        notices.push_back(notice);
    }
    void WithdrawAlarmNotices() override { ++noticesWithdrawn; }
    bool Ask(const std::string& question) override { questions.push_back(question); return answer; }
    void ShowFindMessage(const std::string& message) override { findMessages.push_back(message); }
    void EndProgram() override { ended = true; }
};

// Answers each host from its script, in turn; an unscripted probe fails
// with status 1.
class ScriptedProbe : public EchoProbe {
public:
    std::map<std::string, std::deque<EchoOutcome>> script;
    std::vector<std::string> probed;
    int timeOut = 3000;
    bool alwaysResolve = false;
    bool lookingUp = false;  // what LookingUp answers

    EchoOutcome Probe(const std::string& host) override
    {
        probed.push_back(host);
        // Indexing creates an empty queue for a host that was never scripted, which then fails
        // with NoEchoReply on every probe.
        auto& queue = script[host];
        if (queue.empty()) return EchoOutcome{false, 0, host, EchoStatus::NoEchoReply, 0};
        EchoOutcome outcome = queue.front();
        // The last entry is never popped, so a host repeats its final scripted result.
        if (queue.size() > 1) queue.pop_front();
        return outcome;
    }
    bool LookingUp() const override { return lookingUp; }
    void SetTimeOut(int ms) override { timeOut = ms; }
    int TimeOut() const override { return timeOut; }
    void SetAlwaysResolve(bool on) override { alwaysResolve = on; }

    static EchoOutcome Reply(std::uint32_t ms, std::string name, std::uint32_t micros = 0)
    {
        // micros defaults to ms times 1000, so Reply(3, ...) carries 3000.
        return {true, ms, std::move(name), EchoStatus::None, micros ? micros : ms * 1000};
    }
    static EchoOutcome Silent(std::string host) { return {false, 0, std::move(host), EchoStatus::NoEchoReply, 0}; }
    static EchoOutcome Unresolved(std::string host) { return {false, 0, std::move(host), EchoStatus::HostNotResolved, 0}; }
};

}  // namespace vigil::test
