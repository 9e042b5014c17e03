/*
 * Builds the program's windows over a fake probe in a temporary working directory and drives them
 * as a user would. The constructor notes the application's count of escaped errors, enters the
 * temporary directory and builds VigilWindows with a fixed clock. The destructor releases the
 * probe, destroys the windows and returns to the earlier directory. Input files are written before
 * Show, which exposes and activates the main window once start-up events have run. RunEventLoop
 * and WhenModal let a test act inside the program's own event loop or a modal window's loop.
 */
#include "VigilHarness.h"

#include "MainForm/HostListFile.h"
#include "MainForm/Window/MonitorGrid.h"

#include <QApplication>
#include <QDialog>
#include <QToolButton>
#include <QTest>

namespace vigil::test {

namespace {

int ErrorsPastHandlersSoFar()
{
    const auto* app = qobject_cast<VigilApplication*>(QCoreApplication::instance());
    // Under an application that is not a VigilApplication the cast gives null and the count is 0.
    return app ? app->ErrorsPastHandlers() : 0;
}

}  // namespace

VigilHarness::VigilHarness()
    : errorsPastHandlersBefore_(ErrorsPastHandlersSoFar()), previousDir_(std::filesystem::current_path())
{
    // Entered before the windows are built, so everything they do from then on works in the
    // temporary directory.
    std::filesystem::current_path(dir_.path());
    windows_ = std::make_unique<VigilWindows>(probe, settings, history);
    Main().Monitor().Now = [] { return std::string(Now); };
}

VigilHarness::~VigilHarness()
{
    probe.Release();
    windows_.reset();
    std::filesystem::current_path(previousDir_);
}

int VigilHarness::ErrorsPastHandlers() const
{
    // The count is relative to construction: 3 before and 4 now gives 1.
    return ErrorsPastHandlersSoFar() - errorsPastHandlersBefore_;
}

void VigilHarness::WriteHostList(const std::vector<HostRow>& rows)
{
    MonitorTable table;
    for (const HostRow& host : rows) {
        table.SetText(MonitorTable::AddressCol, host.row, host.address);
        table.SetText(MonitorTable::LocationCol, host.row, host.location);
        table.SetText(MonitorTable::TimeCol, host.row, host.time);
        table.SetText(MonitorTable::TriesCol, host.row, host.tries);
    }
    // Rows that are not listed stay empty, and the omitted fields of a HostRow default to empty
    // strings.
    SaveStringGrid(table, dir_.File(HostListFileName));
}

void VigilHarness::WriteSettings(const std::function<void(SettingsValues&)>& change)
{
    SettingsValues values;
    change(values);
    // Values start from SettingsValues' defaults, so only what change sets differs in the file.
    values.SaveSettings(dir_.File(SettingsFileName));
}

void VigilHarness::Show()
{
    Main().show();
    QVERIFY(QTest::qWaitForWindowExposed(&Main()));
    // Start-up runs once the window is up; a failing step shows its box then.
    QCoreApplication::processEvents();
    // QTest sends keys to the focus widget of the active window, so the main window is made active
    // and the test waits for it.
    QApplication::setActiveWindow(&Main());
    QVERIFY(QTest::qWaitForWindowActive(&Main()));
}

QPushButton* VigilHarness::Button(const QString& caption)
{
    for (auto* button : Main().findChildren<QPushButton*>())
        if (button->window() == &Main() && button->text().remove(QLatin1Char('&')) == caption) return button;
    return nullptr;
}

void VigilHarness::Click(const QString& caption)
{
    QPushButton* button = Button(caption);
    // A missing caption fails the test with that name; QVERIFY2 returns only from this helper.
    QVERIFY2(button, qPrintable(caption));
    QTest::mouseClick(button, Qt::LeftButton);
}

void VigilHarness::ClickStart()
{
    QTest::mouseClick(Main().StartButton(), Qt::LeftButton);
}

void VigilHarness::ClickCell(int row, int col)
{
    MonitorGrid* grid = Main().Grid();
    const QModelIndex cell = grid->model()->index(row, col);
    // Scrolling first puts the cell's visualRect inside the viewport, so the click lands on it.
    grid->scrollTo(cell);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
}

void VigilHarness::TypeIntoCell(int row, int col, const QString& text)
{
    ClickCell(row, col);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    // keyClicks sends one key press per character, so only text the keyboard can type works here.
    QTest::keyClicks(QApplication::focusWidget(), text);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Enter closes the editor on a queued call, which the event loop runs
    // before the user's next key or click.
    QCoreApplication::processEvents();
}

bool VigilHarness::CellEditorOpens()
{
    MonitorGrid* grid = Main().Grid();
    QTest::keyClick(grid, Qt::Key_F2);
    // The editor counts as open only if focus moved to a widget inside the grid; Escape then
    // closes it without changing the cell.
    const bool opened = QApplication::focusWidget() != grid && grid->isAncestorOf(QApplication::focusWidget());
    if (opened) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    return opened;
}

int VigilHarness::RunEventLoop(const std::function<void()>& action, int safetyMs)
{
    QTimer safety;
    safety.setSingleShot(true);
    // A hung action ends the loop with LoopTimedOut (-99) instead of blocking the test.
    QObject::connect(&safety, &QTimer::timeout, [] { QCoreApplication::exit(LoopTimedOut); });
    safety.start(safetyMs);
    // Queued at 0 ms, so the action runs after exec has started, inside the loop.
    QTimer::singleShot(0, action);
    return QApplication::exec();
}

void WhenModal(QWidget* window, std::function<void()> steps)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, window, steps, tries = 0]() mutable {
        // Polls every 10 ms for at most 500 ticks, about 5 seconds, for the window to become the
        // active modal one.
        if (QApplication::activeModalWidget() != window && ++tries < 500) return;
        timer->stop();
        timer->deleteLater();
        // If the window never became modal within that time, the steps are skipped.
        if (QApplication::activeModalWidget() != window) return;
        steps();
        // Rejecting ends the dialog's own event loop, so control returns to the code that opened
        // it.
        if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible()) dialog->reject();
    });
    timer->start();
}

}  // namespace vigil::test
