/*
 * Checks the program's status icon as a desktop panel uses it. A watcher of the test's own takes
 * the item's registration, and a second connection named "panel" reads the item's properties,
 * tooltip, pictures and menu layout over the session bus. It also calls Activate, ContextMenu and
 * menu events. Call always talks to the most recently registered item. Run with a flag, the same
 * binary becomes a second process on a fresh bus with no watcher, where the icon must stay out of
 * any panel and print nothing.
 */
#include "StatusNotifierWatcher.h"
#include "VigilHarness.h"

#include "MainForm/Window/PanelIcon.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QProcess>
#include <QTest>
#include <QToolButton>

#include <cstring>
#include <memory>
#include <set>

using namespace vigil::test;

namespace {

const QString ItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString MenuInterface = QStringLiteral("com.canonical.dbusmenu");
const char* const WithoutWatcher = "--without-watcher";

// What a panel reads of an item.
struct ItemToolTip {
    QString title;
    QString text;
};

struct MenuEntry {
    int id;
    QString label;
};

QDBusArgument ArgumentOf(const QVariant& value)
{
    // Property values arrive wrapped in a QDBusVariant, while layout children come already
    // unwrapped; this accepts both.
    const QVariant inner = value.canConvert<QDBusVariant>() ? value.value<QDBusVariant>().variant() : value;
    return inner.value<QDBusArgument>();
}

// The item's pictures, each its size and its pixels.
QByteArray ReadPixmaps(const QDBusArgument& argument)
{
    QByteArray all;
    argument.beginArray();
    while (!argument.atEnd()) {
        int width = 0, height = 0;
        QByteArray pixels;
        argument.beginStructure();
        argument >> width >> height >> pixels;
        argument.endStructure();
        // Each picture becomes "WxH:" followed by its pixel bytes, so two results are equal only
        // when every size and pixel matches; the result serves as a key, not as an image.
        all += QByteArray::number(width) + "x" + QByteArray::number(height) + ":" + pixels;
    }
    argument.endArray();
    return all;
}

ItemToolTip ReadToolTip(const QDBusArgument& argument)
{
    ItemToolTip toolTip;
    QString iconName;
    argument.beginStructure();
    argument >> iconName;
    // The tooltip's pictures sit between the icon name and the title; they are read only to step
    // past them.
    ReadPixmaps(argument);
    argument >> toolTip.title >> toolTip.text;
    argument.endStructure();
    return toolTip;
}

void ReadLayout(const QDBusArgument& argument, std::vector<MenuEntry>& entries)
{
    int id = 0;
    QVariantMap properties;
    argument.beginStructure();
    argument >> id >> properties;
    // Every node, the root included, is added before its children, depth first; the root has no
    // label, and the caller drops it.
    entries.push_back({id, properties.value(QStringLiteral("label")).toString()});
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        ReadLayout(ArgumentOf(child.variant()), entries);
    }
    argument.endArray();
    argument.endStructure();
}

// The second process: the program's windows on a bus without a watcher.
// It prints nothing; its status says whether the icon stayed out of sight.
int RunWithoutWatcher(int argc, char** argv)
{
    vigil::VigilApplication app(argc, argv);
    VigilHarness vigil;
    vigil.WriteHostList({{1, "10.0.0.1"}});
    vigil.Main().show();
    // Exit codes: 2 when the window is never exposed, 3 when the tooltip never reports the one
    // host answering, 4 when the icon reached a panel or a tray is available, 0 otherwise.
    if (!QTest::qWaitForWindowExposed(&vigil.Main())) return 2;
    vigil.Main().StartButton()->click();
    auto& icon = *vigil.Main().StatusIcon();
    if (!QTest::qWaitFor([&] { return icon.Tray().toolTip() == QStringLiteral("Vigil: 1 host answering"); })) return 3;
    vigil.Main().StartButton()->click();
    QTest::qWait(200);
    return icon.InPanel() || QSystemTrayIcon::isSystemTrayAvailable() ? 4 : 0;
}

}  // namespace

// The icon as a desktop's panel sees it: on a private X display and a
// private session bus with a status notifier watcher of the test's own.
class PanelIconBusTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Before any icon is made: Qt looks for the watcher once.
        watcher_ = std::make_unique<StatusNotifierWatcher>();
        QVERIFY(watcher_->Registered());
        // A separate connection, so the calls reach the item as they would from another client.
        reader_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("panel")));
        QVERIFY(reader_->isConnected());
    }

    void cleanupTestCase()
    {
        // The reader is dropped before its named connection is closed, and the watcher goes last.
        reader_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("panel"));
        watcher_.reset();
    }

    void init()
    {
        // Items registered by earlier tests may remain, so each test counts from this number.
        itemsBefore_ = watcher_->Items().size();
        vigil_ = std::make_unique<VigilHarness>();
    }

    void cleanup() { vigil_.reset(); }

    void theIconRegistersAndReportsEachState()
    {
        // Nine tries let a failure show as failing before it alarms; setting tries to 0 later
        // turns that same failure into the alarm.
        vigil_->WriteSettings([](vigil::SettingsValues& s) { s.SetPingInterval("20"); s.SetTries("9"); });
        vigil_->WriteHostList({{1, "10.0.0.1"}, {2, "10.0.0.2"}});
        Show();
        QVERIFY(vigil_->Main().StatusIcon()->InPanel());
        QTRY_COMPARE(watcher_->Items().size(), itemsBefore_ + 1);
        QCOMPARE(Property("Title").toString(), QStringLiteral("Vigil"));
        QCOMPARE(Property("Status").toString(), QStringLiteral("Active"));

        std::set<QByteArray> pictures;
        Expect("Vigil: stopped", pictures);
        vigil_->ClickStart();
        Expect("Vigil: 2 hosts answering", pictures);
        vigil_->probe.SetAnswer("10.0.0.2", FakeEchoProbe::Failure(1));
        Expect("Vigil: 1 of 2 hosts failing", pictures);
        vigil_->settings.SetTries("0");
        Expect("Vigil: alarm: No response from 10.0.0.2", pictures);
        vigil_->ClickStart();
        QTRY_COMPARE(ToolTip().title, QStringLiteral("Vigil: stopped"));
        // Stopped, answering, failing and alarm each had a picture of their own; stopping again
        // returns to a picture already seen.
        QCOMPARE(pictures.size(), std::size_t(4));
        QVERIFY(pictures.count(Pixmaps()));
    }

    void aClickInThePanelBringsTheWindowBack()
    {
        Show();
        QTRY_COMPARE(watcher_->Items().size(), itemsBefore_ + 1);
        vigil_->Main().hide();
        // ContextMenu must not bring the window back; only Activate does.
        Call(ItemInterface, "ContextMenu", {0, 0});
        QTest::qWait(50);
        QVERIFY(!vigil_->Main().isVisible());
        Call(ItemInterface, "Activate", {0, 0});
        QTRY_VERIFY(vigil_->Main().isVisible());
        QVERIFY(!vigil_->Main().isMinimized());
    }

    void theMenuReachesThePanel()
    {
        Show();
        QTRY_COMPARE(watcher_->Items().size(), itemsBefore_ + 1);
        const QString menuPath = Property("Menu").value<QDBusObjectPath>().path();
        // Arguments are parent id 0, depth -1 for the whole tree and no property names to filter;
        // the reply's second argument is the layout, after the revision.
        const QDBusMessage layout = Call(MenuInterface, "GetLayout", {0, -1, QStringList()}, menuPath);
        QCOMPARE(layout.type(), QDBusMessage::ReplyMessage);
        std::vector<MenuEntry> entries;
        ReadLayout(ArgumentOf(layout.arguments().at(1)), entries);
        QStringList labels;
        int showHistory = -1;
        for (const MenuEntry& entry : entries) {
            if (!entry.label.isEmpty()) labels << entry.label;
            if (entry.label == QStringLiteral("Show history")) showHistory = entry.id;
        }
        QCOMPARE(labels, (QStringList{"Start monitoring", "_Silence alarm", "Show history", "Exit"}));

        QVERIFY(!vigil_->Windows().HistoryFrm.isVisible());
        // Event takes the entry's id, the event name, a data variant and a timestamp.
        Call(MenuInterface, "Event", {showHistory, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u},
             menuPath);
        QTRY_VERIFY(vigil_->Windows().HistoryFrm.isVisible());
    }

    void withoutAWatcherAnotherProcessPrintsNothing()
    {
        QProcess bus;
        bus.start("dbus-daemon", {"--session", "--print-address", "--nofork"});
        QVERIFY2(bus.waitForReadyRead(10000), "dbus-daemon (Debian package dbus) did not start");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // dbus-daemon prints its address as its first line; the child sees only this bus, where no
        // watcher runs.
        environment.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromLatin1(bus.readLine()).trimmed());
        QProcess program;
        program.setProcessEnvironment(environment);
        // Runs this same binary in the mode that main picks for the flag.
        program.start(QCoreApplication::applicationFilePath(), {WithoutWatcher});
        QVERIFY(program.waitForFinished(30000));
        bus.terminate();
        bus.waitForFinished();
        QCOMPARE(program.readAllStandardError(), QByteArray());
        QCOMPARE(program.readAllStandardOutput(), QByteArray());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

private:
    std::unique_ptr<StatusNotifierWatcher> watcher_;
    std::unique_ptr<QDBusConnection> reader_;
    std::unique_ptr<VigilHarness> vigil_;
    std::size_t itemsBefore_ = 0;

    // Shown as the program shows it; without a window manager no window is
    // made active.
    void Show()
    {
        vigil_->Main().show();
        QVERIFY(QTest::qWaitForWindowExposed(&vigil_->Main()));
    }

    QDBusMessage Call(const QString& interface, const char* method, const QVariantList& arguments,
                      const QString& path = {})
    {
        // The item that registered last, the one this test's window made.
        const auto [service, itemPath] = watcher_->Items().back();
        QDBusMessage message =
            QDBusMessage::createMethodCall(service, path.isEmpty() ? itemPath : path, interface, method);
        message.setArguments(arguments);
        // The item answers from the window thread: wait with its events running.
        QDBusPendingCall call = reader_->asyncCall(message);
        // On timeout an error message is returned instead, which then fails the caller's
        // comparisons.
        if (!QTest::qWaitFor([&] { return call.isFinished(); }, 10000))
            return QDBusMessage::createError(QStringLiteral("app.vigil.Test.NoAnswer"), QStringLiteral("no answer in 10 s"));
        return call.reply();
    }

    QVariant Property(const char* name)
    {
        const QDBusMessage reply =
            Call("org.freedesktop.DBus.Properties", "Get", {ItemInterface, QString::fromLatin1(name)});
        // When the reply carries no QDBusVariant, as after an error, the result is an empty
        // QVariant.
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }

    ItemToolTip ToolTip() { return ReadToolTip(ArgumentOf(Property("ToolTip"))); }
    QByteArray Pixmaps() { return ReadPixmaps(ArgumentOf(Property("IconPixmap"))); }

    // The panel reads the tooltip, and a picture no other state had.
    void Expect(const char* toolTip, std::set<QByteArray>& pictures)
    {
        QTRY_COMPARE(ToolTip().title, QString::fromUtf8(toolTip));
        const QByteArray picture = Pixmaps();
        QVERIFY(!picture.isEmpty());
        // A picture already seen for an earlier state fails here, with the tooltip as the message.
        QVERIFY2(pictures.insert(picture).second, toolTip);
    }
};

int main(int argc, char** argv)
{
    // The child mode must start before this process makes its own application and watcher.
    if (argc == 2 && std::strcmp(argv[1], WithoutWatcher) == 0) return RunWithoutWatcher(argc, argv);
    vigil::VigilApplication app(argc, argv);
    PanelIconBusTest test;
    return vigil::test::RunWindowTest(test, argc, argv);
}

#include "PanelIconBusTest.moc"
