#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace vigil {

class MonitorTable;
struct AlarmNotice;

// A host went down or came back, as the alarm command and the desktop are
// told of it.
struct HostEvent {
    enum Kind { Alarm, Recovery };
    Kind kind;
    // The address as the alarm named it, for a recovery too.
    std::string address;
    // The alarm's reason, or "Answering again".
    std::string reason;
    std::string location;
    std::string description;
    std::string comment;
    // The date-and-time text of the probe that raised the alarm or answered.
    std::string time;
};

inline constexpr const char* RecoveryReason = "Answering again";

// The event of a host's row, its time the row's probe date.
HostEvent MakeHostEvent(const MonitorTable& table, int row, HostEvent::Kind kind, std::string reason,
                        std::string address);

// What the desktop is told of a recovery: "Answering again: " and the
// address, with the row's texts as the alarm's notice has them.
AlarmNotice MakeRecoveryNotice(const HostEvent& event);

// Turns the probes' results into changes of each host's state since Start:
// an alarm is a change when the host has answered since its last alarm (or
// has had none since Start); a recovery is the first answer after an alarm.
// A host that stays down changes once, however often its alarm repeats.
// Hosts are known by the table's host keys.
class HostStateChanges {
public:
    // Start: every host begins answering, as far as changes go.
    void Reset() { down_.clear(); }
    // The host's alarm fired with the address as it stood; whether that
    // changes its state.
    bool Alarmed(std::uint64_t host, const std::string& address);
    // The host answered: the address its alarm named, when this is its
    // recovery.
    std::optional<std::string> Answered(std::uint64_t host);

private:
    std::map<std::uint64_t, std::string> down_;  // host, the address its alarm named
};

}  // namespace vigil
