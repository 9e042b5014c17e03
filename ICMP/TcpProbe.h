#pragma once

#include "ICMP/EchoProbe.h"
#include "ICMP/TcpTarget.h"

#include <atomic>
#include <chrono>

namespace vigil {

// Probes a host that may drop echo requests through one of its TCP ports:
// resolves the host as the echo probe does, asks for a connection without
// blocking and waits for it until the one deadline timeOut after the
// request, then closes it at once with a reset, so that no data goes and
// no socket stays behind. Needs no privilege.
//
// The outcome: an established connection replies, with the time from the
// request to the connection in whole milliseconds; a reset refuses
// (ConnectionRefused); no answer in time, or an ICMP error to the request,
// gives NoEchoReply; a name not found HostNotResolved. The host name is
// the resolved name with the port, or NameUnavailable for an address
// without a registered name. lookingUp holds true while the name lookup runs.
EchoOutcome ProbeTcp(const TcpTarget& target, std::chrono::milliseconds timeOut, std::atomic<bool>& lookingUp);

}  // namespace vigil
