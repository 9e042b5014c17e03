// Many echo requests in flight on the echo sockets at once, as a sweep
// sends them, against the hosts of the test network.
#include "ICMP/EchoSocket.h"
#include "ICMP/SocketEchoTransport.h"
#include "TestNetwork.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace vigil::test {
namespace {

using test::PrintTo;
using namespace std::chrono_literals;
using Clock = EchoTransport::Clock;
using Arrivals = std::vector<EchoArrival>;

constexpr std::uint16_t FirstSequence = 0xFFF0;  // sequences wrap past 65535 in the batches

EchoSocketChoice ChoiceOf(EchoSocketChoice choice)
{
    return choice;
}
template <class Case>
EchoSocketChoice ChoiceOf(const std::tuple<EchoSocketChoice, Case>& param)
{
    return std::get<0>(param);
}

// Both families' sockets of one kind, with the transport over them.
template <class Param>
class TransportTest : public ::testing::TestWithParam<Param> {
protected:
    void SetUp() override
    {
        VIGIL_REQUIRE_TEST_NETWORK();
        ipv4_.emplace(Choice(), IpFamily::V4);
        ipv6_.emplace(Choice(), IpFamily::V6);
        const auto kind = Choice() == EchoSocketChoice::RawOnly ? EchoSocketKind::Raw : EchoSocketKind::Datagram;
        ASSERT_EQ(ipv4_->Kind(), kind);
        ASSERT_EQ(ipv6_->Kind(), kind);
        const std::vector<std::uint8_t> data(EchoDataSize, 0xAA);
        transport_.emplace(*ipv4_, &*ipv6_, data, IpOptionInformation{64, 0, IpFlagDontFragment});
    }

    EchoSocketChoice Choice() const { return ChoiceOf(this->GetParam()); }

    std::uint16_t Identifier(const std::string& host) const
    {
        return (AddressOf(host).family == IpFamily::V6 ? ipv6_ : ipv4_)->Identifier();
    }

    // Everything that arrives until stop says so or the deadline has passed.
    template <class Stop>
    Arrivals CollectUntil(Clock::time_point deadline, Stop stop)
    {
        Arrivals all;
        while (Clock::now() < deadline && !stop(all)) {
            const Arrivals some = transport_->Wait(deadline, -1);
            all.insert(all.end(), some.begin(), some.end());
        }
        return all;
    }
    Arrivals CollectUntil(Clock::time_point deadline)
    {
        return CollectUntil(deadline, [](const Arrivals&) { return false; });
    }

    std::optional<EchoSocket> ipv4_;
    std::optional<EchoSocket> ipv6_;
    std::optional<SocketEchoTransport> transport_;
};

// The arrival that a sweep takes as the answer to the request of sequence to host.
bool Answers(const EchoArrival& arrival, const std::string& host, std::uint16_t sequence,
             EchoArrival::Kind kind = EchoArrival::Kind::Reply)
{
    return arrival.kind == kind && arrival.checksPassed && arrival.source == AddressOf(host) &&
           arrival.sequence == sequence;
}

std::size_t CountAnswers(const Arrivals& arrivals, const std::string& host, std::uint16_t first, int count)
{
    std::set<std::uint16_t> answered;
    for (const EchoArrival& arrival : arrivals)
        if (arrival.checksPassed && arrival.source == AddressOf(host) &&
            static_cast<std::uint16_t>(arrival.sequence - first) < count)
            answered.insert(arrival.sequence);
    return answered.size();
}

struct AnswerCase {
    const char* name;
    const char* host;
};

const AnswerCase answerCases[] = {
    {"Ipv4", host::Answer},
    {"Ipv6", host::Answer6},
    {"Ipv6LinkLocal", host::AnswerLinkLocal},
};

class EchoTransportAnswerTest : public TransportTest<std::tuple<EchoSocketChoice, AnswerCase>> {
protected:
    const AnswerCase& Case() const { return std::get<1>(GetParam()); }
};

TEST_P(EchoTransportAnswerTest, ReplyCarriesTheSequenceTheSourceAndTheSocketsIdentifier)
{
    const std::string host = Case().host;
    const Clock::time_point sent = Clock::now();
    ASSERT_TRUE(transport_->Send(AddressOf(host), 4321));

    const Arrivals arrivals = CollectUntil(sent + 5s, [](const Arrivals& some) { return !some.empty(); });

    ASSERT_EQ(arrivals.size(), 1u);
    const EchoArrival& reply = arrivals[0];
    EXPECT_TRUE(Answers(reply, host, 4321));
    EXPECT_EQ(reply.identifier, Identifier(host));
    EXPECT_GE(reply.arrived, sent);
    EXPECT_LE(reply.arrived, Clock::now());
}

TEST_P(EchoTransportAnswerTest, HundredRequestsInFlightAreAllAnswered)
{
    const std::string host = Case().host;
    constexpr int Requests = 100;
    for (int i = 0; i < Requests; ++i)
        ASSERT_TRUE(transport_->Send(AddressOf(host), static_cast<std::uint16_t>(FirstSequence + i))) << i;

    const Arrivals arrivals = CollectUntil(Clock::now() + 5s, [&](const Arrivals& some) {
        return CountAnswers(some, host, FirstSequence, Requests) == Requests;
    });

    EXPECT_EQ(CountAnswers(arrivals, host, FirstSequence, Requests), std::size_t{Requests});
    EXPECT_EQ(arrivals.size(), std::size_t{Requests});
}

// A sweep's replies wait in the receive buffer while nobody reads them.
TEST_P(EchoTransportAnswerTest, ReceiveBufferHoldsAWholeSweepOfReplies)
{
    const std::string host = Case().host;
    constexpr int Requests = SocketEchoTransport::QueuedReplies;
    for (int i = 0; i < Requests; ++i)
        ASSERT_TRUE(transport_->Send(AddressOf(host), static_cast<std::uint16_t>(FirstSequence + i))) << i;
    std::this_thread::sleep_for(1s);

    const Arrivals arrivals = CollectUntil(Clock::now() + 2s, [&](const Arrivals& some) {
        return CountAnswers(some, host, FirstSequence, Requests) == Requests;
    });

    EXPECT_EQ(CountAnswers(arrivals, host, FirstSequence, Requests), std::size_t{Requests});
}

VIGIL_FOR_BOTH_SOCKET_KINDS_AND(EchoTransportAnswerTest, answerCases);

using EchoTransportTest = TransportTest<EchoSocketChoice>;

TEST_P(EchoTransportTest, SilentHostGivesNothingAndTheWaitLastsToTheDeadline)
{
    ASSERT_TRUE(transport_->Send(AddressOf(host::Silent), 1));
    ASSERT_TRUE(transport_->Send(AddressOf(host::Silent6), 2));
    const Clock::time_point deadline = Clock::now() + 300ms;

    EXPECT_TRUE(transport_->Wait(deadline, -1).empty());
    EXPECT_GE(Clock::now(), deadline);
}

// A wait reads a socket only when its poll finds it ready: replies queued
// before the wait come at once, and come too when the deadline has already
// passed and no poll runs, so that none is read only after its deadline.
TEST_P(EchoTransportTest, RepliesQueuedBeforeTheWaitComeWhateverItsDeadline)
{
    const struct {
        const char* name;
        Clock::duration deadlineFromNow;
    } cases[] = {{"deadline to come", 20s}, {"deadline passed", -1ms}};
    std::uint16_t sequence = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(transport_->Send(AddressOf(host::Answer), sequence));
        ASSERT_TRUE(transport_->Send(AddressOf(host::Answer6), sequence + 1));
        std::this_thread::sleep_for(100ms);
        const Clock::time_point waited = Clock::now();

        const Arrivals arrivals = transport_->Wait(waited + c.deadlineFromNow, -1);

        EXPECT_LT(Clock::now() - waited, 1s);
        ASSERT_EQ(arrivals.size(), 2u);
        EXPECT_EQ(CountAnswers(arrivals, host::Answer, sequence, 1), 1u);
        EXPECT_EQ(CountAnswers(arrivals, host::Answer6, sequence + 1, 1), 1u);
        sequence += 2;
    }
}

// A wait whose replies wait for its end lasts to its deadline, and each
// reply it brings then carries when it came, not when it was read; so does
// one read long after it came.
TEST_P(EchoTransportTest, RepliesReadLateKeepTheTimeTheyCame)
{
    const struct {
        const char* host;
        std::chrono::milliseconds after;  // how long the host takes to answer
    } hosts[] = {
        {host::Answer, 0ms},
        {host::Slow, 50ms},
        {host::Answer6, 0ms},
        {host::Slow6, 50ms},
    };
    std::vector<Clock::time_point> sent;
    std::uint16_t sequence = 40;
    for (const auto& h : hosts) {
        sent.push_back(Clock::now());
        ASSERT_TRUE(transport_->Send(AddressOf(h.host), sequence++));
    }
    const Clock::time_point deadline = sent[0] + 500ms;
    Arrivals arrivals = transport_->Wait(deadline, -1, ReplyWake::AtEnd);
    EXPECT_GE(Clock::now(), deadline) << "a reply ended the wait";
    std::this_thread::sleep_for(200ms);
    for (const EchoArrival& arrival : transport_->Wait(Clock::now(), -1)) arrivals.push_back(arrival);

    for (std::size_t i = 0; i < std::size(hosts); ++i) {
        SCOPED_TRACE(hosts[i].host);
        const auto found = std::ranges::find_if(arrivals, [&](const EchoArrival& a) {
            return Answers(a, hosts[i].host, static_cast<std::uint16_t>(40 + i));
        });
        ASSERT_NE(found, arrivals.end());
        EXPECT_GE(found->arrived - sent[i], hosts[i].after);
        // Well before the first read, however busy the machine.
        EXPECT_LT(found->arrived, deadline - 100ms);
    }
}

TEST_P(EchoTransportTest, WakeDescriptorEndsTheWait)
{
    const int wake = eventfd(0, EFD_CLOEXEC);
    ASSERT_GE(wake, 0);
    const Clock::time_point deadline = Clock::now() + 20s;
    std::thread waker([wake] {
        std::this_thread::sleep_for(50ms);
        const std::uint64_t one = 1;
        EXPECT_EQ(write(wake, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    });

    EXPECT_TRUE(transport_->Wait(deadline, wake).empty());
    EXPECT_LT(Clock::now(), deadline);
    waker.join();
    close(wake);
}

// A raw socket sees every reply and error of the system: those of another
// socket's requests are not ours.
TEST_P(EchoTransportTest, AnotherSocketsRepliesAndErrorsAreNotReported)
{
    EchoSocket ipv4(GetParam());
    SocketEchoTransport other(ipv4, nullptr, std::vector<std::uint8_t>(EchoDataSize, 0xAA), {});
    ASSERT_NE(ipv4.Identifier(), ipv4_->Identifier());
    ASSERT_TRUE(other.Send(AddressOf(host::Answer), 1));
    ASSERT_TRUE(other.Send(AddressOf(host::Unreachable), 2));
    Arrivals theirs;
    for (const auto deadline = Clock::now() + 10s; theirs.size() < 2 && Clock::now() < deadline;)
        for (const EchoArrival& arrival : other.Wait(deadline, -1)) theirs.push_back(arrival);
    ASSERT_EQ(theirs.size(), 2u);
    // A request of its own on the socket, which a wait then reads.
    ASSERT_TRUE(transport_->Send(AddressOf(host::Silent), 3));

    EXPECT_TRUE(transport_->Wait(Clock::now(), -1).empty());
}

TEST_P(EchoTransportTest, DestinationWithoutASocketOrRefusedIsNotSent)
{
    EchoSocket ipv4(GetParam());
    SocketEchoTransport ipv4Only(ipv4, nullptr, {}, {});
    EXPECT_FALSE(ipv4Only.Send(AddressOf(host::Answer6), 1));
    EXPECT_FALSE(transport_->Send(AddressOf(host::AnswerBroadcast), 1));
    EXPECT_FALSE(transport_->Send(AddressOf(host::LinkLocalWithoutZone), 1));
}

VIGIL_FOR_BOTH_SOCKET_KINDS(EchoTransportTest);

// Hosts that forge the reply. The transport reports what passed its own
// checks (type, checksum, identifier), so that the sweep can check the
// sequence and the source; nothing is ever the reply itself.
struct ForgeryCase {
    const char* name;
    const char* host;
    const char* reportedSource;  // where a checked reply is reported from, nullptr for none
    std::uint16_t reportedSequenceOffset;
    bool failedReplyOnRaw;  // a raw socket reports the reply as failing its checks
};

const ForgeryCase forgeryCases[] = {
    {"WrongSequence", host::WrongSequence, host::WrongSequence, 1, false},
    {"WrongSource", host::WrongSource, "10.0.5.3", 0, false},
    {"WrongIdentifier", host::WrongIdentifier, nullptr, 0, false},
    {"BadChecksum", host::BadChecksum, nullptr, 0, true},
    {"Ipv6WrongSequence", host::WrongSequence6, host::WrongSequence6, 1, false},
    {"Ipv6WrongSource", host::WrongSource6, "fd00:0:0:5::3", 0, false},
    {"Ipv6WrongIdentifier", host::WrongIdentifier6, nullptr, 0, false},
    {"Ipv6BadChecksum", host::BadChecksum6, nullptr, 0, false},  // the kernel drops it
};

using EchoTransportForgeryTest = TransportTest<std::tuple<EchoSocketChoice, ForgeryCase>>;

TEST_P(EchoTransportForgeryTest, ForgedReplyIsNeverTheReply)
{
    const ForgeryCase& c = std::get<1>(GetParam());
    constexpr std::uint16_t Sequence = 777;
    ASSERT_TRUE(transport_->Send(AddressOf(c.host), Sequence));

    const Arrivals arrivals = CollectUntil(Clock::now() + 500ms);

    const auto is = [&](auto predicate) { return std::ranges::count_if(arrivals, predicate); };
    EXPECT_EQ(is([&](const EchoArrival& a) { return Answers(a, c.host, Sequence); }), 0);
    const std::uint16_t reportedSequence = Sequence + c.reportedSequenceOffset;
    const bool reported = c.reportedSource != nullptr;
    EXPECT_EQ(is([&](const EchoArrival& a) { return reported && Answers(a, c.reportedSource, reportedSequence); }),
              reported ? 1 : 0);
    const bool failed = c.failedReplyOnRaw && Choice() == EchoSocketChoice::RawOnly;
    EXPECT_EQ(is([&](const EchoArrival& a) { return !a.checksPassed && a.sequence == Sequence; }), failed ? 1 : 0);
    EXPECT_EQ(arrivals.size(), (reported ? 1u : 0u) + (failed ? 1u : 0u));
}

VIGIL_FOR_BOTH_SOCKET_KINDS_AND(EchoTransportForgeryTest, forgeryCases);

// Errors quoting our request, reported as their kind with the destination
// and the sequence of the request they quote.
const AnswerCase errorCases[] = {
    {"Unreachable", host::Unreachable},
    {"TimeExceeded", host::TimeExceeded},
    {"Ipv6Unreachable", host::Unreachable6},
    {"Ipv6TimeExceeded", host::TimeExceeded6},
};

class EchoTransportErrorTest : public EchoTransportAnswerTest {};

TEST_P(EchoTransportErrorTest, ErrorQuotesTheRequest)
{
    const std::string host = Case().host;
    ASSERT_TRUE(transport_->Send(AddressOf(host), 555));

    const Arrivals arrivals = CollectUntil(Clock::now() + 10s, [](const Arrivals& some) { return !some.empty(); });

    ASSERT_EQ(arrivals.size(), 1u);
    EXPECT_TRUE(Answers(arrivals[0], host, 555, EchoArrival::Kind::Error));
    EXPECT_EQ(arrivals[0].identifier, Identifier(host));
}

VIGIL_FOR_BOTH_SOCKET_KINDS_AND(EchoTransportErrorTest, errorCases);

// A ping socket reports an error to the next send and the next read once:
// neither the next request nor a reply queued before the error is lost.
TEST_P(EchoTransportTest, ErrorSpoilsNeitherTheNextSendNorTheNextRead)
{
    ASSERT_TRUE(transport_->Send(AddressOf(host::Unreachable), 1));
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(transport_->Send(AddressOf(host::Answer), 2));
    ASSERT_TRUE(transport_->Send(AddressOf(host::Unreachable), 3));
    std::this_thread::sleep_for(500ms);

    const Arrivals arrivals = transport_->Wait(Clock::now(), -1);

    const auto count = [&](const char* host, std::uint16_t sequence, EchoArrival::Kind kind) {
        return std::ranges::count_if(arrivals, [&](const EchoArrival& a) { return Answers(a, host, sequence, kind); });
    };
    EXPECT_EQ(arrivals.size(), 3u);
    EXPECT_EQ(count(host::Unreachable, 1, EchoArrival::Kind::Error), 1);
    EXPECT_EQ(count(host::Answer, 2, EchoArrival::Kind::Reply), 1);
    EXPECT_EQ(count(host::Unreachable, 3, EchoArrival::Kind::Error), 1);
}

}  // namespace
}  // namespace vigil::test
