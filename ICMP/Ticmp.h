#pragma once

#include "ICMP/EchoProbe.h"
#include "ICMP/EchoReplyRecord.h"
#include "ICMP/EchoSocket.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vigil {

// The program's only access to the network: resolves one host at a time
// and sends it one ICMP echo request. A failure to open the echo service
// is fatal; a failed probe is no error, status tells why.
class Ticmp : public EchoProbe {
public:
    static constexpr int NoEchoReply = 1;
    static constexpr int HostNotResolved = 2;

    explicit Ticmp(EchoSocketChoice sockets = EchoSocketChoice::DatagramFirst);
    ~Ticmp() override;
    Ticmp(const Ticmp&) = delete;
    Ticmp& operator=(const Ticmp&) = delete;

    const std::string& HostName() const { return hostName_; }
    void SetHostName(const std::string& name);
    std::int32_t Address() const { return address_; }
    void SetAddress(std::int32_t address);
    int TimeOut() const { return timeOut_; }
    void SetTimeOut(int milliseconds) override { timeOut_ = milliseconds; }
    const std::string& HostIP() const { return hostIP_; }
    void SetHostIP(const std::string& text) { hostIP_ = text; }
    int EchoReplySize() const { return echoReplySize_; }
    void SetEchoReplySize(int size) { echoReplySize_ = size; }
    int EchoRequestSize() const { return echoRequestSize_; }
    void SetEchoRequestSize(int size) { echoRequestSize_ = size; }
    int status() const { return status_; }
    void SetStatus(int value) { status_ = value; }
    bool AlwaysResolve() const { return alwaysResolve_; }
    void SetAlwaysResolve(bool on) override { alwaysResolve_ = on; }
    bool NeedsResolve() const { return needsResolve_; }
    std::uint32_t ReplyCount() const { return replyCount_; }
    EchoSocketKind SocketKind() const { return echo_->Kind(); }

    // Resolves the host when needed and sends it one echo request. The
    // reply record in ReplyBuffer, or nullptr with status set.
    const EchoReplyRecord* Ping();

    // The reply record of the latest echo, followed by the echoed data.
    const EchoReplyRecord* ReplyBuffer() const;

    EchoOutcome Probe(const std::string& host) override;

private:
    bool ResolveHost();

    std::unique_ptr<EchoSocket> echo_;
    std::uint32_t replyCount_ = 0;
    bool needsResolve_ = true;
    int timeOut_ = 3000;
    std::int32_t address_ = -1;
    std::string hostName_;
    std::string hostIP_;
    IpOptionInformation ipOptions_;
    std::unique_ptr<std::uint8_t[]> replyData_;
    int echoReplySize_ = 0;
    int echoRequestSize_ = 0;
    std::unique_ptr<std::uint8_t[]> requestBuffer_;
    std::unique_ptr<std::byte[]> replyBuffer_;
    std::size_t requestCapacity_ = 0;
    std::size_t replyCapacity_ = 0;
    int status_ = 0;
    bool alwaysResolve_ = false;
};

}  // namespace vigil
