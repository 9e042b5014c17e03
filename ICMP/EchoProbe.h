#pragma once

// The echo probe's interface, EchoProbe, and what one probe gives back.
#include <cstdint>
#include <string>

namespace vigil {

// Why the latest probe that failed got no reply. ConnectionRefused: a TCP
// target's port answered its connection request with a reset.
enum class EchoStatus { None = 0, NoEchoReply = 1, HostNotResolved = 2, ConnectionRefused = 3 };

// The host name that a numeric address without a reverse name resolves to.
inline constexpr char NameUnavailable[] = "Name unavailable";

// What one probe gives the probe cycle, as plain values, so that nothing
// reads the probe object after the probe's thread has handed it back.
struct EchoOutcome {
    bool replied = false;
    std::uint32_t roundTripTime = 0;  // milliseconds, when replied
    std::string hostName;             // HostName after the probe
    EchoStatus status = EchoStatus::None;
    std::uint32_t roundTripMicros = 0;  // the same time in microseconds
};

// The echo probe as the probe cycle and the settings use it. Probe may run
// on a worker thread; the caller never overlaps it with any other call.
class EchoProbe {
public:
    virtual ~EchoProbe() = default;
    // Writes HostName := host, pings, and reads back the outcome.
    virtual EchoOutcome Probe(const std::string& host) = 0;
    // Whether the probe in flight still waits for its name lookup, before
    // any request is sent; safe to ask from any thread.
    virtual bool LookingUp() const { return false; }
    // Called on the window's thread, never while a probe is in flight: the
    // commands that apply settings wait for the probe (CommandQueue).
    virtual void SetTimeOut(int milliseconds) = 0;
    // The time-out last set.
    virtual int TimeOut() const = 0;
    virtual void SetAlwaysResolve(bool on) = 0;
};

}  // namespace vigil
