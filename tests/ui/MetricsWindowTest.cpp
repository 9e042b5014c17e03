// The metrics as the settings dialog places them, in the program's windows,
// scraped over loopback inside the private network.
#include "MessageBoxAnswer.h"
#include "VigilHarness.h"

#include "Settings/Window/TSettingsFrm.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

using namespace vigil::test;
using vigil::SettingsValues;
using vigil::TSettingsFrm;

namespace {

// A socket bound to a free loopback port; listening, it holds the port.
class Port {
public:
    // The port is bound as port 0 on loopback, so the system picks a free one, and getsockname
    // reads back which one. A non-listening Port closes at once: the number is then free for the
    // program to bind, and nothing answers there until it does. A listening Port keeps the socket,
    // so any other bind to that port fails.
    explicit Port(bool listening)
    {
        sockaddr_in address{AF_INET, 0, {htonl(INADDR_LOOPBACK)}, {}};
        bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        // sin_port is in network byte order; ntohs gives the plain number that Address and Number
        // hand out.
        number_ = ntohs(address.sin_port);
        if (listening)
            listen(fd_, 1);
        else
            close(std::exchange(fd_, -1));
    }
    ~Port()
    {
        if (fd_ >= 0) close(fd_);
    }
    QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(number_); }
    int Number() const { return number_; }

private:
    // This is initialised in declaration order before the constructor body runs, so bind and
    // getsockname get an open socket.
    int fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int number_ = 0;
};

// The answer to GET path, whole; empty when nothing listens.
std::string Get(int port, const char* path)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{AF_INET, htons(static_cast<std::uint16_t>(port)), {htonl(INADDR_LOOPBACK)}, {}};
    std::string answer;
    // When nothing listens, connect fails and the answer stays empty. The tests use that empty
    // answer to tell that a listener has gone.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        // With Connection: close the server ends the stream after one answer, so the read loop
        // below ends instead of waiting for more.
        const std::string request = std::string("GET ") + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
        // MSG_NOSIGNAL keeps a peer that has already closed from raising SIGPIPE, which would end
        // the whole test process.
        send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char buffer[65536];
        // Reading goes on until recv returns 0 (closed) or less (error). The status line, headers
        // and body all land in one string, which is why the checks search it with Has.
        for (ssize_t got; (got = recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, std::size_t(got));
    }
    close(fd);
    return answer;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

class MetricsWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Each test slot gets a fresh harness, so the settings and listeners of one test do not carry
    // over to the next.
    void init() { vigil_ = std::make_unique<VigilHarness>(); }
    void cleanup() { vigil_.reset(); }

    // The box sits below the command's; Alt+M reaches it, Apply moves the
    // listener at once, a text that is no address is refused as a bad number
    // is (the listener stays), Default empties it, OK stores it.
    void altMReachesTheAddressAndApplyMovesTheListener()
    {
        StartMonitoring([](SettingsValues&) {});
        TSettingsFrm& dialog = Dialog();
        QLineEdit* box = dialog.MetricsAddress();
        // The label is found through its buddy, the link that lets the '&M' in its text move the
        // focus to the box on Alt+M.
        QLabel* label = nullptr;
        for (auto* each : dialog.findChildren<QLabel*>())
            if (each->buddy() == box) label = each;
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("&Metrics address:"));
        QVERIFY(label->geometry().top() > dialog.RunOnAlarm()->geometry().bottom());
        QVERIFY(dialog.rect().contains(box->geometry()));
        QCOMPARE(box->text(), QString());

        // Both ports are chosen free and left closed, so the program can bind either one, and Get
        // on them is empty until it does.
        const Port first(false), second(false);
        std::string served, movedFrom, movedTo, afterRefusal;
        SeenBox refused;
        WithDialog([&] {
            QTest::keyClick(&dialog, Qt::Key_M, Qt::AltModifier);
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box));
            QTest::keyClicks(box, first.Address());
            QCOMPARE(QString::fromStdString(vigil_->settings.MetricsAddress()), first.Address());
            ClickButton("Apply");
            // QTRY retries until the listener answers with the host's probe counter. The
            // assignment keeps the last answer in served for the checks made after the dialog
            // closes.
            QTRY_VERIFY(Has(served = Get(first.Number(), "/metrics"), "vigil_probes_total{address=\"10.0.0.1\""));
            // Selecting all first makes the typed text replace the old address rather than add to
            // it.
            box->selectAll();
            QTest::keyClicks(box, second.Address());
            ClickButton("Apply");
            QTRY_VERIFY(!(movedTo = Get(second.Number(), "/metrics")).empty());
            // This is read only after the second port answers, so an empty result shows the first
            // listener was closed and not merely slow.
            movedFrom = Get(first.Number(), "/metrics");
            box->selectAll();
            QTest::keyClicks(box, "9100");
            // This is set up before the click, because the modal box that Apply raises holds the
            // click until it is closed; the timer presses OK from within the box's own loop.
            AnswerNextBox(&refused, QMessageBox::Ok);
            ClickButton("Apply");
            QTRY_VERIFY(refused.seen);
            afterRefusal = Get(second.Number(), "/metrics");
            box->selectAll();
            QTest::keyClicks(box, second.Address());
            ClickButton("OK");  // acts once the tick in flight has ended
            QTRY_VERIFY(!dialog.isVisible());
        });
        QVERIFY(Has(served, "HTTP/1.1 200 OK"));
        QVERIFY(Has(served, "vigil_monitoring 1\n"));
        QVERIFY(Has(served, "vigil_hosts 1\n"));
        QVERIFY(Has(movedTo, "vigil_probes_total{address=\"10.0.0.1\""));
        QCOMPARE(movedFrom, std::string());
        QCOMPARE(refused.text, QStringLiteral("'9100' is not a valid address and port."));
        QVERIFY2(Has(afterRefusal, "HTTP/1.1 200 OK"), "a refused text leaves the listener where it was");
        // A fresh SettingsValues loaded from Vigil.cfg shows that OK wrote the address to disk,
        // not only to the live settings.
        SettingsValues stored;
        stored.LoadSettings((vigil_->Dir() / "Vigil.cfg").string());
        QCOMPARE(QString::fromStdString(stored.MetricsAddress()), second.Address());

        WithDialog([&] {
            // Default empties the box; Apply then closes the listener, so Get on the second port
            // becomes empty.
            ClickButton("Default");
            ClickButton("Apply");
        });
        QTRY_COMPARE(box->text(), QString());
        QTRY_COMPARE(Get(second.Number(), "/metrics"), std::string());
    }

    // A port held by another program: one box naming the address and the
    // reason, at start-up and at Apply, and monitoring goes on.
    void aPortInUseGivesOneBoxAndMonitoringGoesOn()
    {
        // A listening Port keeps the port bound, so the program's own bind there fails with the
        // system's "Address already in use" reason.
        const Port taken(true);
        // This is created before start-up, so the modal box shown at start is answered and counted
        // too.
        EveryBoxAnswered boxes;
        StartMonitoring([&](SettingsValues& s) { s.SetMetricsAddress(taken.Address().toStdString()); });
        const QString text = "Cannot serve the metrics at " + taken.Address() + ": Address already in use.";
        QTRY_COMPARE(boxes.Boxes().size(), std::size_t(1));
        QCOMPARE(boxes.Boxes()[0].text, text);
        const std::size_t probed = vigil_->probe.Probed().size();
        // More than three new probes after the box shows that monitoring carries on past the
        // failed listener.
        QTRY_VERIFY(vigil_->probe.Probed().size() > probed + 3);

        // Apply with the address unchanged tries the bind again, and it fails again, giving the
        // second box.
        WithDialog([&] { ClickButton("Apply"); });
        QTRY_COMPARE(boxes.Boxes().size(), std::size_t(2));
        QCOMPARE(boxes.Boxes()[1].text, text);
        const std::size_t later = vigil_->probe.Probed().size();
        QTRY_VERIFY(vigil_->probe.Probed().size() > later + 3);
        QCOMPARE(vigil_->Cell(Tries, 1), std::string("0"));
        // The extra wait with still two boxes shows one box per attempt, not one per monitoring
        // tick.
        QTest::qWait(100);
        QCOMPARE(boxes.Boxes().size(), std::size_t(2));
    }

private:
    std::unique_ptr<VigilHarness> vigil_;

    TSettingsFrm& Dialog() { return vigil_->Windows().SettingsFrm; }

    // The settings are written before Show so the program reads them when it starts. change runs
    // after the ping interval is set, so a test can override any value. The short interval makes
    // probes pile up within the QTRY waits.
    void StartMonitoring(const std::function<void(SettingsValues&)>& change)
    {
        vigil_->WriteSettings([&](SettingsValues& s) {
            s.SetPingInterval("25");
            change(s);
        });
        vigil_->probe.SetAnswer("10.0.0.1", FakeEchoProbe::Reply(3));
        vigil_->WriteHostList({{1, "10.0.0.1", "Zürich hall"}});
        vigil_->Show();
        vigil_->ClickStart();
    }

    // Opens the dialog with the main window's Settings button and runs the
    // steps in it; closes it afterwards if they left it open.
    void WithDialog(std::function<void()> steps)
    {
        // WhenModal is set up before the Settings click so the steps run once the dialog is shown;
        // ran lets QTRY wait until they have finished.
        bool ran = false;
        WhenModal(&Dialog(), [&ran, steps = std::move(steps)] {
            steps();
            ran = true;
        });
        vigil_->Click("Settings");
        QTRY_VERIFY(ran);
    }

    void ClickButton(const QString& caption)
    {
        // Ampersands are stripped, so "Apply" matches "&Apply". Every button that matches is
        // clicked; when none matches, nothing happens.
        for (auto* button : Dialog().findChildren<QPushButton*>())
            if (button->text().remove(QLatin1Char('&')) == caption) QTest::mouseClick(button, Qt::LeftButton);
    }
};

VIGIL_WINDOWS_TEST_MAIN(MetricsWindowTest)

#include "MetricsWindowTest.moc"
