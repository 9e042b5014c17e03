// The metrics server as a client meets it, over loopback.
#include "Metrics/MetricsServer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace vigil {
namespace {

using Clock = std::chrono::steady_clock;
// The one body the test server's callback returns; tests compare whole bodies and Content-Length
// against it, so its exact bytes and size matter.
const std::string Body = "# HELP vigil_monitoring x\n# TYPE vigil_monitoring gauge\nvigil_monitoring 1\n";

// A blocking TCP client for one loopback connection; it records whether connect succeeded rather
// than failing, so tests can also assert on a refused connection.
class Client {
public:
    explicit Client(int port, int family = AF_INET)
    {
        fd_ = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_storage address{};
        socklen_t length;
        if (family == AF_INET) {
            auto& v4 = reinterpret_cast<sockaddr_in&>(address);
            // Aggregate initialisation fills sockaddr_in in member order: the family, the port in
            // network byte order, the loopback address and zeroed padding.
            v4 = {AF_INET, htons(static_cast<std::uint16_t>(port)), {htonl(INADDR_LOOPBACK)}, {}};
            length = sizeof v4;
        } else {
            auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
            v6.sin6_family = AF_INET6;
            v6.sin6_port = htons(static_cast<std::uint16_t>(port));
            v6.sin6_addr = in6addr_loopback;
            length = sizeof v6;
        }
        // connect may fail when the server refuses or its backlog is full; the result is kept
        // rather than asserted so the seventeenth-connection test can accept either outcome.
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0;
    }
    ~Client() { close(fd_); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool Connected() const { return connected_; }
    // MSG_NOSIGNAL stops a send to a peer that has already closed from raising SIGPIPE and ending
    // the test process; a short write fails the test, though ASSERT returns only from Send itself.
    void Send(const std::string& bytes) { ASSERT_EQ(send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size())); }

    // What arrives until the server closes, or until the time is up.
    std::string Receive(std::chrono::milliseconds patience = std::chrono::seconds(30))
    {
        std::string received;
        const auto end = Clock::now() + patience;
        while (Clock::now() < end) {
            pollfd ready{fd_, POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            // poll waits at most the time left, plus one millisecond so that a remainder under a
            // millisecond does not become a zero timeout that returns at once; a timeout or error
            // ends the loop with closed_ still false.
            if (poll(&ready, 1, static_cast<int>(left.count()) + 1) <= 0) break;
            char buffer[65536];
            const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
            // Zero means the server closed in order and a negative value means a reset or error;
            // both count as closed, which is what the idle and oversized-request tests check.
            if (got <= 0) {
                closed_ = true;
                break;
            }
            received.append(buffer, static_cast<std::size_t>(got));
        }
        return received;
    }
    bool Closed() const { return closed_; }

private:
    int fd_;
    bool connected_ = false;
    bool closed_ = false;
};

std::string Request(const std::string& method, const std::string& path, const std::string& extra = {})
{
    // Connection: close asks the server to close after answering, which lets Receive end on the
    // close instead of waiting out its patience; extra headers go before the blank line that ends
    // the head.
    return method + " " + path + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n" + extra + "\r\n";
}

// Everything before the first CRLF; for an empty response find gives npos, and substr returns the
// whole, empty string.
std::string StatusLine(const std::string& response) { return response.substr(0, response.find("\r\n")); }

std::string BodyOf(const std::string& response)
{
    const auto end = response.find("\r\n\r\n");
    // The body starts four bytes after the first blank line; with no blank line, as in an empty
    // response, the body is empty.
    return end == std::string::npos ? std::string() : response.substr(end + 4);
}

// A port that nothing in this network namespace holds.
int FreePort()
{
    // Binding port 0 lets the kernel choose a free loopback port, which getsockname reads back;
    // closing the socket lets the test bind that port itself.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{AF_INET, 0, {htonl(INADDR_LOOPBACK)}, {}};
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

ListenAddress At(int port, const std::string& host = "127.0.0.1")
{
    // The test relies on the parse succeeding; bracketed IPv6 such as [::1] is passed as the host
    // below.
    return *ParseMetricsAddress(host + ":" + std::to_string(port));
}

class MetricsServerTest : public testing::Test {
protected:
    // Members initialise in declaration order, so the port is chosen before the server binds to
    // it.
    int port = FreePort();
    MetricsServer server{At(port), [] { return Body; }};
};

TEST_F(MetricsServerTest, AnswersItsTwoPathsAndRefusesTheRest)
{
    const struct {
        std::string request;
        const char* status;
        const char* header;  // a line the answer carries
        std::string body;    // what the body holds
    } cases[] = {
        {Request("GET", "/metrics"), "HTTP/1.1 200 OK", "Content-Type: text/plain; version=0.0.4; charset=utf-8", Body},
        {Request("GET", "/"), "HTTP/1.1 200 OK", "Content-Type: text/html; charset=utf-8", "<a href=\"/metrics\">"},
        {Request("GET", "/metrics/"), "HTTP/1.1 404 Not Found", "", ""},
        {Request("GET", "/favicon.ico"), "HTTP/1.1 404 Not Found", "", ""},
        {Request("POST", "/metrics", "Content-Length: 3\r\n") + "a=b", "HTTP/1.1 405 Method Not Allowed", "Allow: GET, HEAD", ""},
        {Request("DELETE", "/"), "HTTP/1.1 405 Method Not Allowed", "", ""},
    };
    // Each case uses a fresh connection, because every request asks the server to close after
    // answering.
    for (const auto& c : cases) {
        Client client(port);
        ASSERT_TRUE(client.Connected());
        client.Send(c.request);
        const std::string response = client.Receive();
        EXPECT_EQ(StatusLine(response), c.status) << c.request;
        // An empty header still matches a bare CRLF, and an empty body matches at position 0, so
        // cases with "" check only the status line.
        EXPECT_NE(response.find(std::string(c.header) + "\r\n"), std::string::npos) << c.request << response;
        EXPECT_NE(BodyOf(response).find(c.body), std::string::npos) << c.request << response;
    }
}

TEST_F(MetricsServerTest, HeadGivesTheHeadersWithoutTheBody)
{
    Client client(port);
    client.Send(Request("HEAD", "/metrics"));
    const std::string response = client.Receive();
    EXPECT_EQ(StatusLine(response), "HTTP/1.1 200 OK");
    // HEAD must still announce the GET body's length, here Body.size() bytes, while sending
    // nothing after the blank line.
    EXPECT_NE(response.find("Content-Length: " + std::to_string(Body.size()) + "\r\n"), std::string::npos) << response;
    EXPECT_EQ(BodyOf(response), "");
}

// A request whose line and headers pass 8 KiB is refused; one well below
// it is answered.
TEST_F(MetricsServerTest, AHeaderOfNineKibibytesIsRefused)
{
    const struct {
        std::size_t fill;
        bool answered;
    } cases[] = {{4 * 1024, true}, {9 * 1024, false}, {64 * 1024, false}};
    for (const auto& c : cases) {
        Client client(port);
        client.Send(Request("GET", "/metrics", "X-Fill: " + std::string(c.fill, 'x') + "\r\n"));
        const std::string response = client.Receive();
        EXPECT_EQ(StatusLine(response) == "HTTP/1.1 200 OK", c.answered) << c.fill << ": " << StatusLine(response);
        EXPECT_TRUE(client.Closed());
    }
}

// Sixteen idle connections take every place: the seventeenth is not served
// while they stay, and is served (or was refused) once one has gone.
TEST_F(MetricsServerTest, ASeventeenthConnectionWaitsOrIsRefused)
{
    std::vector<std::unique_ptr<Client>> idle;
    // ServerLimits::Connections clients that send nothing hold every place.
    for (unsigned i = 0; i < ServerLimits::Connections; ++i) {
        idle.push_back(std::make_unique<Client>(port));
        ASSERT_TRUE(idle.back()->Connected());
    }
    Client seventeenth(port);
    if (seventeenth.Connected()) seventeenth.Send(Request("GET", "/metrics"));
    // The seventeenth waits one second; a 200 within it would mean more connections than the limit
    // were served.
    const std::string early = seventeenth.Receive(std::chrono::seconds(1));
    EXPECT_EQ(early.find("200 OK"), std::string::npos) << "served beside sixteen others";
    // If the server closed or refused it, the test ends here; otherwise it is still waiting for a
    // place.
    if (seventeenth.Closed() || !seventeenth.Connected()) return;  // refused
    // Destroying the last idle client closes its socket, which frees a place for the waiting
    // connection.
    idle.pop_back();
    EXPECT_EQ(StatusLine(seventeenth.Receive()), "HTTP/1.1 200 OK") << "served once a place was free";
}

TEST_F(MetricsServerTest, AnIdleConnectionIsClosedAfterTenSeconds)
{
    Client client(port);
    ASSERT_TRUE(client.Connected());
    const auto start = Clock::now();
    // Sends nothing and waits up to 30 s; the server should close first without writing anything.
    EXPECT_EQ(client.Receive(), "");
    EXPECT_TRUE(client.Closed()) << "still open after 30 s";
    // Allows 500 ms of slack below ServerLimits::IdleSeconds for timer granularity.
    EXPECT_GE(Clock::now() - start, std::chrono::seconds(ServerLimits::IdleSeconds) - std::chrono::milliseconds(500));
}

TEST(MetricsEndpoint, MovesItsListenerAndSaysWhyAnAddressCannotBeServed)
{
    MetricsEndpoint endpoint([] { return Body; });
    const int first = FreePort();
    endpoint.MoveTo(At(first));
    const MetricsServer* serving = endpoint.Server();
    // Moving to the address already served must keep the same MetricsServer object, which is
    // checked by pointer identity.
    endpoint.MoveTo(At(first));
    EXPECT_EQ(endpoint.Server(), serving) << "the same address keeps its listener";

    const int second = FreePort();
    // A new address, IPv6 loopback on another port, replaces the listener, so the first port stops
    // accepting.
    endpoint.MoveTo(At(second, "[::1]"));
    EXPECT_FALSE(Client(first).Connected()) << "the old listener is closed";
    Client client(second, AF_INET6);
    client.Send(Request("GET", "/metrics"));
    EXPECT_EQ(BodyOf(client.Receive()), Body);

    const int taken = FreePort();
    // A second server holding this port makes the endpoint's bind fail with "Address already in
    // use".
    MetricsServer other(At(taken), [] { return std::string(); });
    try {
        endpoint.MoveTo(At(taken));
        ADD_FAILURE() << "bound a port in use";
    } catch (const MetricsServeError& e) {
        // The message names the address and the system's error text; after the failure the
        // endpoint has no server, and the earlier [::1] listener is gone as well.
        EXPECT_EQ(e.what(), "Cannot serve the metrics at 127.0.0.1:" + std::to_string(taken) + ": Address already in use");
    }
    EXPECT_EQ(endpoint.Server(), nullptr);
    EXPECT_FALSE(Client(second, AF_INET6).Connected());

    // An empty optional means serving nothing and leaves Server() null.
    endpoint.MoveTo(std::nullopt);
    EXPECT_EQ(endpoint.Server(), nullptr);
}

}  // namespace
}  // namespace vigil
