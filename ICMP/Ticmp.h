#pragma once

#include "ICMP/EchoProbe.h"
#include "ICMP/EchoReply.h"
#include "ICMP/EchoSocket.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vigil {

class SocketEchoTransport;

// The program's only access to the network: resolves one host at a time
// and sends it one ICMP echo request, over IPv4 or IPv6. A failure to open
// the IPv4 echo service is fatal; without IPv6 an IPv6 host gets no reply.
// A failed probe is no error, status tells why.
class Ticmp : public EchoProbe {
public:
    explicit Ticmp(EchoSocketChoice sockets = EchoSocketChoice::DatagramFirst);
    ~Ticmp() override;
    Ticmp(const Ticmp&) = delete;
    Ticmp& operator=(const Ticmp&) = delete;

    const std::string& HostName() const { return hostName_; }
    void SetHostName(const std::string& name);
    std::int32_t Address() const { return address_; }
    void SetAddress(std::int32_t address);
    int TimeOut() const override { return timeOut_; }
    void SetTimeOut(int milliseconds) override { timeOut_ = milliseconds; }
    const std::string& HostIP() const { return hostIP_; }
    EchoStatus status() const { return status_; }
    bool AlwaysResolve() const { return alwaysResolve_; }
    void SetAlwaysResolve(bool on) override { alwaysResolve_ = on; }
    bool NeedsResolve() const { return needsResolve_; }
    EchoSocketKind SocketKind() const { return echo_->Kind(); }
    std::optional<EchoSocketKind> Ipv6SocketKind() const;

    // Resolves the host when needed and sends it one echo request. The
    // reply in ReplyBuffer, or nullptr with status set.
    const EchoReply* Ping();

    // The reply of the latest echo that got one.
    const EchoReply& ReplyBuffer() const { return reply_; }

    // A host written as a TCP target (ParseTcpTarget) is probed through its
    // port (ProbeTcp) instead of by echo; HostName and status stay as the
    // write of HostName left them.
    EchoOutcome Probe(const std::string& host) override;
    bool LookingUp() const override { return lookingUp_; }

    // The same sockets for a sweep, with the requests Ping sends. Ping and
    // Probe must not run while a sweep uses it.
    EchoTransport& Transport();

private:
    bool ResolveHost();
    std::chrono::milliseconds TimeOutLength() const;

    std::unique_ptr<EchoSocket> echo_;
    std::unique_ptr<EchoSocket> echo6_;  // none where the system has no IPv6
    std::unique_ptr<SocketEchoTransport> transport_;
    IpAddress target_;
    bool needsResolve_ = true;
    int timeOut_ = 3000;
    std::int32_t address_ = -1;
    std::string hostName_;
    std::string hostIP_;
    IpOptionInformation ipOptions_;
    std::array<std::uint8_t, EchoDataSize> request_;
    EchoReply reply_;
    EchoStatus status_ = EchoStatus::None;
    bool alwaysResolve_ = false;
    std::atomic<bool> lookingUp_ = false;
};

}  // namespace vigil
