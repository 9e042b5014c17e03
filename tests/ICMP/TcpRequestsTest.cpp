// The sweep's TCP connection requests on their own, in the test network.
#include "ICMP/Resolver.h"
#include "ICMP/TcpRequests.h"
#include "TestNetwork.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <poll.h>
#include <sys/resource.h>

#include <optional>

namespace vigil::test {
namespace {

using namespace std::chrono_literals;
using Kind = EchoArrival::Kind;

int OpenDescriptors()
{
    int count = 0;
    DIR* folder = ::opendir("/proc/self/fd");
    while (const dirent* entry = ::readdir(folder))
        if (entry->d_name[0] != '.') ++count;
    ::closedir(folder);
    return count - 1;  // the folder's own
}

IpAddress Address(const std::string& text)
{
    return NumericTarget(text).value();
}

// Polls the requests as the sweep does until an answer comes or the time is up.
std::vector<EchoArrival> Answers(TcpRequests& requests, std::chrono::milliseconds within)
{
    std::vector<pollfd> descriptors;
    std::vector<std::uint16_t> sequences;
    requests.AddDescriptors(descriptors, sequences);
    std::vector<EchoArrival> arrivals;
    ::poll(descriptors.data(), descriptors.size(), requests.AnswerWaiting() ? 0 : static_cast<int>(within.count()));
    requests.ReadAnswers(descriptors, sequences, arrivals);
    return arrivals;
}

// A reset is a refusal, not a silence; an ICMP error is no answer.
TEST(TcpRequestsTest, EachAnswerIsReportedAsWhatItWas)
{
    VIGIL_REQUIRE_TEST_NETWORK();
    struct Case {
        const char* address;
        int port;
        std::optional<Kind> kind;  // nothing: no answer in 300 ms
    };
    const Case cases[] = {
        {host::Answer, host::ListeningPort, Kind::Connected},
        {host::Answer, host::ClosedPort, Kind::Refused},
        {host::Answer6, host::ClosedPort, Kind::Refused},
        {host::TcpReject, host::ListeningPort, Kind::Unanswered},
        {host::TcpDrop, host::ListeningPort, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.address << " port " << c.port);
        TcpRequests requests;
        ASSERT_EQ(requests.Start(Address(c.address), static_cast<std::uint16_t>(c.port), 7), ConnectStart::Made);
        std::vector<EchoArrival> arrivals;
        for (int i = 0; i < 3 && arrivals.empty(); ++i) arrivals = Answers(requests, 100ms);
        ASSERT_EQ(arrivals.size(), c.kind ? 1u : 0u);
        if (!c.kind) continue;
        EXPECT_EQ(arrivals[0].kind, *c.kind);
        EXPECT_EQ(arrivals[0].sequence, 7);
        EXPECT_EQ(AddressText(arrivals[0].source), c.address);
        EXPECT_TRUE(arrivals[0].checksPassed);
    }
}

// 50 requests to a host that drops them, all abandoned at their deadline:
// none is left to wait on, and no descriptor stays open.
TEST(TcpRequestsTest, AbandonedRequestsLeaveNoDescriptorOpen)
{
    VIGIL_REQUIRE_TEST_NETWORK();
    const int before = OpenDescriptors();
    TcpRequests requests;
    for (std::uint16_t sequence = 0; sequence < 50; ++sequence)
        ASSERT_EQ(requests.Start(Address(host::TcpDrop), host::ListeningPort, sequence), ConnectStart::Made);
    EXPECT_EQ(OpenDescriptors(), before + 50);
    EXPECT_TRUE(Answers(requests, 100ms).empty());
    for (std::uint16_t sequence = 0; sequence < 50; ++sequence) requests.Abandon(sequence);
    std::vector<pollfd> descriptors;
    std::vector<std::uint16_t> sequences;
    requests.AddDescriptors(descriptors, sequences);
    EXPECT_TRUE(descriptors.empty());
    EXPECT_EQ(OpenDescriptors(), before);
}

// At the open-files limit a request is not made, and says so, so that its
// host can wait for a descriptor instead of failing; once one is free it is.
TEST(TcpRequestsTest, AtTheOpenFilesLimitARequestWaitsForADescriptor)
{
    VIGIL_REQUIRE_TEST_NETWORK();
    rlimit limit;
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlimit saved = limit;
    // Room for two descriptors above the highest open now.
    int highest = 0;
    DIR* folder = ::opendir("/proc/self/fd");
    while (const dirent* entry = ::readdir(folder))
        if (entry->d_name[0] != '.') highest = std::max(highest, std::atoi(entry->d_name));
    ::closedir(folder);
    limit.rlim_cur = static_cast<rlim_t>(highest) + 3;
    TcpRequests requests;
    const auto start = [&requests](std::uint16_t sequence) {
        return requests.Start(Address(host::TcpDrop), host::ListeningPort, sequence);
    };
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    // The free numbers below the highest fill first.
    const int most = highest + 3;
    std::uint16_t made = 0;
    while (made < most && start(made) == ConnectStart::Made) ++made;
    const ConnectStart full = start(made);
    requests.Abandon(0);
    const ConnectStart freed = start(made);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_GE(made, 2);
    EXPECT_LT(made, most);
    EXPECT_EQ(full, ConnectStart::NoDescriptor);
    EXPECT_EQ(freed, ConnectStart::Made);
}

}  // namespace
}  // namespace vigil::test
